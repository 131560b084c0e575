#include "cli/ServiceCommands.h"

#include "cli/CliOptions.h"
#include "cli/ExitCodes.h"
#include "cli/JsonOutput.h"
#include "cli/ReportCommand.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QLocale>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "j1979/BringUp.h"
#include "j1979/CsvLines.h"
#include "j1979/LivePolling.h"
#include "j1979/OBD_J1979.h"
#include "j1979/SensorThread.h"
#include "j1979/Units.h"
#include "j1979/const_str.h"
#include "link/ActivityLog.h"
#include "link/AdapterSpeed.h"
#include "link/OBD_ComPort.h"
#include "text/Language.h"

std::atomic<bool> CliInterrupted{false};
std::atomic<bool> CliAbortWaitsOnInterrupt{true};

namespace {

using namespace CliExit;

struct TCommand {
    const char* Name;
    const char* Synopsis;
    const char* Help;
    int (*Run)(const TCliOptions& options, QTextStream& out, QTextStream& err);
};

// The window's bring-up, told as text. Demo mode without a port has no chip
// to set up; the demo table still answers the ECU check.
int PrepareLink(QTextStream& err) {
    const bool portlessDemo = DemoMode && (ComPort == nullptr || !ComPort->Connected());
    bool noUsualSpeed = false;
    const TBringUpOutcome link = BringUpLink(
        [&](const TBringUpReport& report) {
            if (report.Step == TBringUpStep::PortSpeed) {
                if (report.Ok)
                    err << "torqlyn-cli: the interface answers at " << report.Baud << " baud" << Qt::endl;
                noUsualSpeed = !report.Ok;
            } else if (report.Step == TBringUpStep::Interface && !report.Ok) {
                err << strInterfaceNotResponding << Qt::endl;
                if (noUsualSpeed)
                    err << NoUsualSpeedText() << Qt::endl;
            } else if (report.Step == TBringUpStep::Ecu && !report.Ok && !report.PortError) {
                err << strEcuNotResponding << Qt::endl;
            }
        },
        !portlessDemo);
    // Which step stopped the bring-up, and why in the chip's or the system's words.
    if (link.Failure)
        err << "torqlyn-cli: " << BringUpStepName(link.Failure->Step) << ": " << link.Failure->Reason
            << Qt::endl;
    if (!link.HeadersWarning.isEmpty())
        err << "torqlyn-cli: " << link.HeadersWarning << Qt::endl;
    if (!link.InterfaceReady)
        return InterfaceSilent;
    return link.EcuAnswered ? Ok : EcuSilent;
}

QString YesNo(bool flag) {
    return flag ? strYes : strNo;
}

// "0C", "c", "0x0C" or "$0C" for PIDs $01 to $C4, as two upper-case digits.
bool ParsePid(const QString& word, QString& pid) {
    QString digits = word;
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        digits = digits.mid(2);
    } else if (digits.startsWith(QLatin1Char('$'))) {
        digits = digits.mid(1);
    }
    bool ok = false;
    const int n = digits.toInt(&ok, 16);
    if (!ok || digits.isEmpty() || digits.size() > 2 || n < 1 || n > kLastPid) {
        return false;
    }
    pid = QStringLiteral("%1").arg(n, 2, 16, QLatin1Char('0')).toUpper();
    return true;
}

const TPidInfo& PidInfo(const QString& pid) {
    return PidTable()[static_cast<std::size_t>(pid.toInt(nullptr, 16) - 1)];
}

// The unit as the user's language writes it ("rpm"); the CSV header keeps it
// as it stands.
QString WithUnit(const QString& value, const QString& unit) {
    const QString text = value.trimmed();
    return unit.isEmpty() || text == strError || text == strNotAvailable
               ? text
               : text + QLatin1Char(' ') + UnitText(unit);
}

void EnsureDescriptions(QTextStream& err) {
    if (!TroubleCodeTexts->isEmpty()) {
        return;
    }
    try {
        LoadTroubleCodeFile();
    } catch (const std::exception& e) {
        err << "Trouble code descriptions are not available: " << e.what() << Qt::endl;
    }
}

// A list that could not be read is no list at all: it says so on standard
// error, and the caller ends with status 1. Codes read before a failure are
// shown, and the warning that more may exist goes to standard error.
bool PrintCodes(const QString& title, const TCodeList& list, QTextStream& out, QTextStream& err) {
    if (!list.Read) {
        err << title << ": " << NotReadText(list) << Qt::endl;
        return false;
    }
    if (list.Codes.isEmpty()) {
        out << title << ": none" << Qt::endl;
        return true;
    }
    out << title << " (" << list.Codes.size() << "):" << Qt::endl;
    for (const QString& code : list.Codes) {
        const QStringList descriptions = TroubleCodeDescriptions(code);
        out << "  " << code << "  "
            << (descriptions.isEmpty() ? QStringLiteral("(no description)") : descriptions.first())
            << Qt::endl;
        for (const QString& line : descriptions.mid(1)) {
            out << "         " << line << Qt::endl;
        }
    }
    if (list.MayBeIncomplete) {
        err << title << ": " << CodeListRemark(list) << Qt::endl;
        return false;
    }
    return true;
}

TCliOptions WithoutJson(const TCliOptions& options) {
    TCliOptions plain = options;
    plain.json = false;
    return plain;
}

int RunStatus(const TCliOptions& options, QTextStream& out, QTextStream& err) {
    if (options.json) {
        // The plain run for its messages on standard error, its text nowhere; the object from what it read.
        QString text;
        QTextStream nowhere(&text);
        const int status = RunStatus(WithoutJson(options), nowhere, err);
        CliJson::Write(
            out, QStringLiteral("status"),
            CliJson::Status(Mode01->Status, Mode01->StatusAnswered, Mode01->StatusFailure, Mode01->OBDType));
        return status;
    }
    Mode01->Init();
    if (!Mode01->StatusAnswered) {
        // The empty record would say "MIL: Off" and no codes: not what the car said.
        err << "status: the ECU gave no answer to \"0101\""
            << (Mode01->StatusFailure.isEmpty() ? QString()
                                                : QStringLiteral(" (") + Mode01->StatusFailure + ')')
            << ": MIL, number of codes and monitors unknown" << Qt::endl;
        out << strObdTypeLabel << Mode01->OBDType << Qt::endl;
        return Failed;
    }
    const TMonitorStatus& s = Mode01->Status;
    out << strMilLabel << (s.MilOn ? strOn : strOff) << Qt::endl;
    out << "Stored trouble codes: " << s.DtcCount << Qt::endl;
    out << QStringLiteral("%1 %2 %3")
               .arg(QStringLiteral("Monitor"), -22)
               .arg(QStringLiteral("Supported"), -10)
               .arg(QStringLiteral("Completed"))
        << Qt::endl;
    for (const TMonitorInfo& m : Monitors) {
        out << QStringLiteral("%1 %2 %3")
                   .arg(QString::fromLatin1(m.Label), -22)
                   .arg(YesNo(MonitorSupported(s, m)), -10)
                   .arg(YesNo(MonitorComplete(s, m)))
            << Qt::endl;
    }
    for (const TMoreMonitor& m : MoreMonitors(s)) {
        out << QStringLiteral("%1 %2 %3")
                   .arg(m.Label, -22)
                   .arg(YesNo(m.Supported), -10)
                   .arg(YesNo(m.Complete))
            << Qt::endl;
    }
    out << strObdTypeLabel << Mode01->OBDType << Qt::endl;
    if (!Mode01->StatusFailure.isEmpty()) {
        err << "status: an ECU's answer to \"0101\" was not read (" << Mode01->StatusFailure
            << "): MIL, codes and monitors are those of the ECUs that answered" << Qt::endl;
        return Failed;
    }
    return Ok;
}

int RunDtc(const TCliOptions& options, QTextStream& out, QTextStream& err) {
    EnsureDescriptions(err);
    if (options.json) {
        // The same requests in the same order; each list's state says what it got.
        const TCodeList lists[] = {Mode03->ReadStoredDtcs(), Mode07->ReadPendingDtcs(), ReadPermanentDtcs()};
        const QString titles[] = {strStoredCodes, strPendingCodes, strPermanentCodes};
        QString text;
        QTextStream nowhere(&text);
        QJsonArray shown;
        bool allRead = true;
        for (int i = 0; i < 3; ++i) {
            if (i == 2 && !ShowPermanentDtcs(lists[i]))
                break;
            // The plain output's messages on standard error.
            allRead = PrintCodes(titles[i], lists[i], nowhere, err) && allRead;
            shown.append(CliJson::CodeList(titles[i], lists[i]));
        }
        CliJson::Write(out, QStringLiteral("dtc"), QJsonObject{{QStringLiteral("lists"), shown}});
        return allRead ? Ok : Failed;
    }
    // Both lists are asked for, whatever the first gave.
    const bool stored = PrintCodes(strStoredCodes, Mode03->ReadStoredDtcs(), out, err);
    const bool pending = PrintCodes(strPendingCodes, Mode07->ReadPendingDtcs(), out, err);
    // Only where the car has service $0A; "none" there is a confirmed none.
    const TCodeList permanent = ReadPermanentDtcs();
    const bool permanentOk =
        !ShowPermanentDtcs(permanent) || PrintCodes(strPermanentCodes, permanent, out, err);
    return stored && pending && permanentOk ? Ok : Failed;
}

void PrintTestsTable(const TMonitorTests& tests, QTextStream& out) {
    // The ECU column where the replies name their senders: with several ECUs
    // each result says whose it is.
    const bool ecus = std::any_of(tests.Tests.begin(), tests.Tests.end(),
                                  [](const TMonitorTest& t) { return !t.Ecu.isEmpty(); });
    QStringList heads{QStringLiteral("Test"),    QStringLiteral("Value"), QStringLiteral("Minimum"),
                      QStringLiteral("Maximum"), QStringLiteral("Unit"),  QStringLiteral("Result")};
    if (ecus)
        heads.prepend(QStringLiteral("ECU"));
    const int firstNumber = ecus ? 2 : 1;
    QList<QStringList> rows;
    for (const TMonitorTest& t : tests.Tests) {
        QStringList row{t.Name(), t.Value, t.Minimum, t.Maximum, t.Unit, ResultText(t)};
        if (ecus)
            row.prepend(t.Ecu);
        rows.append(row);
    }
    QList<qsizetype> widths;
    for (qsizetype c = 0; c < heads.size(); ++c) {
        qsizetype w = heads[c].size();
        for (const QStringList& row : rows) w = std::max(w, row[c].size());
        widths.append(w);
    }
    const auto line = [&](const QStringList& cells, const QString& note) {
        QString text = QStringLiteral("  ");
        for (qsizetype c = 0; c < cells.size(); ++c) {
            // Numbers right-aligned, names and units left.
            const bool number = c >= firstNumber && c <= firstNumber + 2;
            const int w = static_cast<int>(widths[c]);
            text += (number ? cells[c].rightJustified(w) : cells[c].leftJustified(w)) + QStringLiteral("  ");
        }
        text = text.trimmed().prepend(QStringLiteral("  "));
        if (!note.isEmpty())
            text += QStringLiteral("  (") + note + QLatin1Char(')');
        out << text << Qt::endl;
    };
    line(heads, QString());
    for (qsizetype i = 0; i < rows.size(); ++i) line(rows[i], tests.Tests[i].Note);
}

int RunTests(const TCliOptions& options, QTextStream& out, QTextStream& err) {
    // Which O2 sensors there are comes from PIDs $13 or $1D, as the bitmap has them.
    ReadSupportedPids(QStringLiteral("01"), QStringLiteral("00"), Mode01->SupportedPids);
    const TMonitorTests tests = ReadMonitorTests();
    if (options.json) {
        CliJson::Write(out, QStringLiteral("tests"), CliJson::Tests(tests));
    } else if (options.csv) {
        out << "ecu,test,value,minimum,maximum,unit,result,note" << Qt::endl;
        for (const TMonitorTest& t : tests.Tests) {
            QStringList fields{t.Ecu, t.Name(), t.Value, t.Minimum, t.Maximum, t.Unit, ResultText(t), t.Note};
            for (QString& f : fields) f = CsvField(f);
            out << fields.join(QLatin1Char(',')) << Qt::endl;
        }
    } else if (tests.Read && tests.Tests.isEmpty()) {
        out << strNoMonitorTests << Qt::endl;
    } else {
        out << "Monitor tests (" << MonitorTestsCounts(tests) << "):" << Qt::endl;
        PrintTestsTable(tests, out);
    }
    if (!tests.Read) {
        // What came is shown, but it may not be all the car has.
        err << "tests: not read: " << tests.Reason << Qt::endl;
        return Failed;
    }
    if (const int unread = tests.NotReadCount(); unread > 0) {
        // A test that could not be read is no pass: the run did not do all it was asked.
        err << "tests: " << unread << " not read" << Qt::endl;
        return Failed;
    }
    return Ok;
}

bool Confirmed(QTextStream& out) {
    out << ShownText(strClearWarning) << Qt::endl
        << Qt::endl
        << "Clear the trouble codes? [y/N] " << Qt::flush;
    QTextStream in(stdin);
    const QString answer = in.readLine().trimmed().toLower();
    return answer == QLatin1String("y") || answer == QLatin1String("yes") || answer == QLatin1String("j") ||
           answer == QLatin1String("ja");
}

int RunClear(const TCliOptions& options, QTextStream& out, QTextStream& err) {
    if (!options.assumeYes && !Confirmed(out)) {
        out << "Nothing was cleared." << Qt::endl;
        return Failed;
    }
    if (!ClearDtcs()) {
        err << strClearFailed << Qt::endl;
        return Failed;
    }
    out << strClearedOk << Qt::endl;
    return Ok;
}

int RunFreeze(const TCliOptions& options, QTextStream& out, QTextStream& err) {
    EnsureDescriptions(err);
    Mode02->Init();
    const TCodeList code = Mode02->ReadFreezeFrameDtc();
    const QStringList& codes = code.Codes;
    QJsonArray jsonValues;
    if (!code.Read) {
        // The values may still be read; whose code froze them is not known.
        err << strFreezeFrameCodeLabel << NotReadText(code) << Qt::endl;
    } else if (options.json) {
    } else if (codes.isEmpty()) {
        out << "Freeze frame code: none" << Qt::endl;
    } else {
        const QStringList descriptions = TroubleCodeDescriptions(codes.first());
        out << strFreezeFrameCodeLabel << codes.first()
            << (descriptions.isEmpty() ? QString()
                                       : QStringLiteral("  ") + descriptions.join(QLatin1Char(' ')))
            << Qt::endl;
    }
    int shown = 0;
    for (const TSensorData& row : *FreezeSensorTable) {
        if (row.PID < 2 || !row.Listed || !Mode02->SupportedPids[row.PID - 1]) {
            continue;
        }
        QString value;
        Mode02->ReadFreezeFrameData(QStringLiteral("02"), row.PIDText, QStringLiteral("00"), value);
        if (options.json)
            jsonValues.append(
                CliJson::Value(row.PIDText, row.Name, value, row.Unit, WithUnit(value, row.Unit), QString()));
        else
            out << "  " << row.PIDText << "  " << row.Name << ": " << WithUnit(value, row.Unit) << Qt::endl;
        ++shown;
    }
    if (options.json) {
        CliJson::Write(out, QStringLiteral("freeze"),
                       QJsonObject{{QStringLiteral("code"),
                                    CliJson::CodeList(QStringLiteral("Freeze frame code"), code)},
                                   {QStringLiteral("values"), jsonValues}});
    } else if (shown == 0) {
        out << "No freeze frame values." << Qt::endl;
    }
    return code.Read ? Ok : Failed;
}

// An item that could not be read says so on standard error, as a list of
// codes does, and the run ends with 1; "N/A" is an item the car does not have.
int RunVin(const TCliOptions& options, QTextStream& out, QTextStream& err) {
    if (options.json) {
        QString text;
        QTextStream nowhere(&text);
        const int status = RunVin(WithoutJson(options), nowhere, err);
        const bool vin = Mode09->VIN != strNotAvailable && Mode09->VinNotRead.isEmpty();
        CliJson::Write(
            out, QStringLiteral("vin"),
            QJsonObject{
                {QStringLiteral("vin"), CliJson::VehicleInfo(vin ? QStringList{Mode09->VIN} : QStringList(),
                                                             Mode09->VinNotRead, vin)},
                {QStringLiteral("calibrationIds"),
                 CliJson::VehicleInfo(Mode09->CalIDs, Mode09->CalIdsNotRead, !Mode09->CalIDs.isEmpty())},
                {QStringLiteral("cvns"),
                 CliJson::VehicleInfo(Mode09->CVNs, Mode09->CvnsNotRead, !Mode09->CVNs.isEmpty())}});
        return status;
    }
    Mode09->Init();
    if (Mode09->VinNotRead.isEmpty())
        out << strVinLabel << Mode09->VIN << Qt::endl;
    else
        err << strVinLabel << Mode09->VIN << Qt::endl;
    // Quoted, so that the blanks padding an ID to 16 characters show.
    if (Mode09->CalIdsNotRead.isEmpty()) {
        out << "Calibration IDs:" << Qt::endl;
        for (const QString& id : Mode09->CalIDs) {
            out << "  \"" << id << '"' << Qt::endl;
        }
    } else {
        err << strCalIdsLabel << Mode09->CalIDs.join(QString()) << Qt::endl;
    }
    if (Mode09->CvnsNotRead.isEmpty()) {
        out << "CVNs:" << Qt::endl;
        for (const QString& cvn : Mode09->CVNs) {
            out << "  " << cvn << Qt::endl;
        }
    } else {
        err << "CVNs: " << Mode09->CVNs.join(QString()) << Qt::endl;
    }
    return Mode09->AllRead() ? Ok : Failed;
}

bool ParsePids(const QStringList& words, QStringList& pids, QTextStream& err) {
    for (const QString& word : words) {
        QString pid;
        if (!ParsePid(word, pid)) {
            err << "Not a PID of $01 to $C4: " << word << Qt::endl;
            return false;
        }
        pids << pid;
    }
    if (pids.isEmpty()) {
        err << "Name at least one PID, e.g. 0C" << Qt::endl;
        return false;
    }
    return true;
}

// PID $01 is no value but the monitor status, which "status" shows whole.
bool RefusesMonitorStatus(const QStringList& pids, QTextStream& err) {
    if (!pids.contains(QStringLiteral("01")))
        return false;
    err << "PID 01 is the monitor status, not a value: use \"torqlyn-cli status\"" << Qt::endl;
    return true;
}

int RunRead(const TCliOptions& options, QTextStream& out, QTextStream& err) {
    QStringList pids;
    if (!ParsePids(options.words, pids, err) || RefusesMonitorStatus(pids, err)) {
        return Usage;
    }
    bool failed = false;
    QJsonArray jsonValues;
    for (const QString& pid : pids) {
        const TPidInfo& info = PidInfo(pid);
        QString value;
        Mode01->ReadCurrentData(QStringLiteral("01"), pid, value);
        const QString unit = ShownUnit(info.Pid, *info.Unit);
        if (!options.json)
            out << pid << "  " << *info.Name << ": " << WithUnit(value, unit) << Qt::endl;
        // Another ECU's value is never shown as the engine's: not read, and said.
        QString remark = Mode01->ValueFailure;
        if (remark.isEmpty())
            remark = LastValueRemark();
        if (options.json)
            jsonValues.append(CliJson::Value(pid, *info.Name, value, unit, WithUnit(value, unit), remark));
        if (!remark.isEmpty()) {
            err << "read: " << pid << ' ' << *info.Name << ": " << remark << Qt::endl;
            failed = true;
        }
    }
    if (options.json)
        CliJson::Write(out, QStringLiteral("read"), QJsonObject{{QStringLiteral("values"), jsonValues}});
    return failed ? Failed : Ok;
}

// The same polling thread as the window's "Read": the cycle's requests in the
// thread, which also writes the cycle's line (and its notes) and flushes it
// before the next cycle begins (the window's table waits for its hand-over; a
// line needs none). Ctrl+C asks the thread to stop, as the window's "Stop"
// does: the cycle in progress still makes its requests, and a cycle the stop
// ended writes no line, so every line is whole. Unlike the window, a reply
// that does not convert does not end the run: that value is "Error" and the
// next cycle asks again; the run then ends with 1.
int RunWatch(const TCliOptions& options, QTextStream& out, QTextStream& err) {
    QStringList pids;
    if (!ParsePids(options.words, pids, err) || RefusesMonitorStatus(pids, err)) {
        return Usage;
    }
    const bool csv = options.csv;
    if (csv) {
        QList<TCsvColumn> columns;
        for (const QString& pid : pids) {
            const TPidInfo& info = PidInfo(pid);
            columns.append({*info.Name, ShownUnit(info.Pid, *info.Unit)});
        }
        out << CsvHeader(columns) << Qt::endl;
    }

    // The thread's own; read here only once it has ended.
    QStringList values(pids.size());
    QStringList reasons(pids.size());  // why a value of the cycle is "Error"
    // Each PID's reason as last told on standard error: a fault that lasts is told once.
    QHash<QString, QString> told;
    long long failures = 0;
    long long shown = 0;
    long long requests = 0;
    TSensorThread thread;
    thread.OnExecute = [&](TSensorThread& t) {
        bool first = true;
        RunPollingLoop(t,
                       [&] {
                           if (!first && options.intervalMs > 0 && !t.Pause(options.intervalMs)) {
                               return;
                           }
                           first = false;
                           reasons.fill(QString());
                           requests += ReadLiveValues(
                               pids, [&](qsizetype i, const QString& value) { values[i] = value; },
                               [&](qsizetype i, const QString& reason) {
                                   reasons[i] = reason;
                                   WriteLogEvent(QStringLiteral(" - Error in ") + pids[i] +
                                                 QStringLiteral(": ") + reason);
                               });
                           if (t.Terminated())
                               return;
                           QString notes;
                           for (qsizetype i = 0; i < pids.size(); ++i) {
                               if (reasons[i].isEmpty()) {
                                   told.remove(pids[i]);
                                   continue;
                               }
                               ++failures;
                               if (told.value(pids[i]) != reasons[i]) {
                                   told[pids[i]] = reasons[i];
                                   notes += QStringLiteral("watch: ") + pids[i] + QLatin1Char(' ') +
                                            *PidInfo(pids[i]).Name + QStringLiteral(": ") + reasons[i] +
                                            QLatin1Char('\n');
                               }
                           }
                           QStringList fields;
                           QJsonArray jsonValues;
                           for (qsizetype i = 0; i < pids.size(); ++i) {
                               const TPidInfo& info = PidInfo(pids[i]);
                               const QString unit = ShownUnit(info.Pid, *info.Unit);
                               if (options.json)
                                   jsonValues.append(CliJson::Value(pids[i], *info.Name, values[i], unit,
                                                                    WithUnit(values[i], unit), reasons[i]));
                               fields << *info.Name + QStringLiteral(": ") + WithUnit(values[i], unit);
                           }
                           const QString time = LocalTimeOfDay().toString(QStringLiteral("HH:mm:ss.zzz"));
                           const QString line =
                               options.json ? CliJson::Line(QJsonObject{
                                                  {QStringLiteral("command"), QStringLiteral("watch")},
                                                  {QStringLiteral("cycle"), shown + 1},
                                                  {QStringLiteral("time"), time},
                                                  {QStringLiteral("values"), jsonValues}})
                               : csv        ? CsvLine(QDateTime::currentDateTime(), values)
                                     : time + QStringLiteral("  ") + fields.join(QStringLiteral(" | "));
                           // Written here, not handed to the main thread: a hand-over
                           // a cycle cost more than the line's write. The main thread
                           // writes nothing until this thread has ended.
                           if (!notes.isEmpty())
                               err << notes << Qt::flush;
                           out << line << Qt::endl;
                           if (++shown == options.cycles) {
                               t.Stop();
                           }
                       },
                       {});
    };
    QEventLoop loop;
    thread.OnTerminate = [&loop] { loop.quit(); };
    // The signal handler only sets a flag; this thread turns it into the stop.
    QTimer interrupt;
    interrupt.setInterval(20);
    QObject::connect(&interrupt, &QTimer::timeout, [&thread] {
        if (CliInterrupted) {
            thread.Stop();
        }
    });
    if (CliInterrupted) {
        return Ok;
    }
    // The loop has its own way to end on Ctrl+C: after the cycle on the line.
    CliAbortWaitsOnInterrupt = false;
    struct TAbortAgain {
        ~TAbortAgain() { CliAbortWaitsOnInterrupt = true; }
    } abortAgain;
    interrupt.start();
    QElapsedTimer running;
    running.start();
    thread.Start();
    loop.exec();
    // What the run got: on standard error, so that the values on standard out stay a clean table.
    const double seconds = std::max(1e-3, running.nsecsElapsed() / 1e9);
    err << "watch: " << shown << " cycles in " << QString::number(seconds, 'f', 2) << " s, "
        << QString::number(shown * pids.size() / seconds, 'f', 1) << " values a second, "
        << QString::number(requests / seconds, 'f', 1) << " requests a second";
    if (failures > 0)
        err << ", " << failures << (failures == 1 ? " value" : " values") << " not read";
    // The chip reset itself and the link was brought up again that often.
    if (const int resets = LiveInterfaceResets(); resets > 0)
        err << ", " << resets << (resets == 1 ? " interface reset" : " interface resets");
    err << Qt::endl;
    // A port error ended the thread.
    if (const std::exception_ptr error = thread.Error()) {
        std::rethrow_exception(error);
    }
    return failures > 0 ? Failed : Ok;
}

const TCommand kCommands[] = {
    {"status", "status", "MIL, number of codes, readiness monitors and OBD type", RunStatus},
    {"dtc", "dtc", "stored, pending and permanent trouble codes with their descriptions", RunDtc},
    {"clear", "clear", "clear the trouble codes (asks first unless --yes)", RunClear},
    {"freeze", "freeze", "the freeze frame's trouble code and values", RunFreeze},
    {"vin", "vin", "VIN, calibration IDs and calibration verification numbers", RunVin},
    {"tests", "tests [--csv|--json]",
     "the on-board monitor tests ($05, $06): value, limits, unit and PASS or FAIL", RunTests},
    {"read", "read PID...", "one value of each PID (two hex digits, e.g. 0C 0D)", RunRead},
    {"watch", "watch PID... [--csv|--json] [--count N] [--interval MS]",
     "poll the PIDs without a pause (or MS between cycles), one line per cycle, until Ctrl+C", RunWatch},
    {"report", "report --pdf FILE [--customer NR]",
     "the car's report as one PDF page, with a customer of data/customer.dbf", RunReport},
};

const TCommand* FindCommand(const QString& name) {
    for (const TCommand& c : kCommands) {
        if (name == QLatin1String(c.Name)) {
            return &c;
        }
    }
    return nullptr;
}

}  // namespace

bool CommandWordsUsable(const QString& command, const QStringList& words, QTextStream& err) {
    if (command == QLatin1String("read") || command == QLatin1String("watch")) {
        QStringList pids;
        return ParsePids(words, pids, err) && !RefusesMonitorStatus(pids, err);
    }
    // The report's words are its options' (ReadCommandOptions).
    if (command == QLatin1String("report") || words.isEmpty())
        return true;
    err << command << " takes no words, not \"" << words.first() << "\" (try --help)" << Qt::endl;
    return false;
}

bool IsServiceCommand(const QString& command) {
    return FindCommand(command) != nullptr;
}

QString ServiceCommandsHelp() {
    QString help;
    for (const TCommand& c : kCommands) {
        const QString synopsis = QString::fromLatin1(c.Synopsis);
        const QString text = QString::fromLatin1(c.Help);
        help += synopsis.size() < 16
                    ? QStringLiteral("  %1 %2\n").arg(synopsis, -15).arg(text)
                    : QStringLiteral("  %1\n%2%3\n").arg(synopsis, QString(18, QLatin1Char(' ')), text);
    }
    return help;
}

int RunServiceCommand(const TCliOptions& options, QTextStream& out, QTextStream& err) {
    const TCommand* c = FindCommand(options.command);
    if (c == nullptr) {
        err << "Unknown command: " << options.command << Qt::endl;
        return Usage;
    }
    const bool ownObjects = Mode01 == nullptr;
    if (ownObjects) {
        CreateServiceObjects();
    }
    int status = Ok;
    // With --json a command that did not get to its reading still writes its
    // object, whose state says why.
    const auto jsonFailure = [&](const QString& reason) {
        if (options.json)
            CliJson::Write(out, options.command,
                           QJsonObject{{QStringLiteral("state"), CliJson::kNotRead},
                                       {QStringLiteral("reason"), reason}});
    };
    try {
        status = PrepareLink(err);
        if (status == Ok) {
            status = c->Run(options, out, err);
        } else {
            jsonFailure(status == InterfaceSilent ? strInterfaceNotResponding : strEcuNotResponding);
        }
    } catch (const std::exception& e) {
        // A malformed reply or a port error ends the command, as it ends the
        // action in the window program.
        out << Qt::flush;
        err << "torqlyn-cli: " << e.what() << Qt::endl;
        jsonFailure(QString::fromLocal8Bit(e.what()));
        status = Failed;
    }
    if (ownObjects) {
        ReleaseServiceObjects();
    }
    return status;
}
