// torqlyn-cli's service commands as a user runs them: in demo mode, against a
// silent interface and a car with the ignition off, and stopped by Ctrl+C.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <csignal>
#include <memory>
#include <mutex>

#include "sim/Simulator.h"
#include "support/ProgramRun.h"
#include "support/TracedSimulator.h"

namespace {

TRun RunCli(const QStringList& args, const QByteArray& input = {},
            const QString& program = QStringLiteral(TORQLYN_CLI_PATH)) {
    return RunProgram(program, args, {}, QProcessEnvironment::systemEnvironment(), input);
}

// A command and texts its output must hold.
struct TCommandCase {
    QStringList args;
    QStringList expected;
};

// Expects the run of c to end with status 0 and to show each expected text;
// returns the command and its output for the caller's own messages.
std::string ExpectShows(const TCommandCase& c, const TRun& run) {
    const std::string what =
        c.args.join(' ').toStdString() + "\n" + run.out.toStdString() + run.err.toStdString();
    EXPECT_EQ(run.exitCode, 0) << what;
    for (const QString& text : c.expected) {
        EXPECT_TRUE(run.out.contains(text)) << text.toStdString() << " in\n" << what;
    }
    return what;
}

}  // namespace

TEST(CliDemo, ServiceCommandsShowTheDemoCar) {
    const TCommandCase cases[] = {
        {{"status"},
         {"MIL: Off", "Stored trouble codes: 0", "Misfire:               Yes        Yes",
          "Oxygen sensor heater:  Yes        Yes", "OBD type: OBD II (California ARB)"}},
        {{"vin"},
         {"VIN: 1G1JC5444R7252367", "\"JMB*36761500    \"", "\"JMB*47872611    \"", "1791BC82", "16E062BE"}},
        {{"read", "05", "0E"},
         {"05  Engine Coolant Temperature: 40 \u00B0C",
          "0E  Ignition Timing Advance for #1 Cylinder: 11 \u00B0"}},
        {{"clear", "--yes"}, {"Trouble codes cleared successfully"}},
        {{"watch", "--", "05", "0D", "--count", "2"},
         {"Engine Coolant Temperature: 40 \u00B0C | Vehicle Speed: 0 km/h"}},
        {{"watch", "--", "0D", "--count", "2", "--interval", "10"}, {"Vehicle Speed: 0 km/h\n"}},
        {{"watch", "--", "05", "1C", "--csv", "--count", "1"},
         {"time,Engine Coolant Temperature [\u00B0C],OBD type\n", ",40,OBD II (California ARB)\n"}},
    };
    for (const TCommandCase& c : cases) ExpectShows(c, RunCli(QStringList{"--demo"} + c.args));
}

TEST(CliDemo, AValueRefusedIsAnErrorWithItsReason) {
    const TRun run = RunCli({"--demo", "read", "05", "12"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.contains("05  Engine Coolant Temperature: 40 \u00B0C")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("12  Commanded Secondary Air Status: Error")) << run.out.toStdString();
    EXPECT_EQ(run.err, "read: 12 Commanded Secondary Air Status: negative response 7F 01 12\n");
}

TEST(CliDemo, TheDemoGivesEveryCodeListAndItsFreezeFrame) {
    // The demo table answers "03", "07" and the freeze frame's requests: every
    // list is read, and the runs succeed.
    const TRun run = RunCli({"--demo", "dtc"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    for (const char* text :
         {"Stored trouble codes (15):", "  P0125", "  C1954", "Pending trouble codes (1):", "  P0171"})
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(text))) << text << "\n" << run.out.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    const TRun freeze = RunCli({"--demo", "freeze"});
    EXPECT_EQ(freeze.exitCode, 0) << freeze.err.toStdString();
    for (const char* text :
         {"Freeze frame code: P0125", "  0C  Engine RPM: 1123", "  0D  Vehicle Speed: 0 km/h"})
        EXPECT_TRUE(freeze.out.contains(QString::fromUtf8(text))) << text << "\n" << freeze.out.toStdString();
}

// The figures of the run go to standard error, so that the values stay a clean table.
TEST(CliDemo, WatchEndsWithItsFiguresOnStandardError) {
    const TRun run = RunCli({"--demo", "watch", "--", "05", "0D", "--count", "2", "--csv"});
    EXPECT_EQ(run.exitCode, 0);
    const QRegularExpression figures(
        QStringLiteral(
            "^watch: 2 cycles in \\d+\\.\\d\\d s, \\d+\\.\\d values a second, \\d+\\.\\d requests a second$"),
        QRegularExpression::MultilineOption);
    EXPECT_TRUE(figures.match(run.err).hasMatch()) << run.err.toStdString();
    EXPECT_FALSE(run.out.contains(QLatin1String("watch:"))) << run.out.toStdString();
}

TEST(CliDemo, ClearAsksFirstAndKeepsTheCodesOnNo) {
    const TRun no = RunCli({"--demo", "clear"}, "n\n");
    EXPECT_NE(no.exitCode, 0);
    EXPECT_TRUE(no.out.contains("Clear the trouble codes? [y/N]"));
    EXPECT_TRUE(no.out.contains("Nothing was cleared."));
    EXPECT_FALSE(no.out.contains("cleared successfully"));

    const TRun yes = RunCli({"--demo", "clear"}, "y\n");
    EXPECT_EQ(yes.exitCode, 0);
    EXPECT_TRUE(yes.out.contains("Trouble codes cleared successfully"));
}

// A watch or report option given to another command is refused, not dropped.
TEST(CliDemo, WrongPidsAndOptionsAreUsageErrors) {
    for (const QStringList& args :
         {QStringList{"read"}, QStringList{"read", "C5"}, QStringList{"read", "XY"},
          QStringList{"watch", "0C", "--interval", "soon"}, QStringList{"watch", "--", "0C", "--count", "0"},
          QStringList{"read", "0C", "--count", "2"}, QStringList{"status", "--pdf", "x.pdf"},
          QStringList{"--max-rate", "0", "watch", "0C"}, QStringList{"--max-rate", "fast", "watch", "0C"}}) {
        const TRun run = RunCli(QStringList{"--demo"} + args);
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_FALSE(run.err.isEmpty());
    }
}

// A command's words of the wrong kind are a usage error before the port is
// opened: exit status 2 whatever the port would have done, one line, nothing
// on standard output.
TEST(CliUsage, WordsOfTheWrongKindAreRefusedBeforeThePortIsOpened) {
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString noPort = dir.filePath(QStringLiteral("ttyUSB9"));
    const struct {
        QStringList args;
        const char* line;
    } cases[] = {
        {{"read"}, "torqlyn-cli: Name at least one PID, e.g. 0C\n"},
        {{"read", "0C", "XY"}, "torqlyn-cli: Not a PID of $01 to $C4: XY\n"},
        {{"watch", "01", "--count", "1"},
         "torqlyn-cli: PID 01 is the monitor status, not a value: use \"torqlyn-cli status\"\n"},
        {{"status", "0C"}, "torqlyn-cli: status takes no words, not \"0C\" (try --help)\n"},
        {{"dtc", "all"}, "torqlyn-cli: dtc takes no words, not \"all\" (try --help)\n"},
        {{"clear", "now"}, "torqlyn-cli: clear takes no words, not \"now\" (try --help)\n"},
        {{"send"}, "torqlyn-cli: send needs at least one command, e.g. send ATI\n"},
    };
    for (const auto& c : cases) {
        for (const QStringList& source : {QStringList{"--port", noPort}, QStringList{"--demo"}}) {
            const QStringList args = source + c.args;
            SCOPED_TRACE(args.join(' ').toStdString());
            const TRun run = RunCli(args);
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_EQ(run.err, QString::fromUtf8(c.line));
            EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        }
    }
}

// Ctrl+C (SIGINT) and a termination request (SIGTERM) end watch after the
// cycle in progress: the output ends in a whole line and the exit is normal
// (with --simulate, the simulator goes only after the port has closed).
TEST(CliWatch, AnInterruptOrATerminationEndsItAfterAWholeLine) {
    struct TCase {
        QStringList args;
        int signal;
        const char* coolant;
    };
    const TCase cases[] = {
        {{"--demo"}, SIGINT, "Engine Coolant Temperature: 40"},
        {{"--simulate", "--fast"}, SIGTERM, "Engine Coolant Temperature:"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess cli;
        cli.start(QStringLiteral(TORQLYN_CLI_PATH), c.args + QStringList{"watch", "0C", "05"});
        ASSERT_TRUE(cli.waitForStarted());
        QByteArray out;
        while (out.count('\n') < 2) {
            ASSERT_TRUE(cli.waitForReadyRead(10000));
            out += cli.readAllStandardOutput();
        }
        ::kill(static_cast<pid_t>(cli.processId()), c.signal);
        ASSERT_TRUE(cli.waitForFinished(10000));
        out += cli.readAllStandardOutput();
        EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(cli.exitCode(), 0);
        EXPECT_TRUE(out.endsWith('\n'));
        for (const QByteArray& line : out.trimmed().split('\n')) {
            EXPECT_TRUE(line.contains("Engine RPM:") && line.contains(c.coolant)) << line.toStdString();
        }
    }
}

TEST(CliLink, SaysPlainlyWhenTheInterfaceOrTheEcuDoesNotAnswer) {
    struct Case {
        std::string scenario;
        bool silentChip;
        int exitCode;
        const char* message;
        const char* failedStep;  // the step that stopped the bring-up, and why
    };
    const Case cases[] = {
        {"", true, 3, "Interface is not responding\n",
         "\ntorqlyn-cli: Chip Reset (ATZ): no answer to \"ATZ\""},
        {"[drive]\nignition = off\n", false, 4, "ECU is not responding\n",
         "\ntorqlyn-cli: ECU check (0100): no ECU answers \"0100\" (the interface says \""},
    };
    for (const Case& c : cases) {
        elmsim::Options options;
        options.fast = true;
        options.scenarioText = c.scenario;
        if (c.silentChip) {
            options.faults.push_back({.kind = elmsim::FaultKind::Silence, .command = "ATZ"});
        }
        elmsim::Simulator sim(options);
        std::string error;
        ASSERT_TRUE(sim.start(&error)) << error;
        for (const char* command : {"status", "vin"}) {
            const TRun run =
                RunCli({"--port", QString::fromStdString(sim.slavePath()), "--timeout", "300", command});
            EXPECT_EQ(run.exitCode, c.exitCode) << command << "\n"
                                                << run.out.toStdString() << run.err.toStdString();
            EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
            EXPECT_TRUE(run.err.contains(c.failedStep)) << run.err.toStdString();
            EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        }
    }
}

// An ECU that does not answer "0101" leaves the monitor status unknown; the
// empty record would read as a clean car (MIL off, no codes).
TEST(CliLink, StatusWithoutAnAnswerTo0101SaysSoInsteadOfACleanCar) {
    const elmsim::FaultRule faults[] = {
        {.kind = elmsim::FaultKind::Silence, .command = "0101"},
        {.kind = elmsim::FaultKind::Status, .command = "0101", .word = "NO DATA"},
    };
    for (const elmsim::FaultRule& fault : faults) {
        SCOPED_TRACE(elmsim::faultName(fault.kind));
        elmsim::Options options;
        options.fast = true;
        options.faults.push_back(fault);
        elmsim::Simulator sim(options);
        std::string error;
        ASSERT_TRUE(sim.start(&error)) << error;
        const TRun run =
            RunCli({"--port", QString::fromStdString(sim.slavePath()), "--timeout", "300", "status"});
        EXPECT_EQ(run.exitCode, 1) << run.out.toStdString() << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("no answer to \"0101\"")) << run.err.toStdString();
        EXPECT_FALSE(run.out.contains("MIL:")) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains("OBD type:")) << run.out.toStdString();
    }
}

namespace {

// A copy of the companion in a folder of its own, so that its log file is one run's alone.
struct TOwnCopy {
    TOwnCopy() { copied = dir.isValid() && QFile::copy(QStringLiteral(TORQLYN_CLI_PATH), Program()); }
    QString Program() const { return dir.filePath(QStringLiteral("torqlyn-cli")); }
    QString Log() const {
        QFile file(dir.filePath(QStringLiteral("LogFile.txt")));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }
    QTemporaryDir dir;
    bool copied = false;
};

const char* const kTransmission =
    "[ecu transmission]\naddress = 18\ncan-id = 7E9\nservices = 01 03 04 07\npids = 01\n"
    "continuous = components\nstored = P0700\npending = P0715\n";

// The number after "NAME: " in the companion's output, or NaN.
double ValueOf(const QString& out, const QString& name) {
    const QRegularExpression value(QRegularExpression::escape(name) +
                                   QStringLiteral(": (-?[0-9]+(?:[.,][0-9]+)?)"));
    const QRegularExpressionMatch m = value.match(out);
    return m.hasMatch() ? m.captured(1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble() : std::nan("");
}

QString PdfText(const QString& file) {
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0)
        return {};
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

}  // namespace

class CliCan : public ::testing::TestWithParam<bool> {};

// Every command against an ELM327 on a CAN car, with the engine alone and with
// a transmission controller beside it; the clear last, as it changes the car.
TEST_P(CliCan, EveryCommandReadsTheCar) {
    const bool two = GetParam();
    elmsim::Options options;
    options.chip = "elm327";
    options.scenarioText = two ? kTransmission : "";
    TTracedSim traced(options);
    std::string error;
    ASSERT_TRUE(traced.sim->start(&error)) << error;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("car.pdf"));
    QStringList dtc{two ? "Stored trouble codes (5):" : "Stored trouble codes (4):",   "  P0133", "  P0442",
                    two ? "Pending trouble codes (3):" : "Pending trouble codes (2):", "  P0171", "  P0456"};
    if (two)
        dtc << "  P0700"
            << "  P0715";
    const TCommandCase cases[] = {
        {{"status"},
         {"MIL: On", two ? "Stored trouble codes: 5" : "Stored trouble codes: 4", "OBD type: EOBD"}},
        {{"dtc"}, dtc},
        {{"vin"},
         {"VIN: WVWZZZ1JZ3W386752", "\"06A906032HN 3579\"", "\"06A906032HN D021\"", "5C1E7A93", "0F42D1B6"}},
        {{"freeze"}, {"Freeze frame code: P0133", "Engine RPM: "}},
        {{"read", "0C", "0D", "05"},
         {"0C  Engine RPM: ", "0D  Vehicle Speed: ", "05  Engine Coolant Temperature: "}},
        {{"watch", "--", "0D", "05", "--count", "2"}, {"Vehicle Speed: ", " | Engine Coolant Temperature: "}},
        {{"report", "--pdf", pdf}, {"car.pdf"}},
        {{"clear", "--yes"}, {"Trouble codes cleared successfully"}},
        {{"status"}, {"MIL: Off", "Stored trouble codes: 0"}},
    };
    for (const TCommandCase& c : cases) {
        traced.Forget();
        const TRun run = traced.Run(c.args);
        const std::string what = ExpectShows(c, run);
        EXPECT_FALSE(run.out.contains("Error")) << what;
        // The chip is set to find the protocol, asked which it found, and
        // to show the headers.
        EXPECT_EQ(traced.Requests().mid(0, 9),
                  QStringList({"ATZ", "ATE0", "ATL0", "ATI", "ATSP0", "0100", "ATDPN", "ATH1", "0100"}))
            << what;
        // Live values are the car's own, not another PID's or another ECU's.
        if (c.args.first() == QLatin1String("read")) {
            const elmsim::CarState car = traced.sim->carState();
            EXPECT_NEAR(ValueOf(run.out, "Engine RPM"), car.rpm, 1.0) << what;
            EXPECT_NEAR(ValueOf(run.out, "Vehicle Speed"), car.speedKmh, 1.0) << what;
            EXPECT_NEAR(ValueOf(run.out, "Engine Coolant Temperature"), car.coolantC, 1.0) << what;
        }
        // The report holds what the car sent, read as the other commands read it.
        if (c.args.first() == QLatin1String("report")) {
            const QString text = PdfText(pdf);
            ASSERT_FALSE(text.isEmpty()) << "pdftotext did not read the report";
            QStringList inReport{"VIN: WVWZZZ1JZ3W386752", "MIL: On", "P0133", "P0442", "P0171", "P0456"};
            if (two)
                inReport << "P0700"
                         << "P0715";
            for (const QString& t : inReport)
                EXPECT_TRUE(text.contains(t)) << t.toStdString() << " in\n" << text.toStdString();
        }
    }
}

// A clone that does not take "ATDPN" leaves the protocol unknown; the replies
// themselves then tell how they are laid out, with one ECU and with two.
TEST_P(CliCan, AChipThatCannotNameItsProtocolStillReadsTheCar) {
    const bool two = GetParam();
    elmsim::Options options;
    options.chip = "elm327";
    options.scenarioText = two ? kTransmission : "";
    options.faults.push_back({.kind = elmsim::FaultKind::Unknown, .command = "ATDPN"});
    TTracedSim traced(options);
    std::string error;
    ASSERT_TRUE(traced.sim->start(&error)) << error;
    QStringList dtc{two ? "Stored trouble codes (5):" : "Stored trouble codes (4):", "  P0133", "  P0300",
                    "  P0420", "  P0442"};
    if (two)
        dtc << "  P0700";
    const TCommandCase cases[] = {
        {{"status"}, {"MIL: On", two ? "Stored trouble codes: 5" : "Stored trouble codes: 4"}},
        {{"dtc"}, dtc},
        {{"vin"},
         {"VIN: WVWZZZ1JZ3W386752", "\"06A906032HN 3579\"", "\"06A906032HN D021\"", "5C1E7A93", "0F42D1B6"}},
    };
    for (const TCommandCase& c : cases) {
        traced.Forget();
        const TRun run = traced.Run(c.args);
        const std::string what = ExpectShows(c, run);
        EXPECT_TRUE(traced.Requests().contains("ATDPN")) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(Ecus, CliCan, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("EngineAndTransmission") : std::string("Engine");
                         });

// The ELM323 gets the window's set-up and ECU check, then each command's own
// requests in their order.
TEST(CliLink, AnElm323GetsTodaysRequests) {
    TTracedSim traced({});
    std::string error;
    ASSERT_TRUE(traced.sim->start(&error)) << error;
    struct Case {
        QStringList args;
        const char* shows;
        QStringList requests;  // after the set-up, ATZ ATE0 ATL0 ATI and the ECU check
    };
    const QStringList freeze{"020000", "020200", "020300", "020400", "020500", "020600", "020700", "020800",
                             "020900", "020B00", "020C00", "020D00", "020E00", "020F00", "021000", "021100"};
    const Case cases[] = {
        {{"status"}, "Stored trouble codes: 4", {"0100", "0101", "011C"}},
        {{"dtc"}, "Permanent trouble codes (2):", {"03", "07", "0A"}},
        {{"vin"}, "VIN: WVWZZZ1JZ3W386752", {"0900", "0901", "0902", "0904", "0906"}},
        {{"freeze"}, "Freeze frame code: P0133", freeze},
        {{"read", "0C", "0D", "05", "1C"}, "1C  OBD", {"010C", "010D", "0105", "011C"}},
        {{"watch", "--", "0D", "05", "--count", "2"}, "Vehicle Speed: ", {"010D", "0105", "010D", "0105"}},
        {{"clear", "--yes"}, "Trouble codes cleared successfully", {"04"}},
    };
    for (const Case& c : cases) {
        traced.Forget();
        const TRun run = traced.Run(c.args);
        const std::string what =
            c.args.join(' ').toStdString() + "\n" + run.out.toStdString() + run.err.toStdString();
        EXPECT_EQ(run.exitCode, 0) << what;
        EXPECT_TRUE(run.out.contains(QLatin1String(c.shows))) << what;
        EXPECT_EQ(traced.Requests(), QStringList({"ATZ", "ATE0", "ATL0", "ATI", "0100"}) + c.requests)
            << what;
    }
}

// A clear is confirmed only when every ECU that answers confirms it: a
// transmission controller that refuses it leaves the companion saying so, on
// CAN and on the K-line alike.
TEST(CliLink, ClearRefusedByOneEcuIsNotConfirmed) {
    for (const char* chip : {"elm327", "elm323"}) {
        SCOPED_TRACE(chip);
        elmsim::Options options;
        options.chip = chip;
        options.scenarioText = std::string(kTransmission) + "clear = refuse\n";
        TTracedSim traced(options);
        std::string error;
        ASSERT_TRUE(traced.sim->start(&error)) << error;
        const TRun run = traced.Run({"clear", "--yes"});
        EXPECT_EQ(run.exitCode, 1) << run.out.toStdString() << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("Trouble codes could not be cleared!")) << run.err.toStdString();
        EXPECT_FALSE(run.out.contains("cleared successfully")) << run.out.toStdString();
        EXPECT_EQ(traced.Requests().last(), "04");
    }
}

// The ECU check's "0100" answered only after the companion's waits: the next
// requests get their own answers, so the status is the car's, not one built
// from the late bitmap reply.
TEST(CliLink, LateReplyIsNotTakenForTheNextAnswer) {
    for (const char* chip : {"elm323", "elm327"}) {
        SCOPED_TRACE(chip);
        elmsim::Options options;
        options.chip = chip;
        elmsim::FaultRule late;
        late.kind = elmsim::FaultKind::Late;
        late.command = "0100";
        late.count = 1;
        late.delayMs = 1500;
        options.faults.push_back(late);
        TTracedSim traced(options);
        std::string error;
        ASSERT_TRUE(traced.sim->start(&error)) << error;
        const TOwnCopy copy;
        ASSERT_TRUE(copy.copied);
        QProcess cli;
        cli.start(copy.Program(),
                  {"--port", QString::fromStdString(traced.sim->slavePath()), "--timeout", "700", "status"});
        ASSERT_TRUE(cli.waitForFinished(60000));
        const QString out = QString::fromUtf8(cli.readAllStandardOutput());
        EXPECT_EQ(cli.exitCode(), 0) << out.toStdString() << cli.readAllStandardError().toStdString()
                                     << copy.Log().toStdString();
        for (const char* text : {"MIL: On", "Stored trouble codes: 4", "OBD type: EOBD"}) {
            EXPECT_TRUE(out.contains(QLatin1String(text))) << text << " in\n" << out.toStdString();
        }
        // The late bitmap may be taken by a "0100" sent again, or thrown
        // away; never by a request for something else.
        const QStringList log = copy.Log().split(QLatin1Char('\n'));
        QString sent;
        for (const QString& line : log) {
            if (const qsizetype at = line.indexOf(QLatin1String(" - S: ")); at >= 0) {
                sent = line.mid(at + 6).trimmed();
            } else if (const qsizetype r = line.indexOf(QLatin1String(" - R: 41"));
                       r >= 0 && !sent.startsWith(QLatin1String("AT"))) {
                EXPECT_EQ(line.mid(r + 6, 4), QStringLiteral("41") + sent.mid(2, 2)) << line.toStdString();
            }
        }
    }
}

// The permanent codes through the real port, in the K-line layout and with a
// count on CAN; a clear leaves them. The demo car has no service $0A, and its
// list says nothing of them.
TEST(CliLink, DtcListsThePermanentCodesAClearLeaves) {
    for (const char* chip : {"elm323", "elm327"}) {
        SCOPED_TRACE(chip);
        elmsim::Options options;
        options.chip = chip;
        TTracedSim traced(options);
        std::string error;
        ASSERT_TRUE(traced.sim->start(&error)) << error;
        const QStringList permanent{"Permanent trouble codes (2):", "  P0133  ", "  P0420  "};
        const std::string what =
            ExpectShows({{"dtc"}, QStringList{"Stored trouble codes (4):"} + permanent}, traced.Run({"dtc"}));
        EXPECT_EQ(traced.Requests().mid(traced.Requests().size() - 3), (QStringList{"03", "07", "0A"}))
            << what;
        ASSERT_EQ(traced.Run({"clear", "--yes"}).exitCode, 0);
        ExpectShows({{"dtc"}, QStringList{"Stored trouble codes: none"} + permanent}, traced.Run({"dtc"}));
    }
    EXPECT_FALSE(RunCli({"--demo", "dtc"}).out.contains("Permanent"));
}

// One value that cannot be read does not end watch: it shows "Error" in that
// cycle, standard error and the log say why, the next cycles read it again, and
// the run ends with 1. On both chips, for a reply a byte short and for none.
TEST(CliLink, WatchGoesOnAfterAValueThatFailed) {
    struct TFaultCase {
        elmsim::FaultRule fault;
        QString pid;
        QString failed;              // the value's name as watch shows it
        QString reason;              // a pattern
        const char* chip = nullptr;  // the one chip the case is for; none: both
    };
    const TFaultCase faults[] = {
        {{.kind = elmsim::FaultKind::Short, .command = "010C*", .count = 1},
         "0C",
         "Engine RPM",
         "the answer \"410C([0-9A-F]{2})\" does not convert: '\\$\\1' ist kein g\u00fcltiger Integerwert",
         "elm323"},
        // The ELM327 prints the header: its length shows the line cut short. While polling its blanks
        // are off.
        {{.kind = elmsim::FaultKind::Short, .command = "010C*", .count = 1},
         "0C",
         "Engine RPM",
         "the answer \"7E804410C[0-9A-F]{2}\" is cut short or garbled",
         "elm327"},
        {{.kind = elmsim::FaultKind::Status, .command = "010D*", .count = 1, .word = "NO DATA"},
         "0D",
         "Vehicle Speed",
         "no answer: NO DATA"},
        {{.kind = elmsim::FaultKind::Status, .command = "010D*", .count = 1, .word = "BUFFER FULL"},
         "0D",
         "Vehicle Speed",
         "interface error: BUFFER FULL"},
    };
    for (const char* chip : {"elm323", "elm327"}) {
        for (const TFaultCase& f : faults) {
            if (f.chip != nullptr && std::string(f.chip) != chip)
                continue;
            SCOPED_TRACE(std::string(chip) + " " + f.failed.toStdString());
            elmsim::Options options;
            options.chip = chip;
            options.faults.push_back(f.fault);
            TTracedSim traced(options);
            std::string error;
            ASSERT_TRUE(traced.sim->start(&error)) << error;
            const TOwnCopy copy;
            ASSERT_TRUE(copy.copied);
            const TRun run = traced.Run({"watch", "--", "0C", "0D", "--count", "3"}, copy.Program());
            const std::string what = run.out.toStdString() + run.err.toStdString();
            EXPECT_EQ(run.exitCode, 1) << what;
            const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            ASSERT_EQ(lines.size(), 3) << what;
            EXPECT_TRUE(lines[0].contains(f.failed + QStringLiteral(": Error"))) << what;
            for (const QString& line : lines.mid(1))
                EXPECT_FALSE(line.contains(QLatin1String("Error"))) << what;
            for (const QString& line : lines) {
                EXPECT_TRUE(line.contains(QRegularExpression("Engine RPM: (Error|[0-9]+ U/min) \\| ")))
                    << what;
                EXPECT_TRUE(line.contains(QRegularExpression("Vehicle Speed: (Error|[0-9]+ km/h)$"))) << what;
            }
            EXPECT_TRUE(run.err.contains(
                QRegularExpression(QStringLiteral("watch: %1 %2: %3\n").arg(f.pid, f.failed, f.reason))))
                << what;
            EXPECT_TRUE(run.err.contains(QLatin1String("watch: 3 cycles in "))) << what;
            EXPECT_TRUE(run.err.contains(QLatin1String(", 1 value not read\n"))) << what;
            EXPECT_TRUE(copy.Log().contains(QStringLiteral(" - Error in ") + f.pid)) << what;
        }
    }
}

// watch with a wait of one second, and the coolant's answer of one cycle
// coming 1.7 s after its request, more than half a second after the wait
// gave up: that value is "Error" once, the late answer is thrown away, and
// every other value of the run is its own request's answer, on both chips.
TEST(CliLink, WatchNeverShowsALateAnswerAsALaterValue) {
    for (const char* chip : {"elm323", "elm327"}) {
        SCOPED_TRACE(chip);
        elmsim::Options options;
        options.chip = chip;
        options.faults.push_back(
            {.kind = elmsim::FaultKind::Late, .command = "0105*", .count = 1, .delayMs = 1700});
        TTracedSim traced(options);
        std::string error;
        ASSERT_TRUE(traced.sim->start(&error)) << error;
        const TOwnCopy copy;
        ASSERT_TRUE(copy.copied);
        const TRun run =
            traced.Run({"--timeout", "1000", "watch", "--", "05", "0C", "--count", "4"}, copy.Program());
        const std::string what = run.out.toStdString() + run.err.toStdString();
        EXPECT_EQ(run.exitCode, 1) << what;
        const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 4) << what;
        EXPECT_TRUE(lines[0].contains(QLatin1String("Coolant Temperature: Error"))) << what;
        for (const QString& line : lines) {
            EXPECT_TRUE(line.contains(QRegularExpression("Engine RPM: [0-9]+ U/min$"))) << what;
            if (line != lines[0]) {
                EXPECT_FALSE(line.contains(QLatin1String("Error"))) << what;
            }
        }
        EXPECT_TRUE(run.err.contains(QLatin1String(", 1 value not read\n"))) << what;
        const QString log = copy.Log();
        const QStringList discarded =
            log.split(QStringLiteral("\r\n")).filter(QStringLiteral(" - Discarded: "));
        ASSERT_EQ(discarded.size(), 1) << log.toStdString();
        // The ELM327's blanks are off while polling.
        EXPECT_TRUE(discarded[0].contains(QRegularExpression(" - Discarded: (41 05 |7E8034105)")))
            << discarded[0].toStdString();
    }
}

// A word of the chip in place of one list's reply, on both chips: that list
// is "not read" with its reason on standard error, never "none" on standard
// output, and dtc ends with 1; the other lists are still read and shown. The
// permanent codes follow the same rule as the stored and pending ones.
TEST(CliLink, DtcSaysAListThatWasNotReadOnStandardErrorAndFails) {
    struct TCase {
        const char* service;
        const char* word;
        QString title;  // the failed list's
        QString reason;
    };
    const TCase cases[] = {
        {"03", "STOPPED", "Stored trouble codes", "interface error: STOPPED"},
        {"07", "BUFFER FULL", "Pending trouble codes", "interface error: BUFFER FULL"},
        {"0A", "CAN ERROR", "Permanent trouble codes", "interface error: CAN ERROR"},
        {"0A", "?", "Permanent trouble codes", "interface error: ?"},
    };
    const QStringList titles{"Stored trouble codes", "Pending trouble codes", "Permanent trouble codes"};
    for (const char* chip : {"elm323", "elm327"}) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(chip) + " " + c.service + " " + c.word);
            elmsim::Options options;
            options.chip = chip;
            options.faults.push_back(
                {.kind = elmsim::FaultKind::Status, .command = c.service, .word = c.word});
            TTracedSim traced(options);
            std::string error;
            ASSERT_TRUE(traced.sim->start(&error)) << error;
            const TRun run = traced.Run({"dtc"});
            const std::string what = run.out.toStdString() + run.err.toStdString();
            EXPECT_EQ(run.exitCode, 1) << what;
            EXPECT_TRUE(
                run.err.contains(c.title + QStringLiteral(": not read (") + c.reason + QStringLiteral(")\n")))
                << what;
            EXPECT_FALSE(run.out.contains(c.title)) << what;
            for (const QString& title : titles) {
                if (title == c.title)
                    continue;
                EXPECT_TRUE(run.out.contains(QRegularExpression(QRegularExpression::escape(title) +
                                                                QStringLiteral(" \\([0-9]+\\):\n"))))
                    << title.toStdString() << " in\n"
                    << what;
            }
        }
    }
}

// A freeze frame code that could not be read is "not read", never "none",
// in freeze and in the report, on both chips; the values still come.
TEST(CliLink, AFreezeFrameCodeNotReadIsNotNone) {
    for (const char* chip : {"elm323", "elm327"}) {
        SCOPED_TRACE(chip);
        elmsim::Options options;
        options.chip = chip;
        options.faults.push_back({.kind = elmsim::FaultKind::Status, .command = "020200", .word = "STOPPED"});
        TTracedSim traced(options);
        std::string error;
        ASSERT_TRUE(traced.sim->start(&error)) << error;
        const TRun freeze = traced.Run({"freeze"});
        const std::string what = freeze.out.toStdString() + freeze.err.toStdString();
        EXPECT_EQ(freeze.exitCode, 1) << what;
        EXPECT_FALSE(freeze.out.contains("Freeze frame code")) << what;
        EXPECT_TRUE(freeze.err.contains("Freeze frame code: not read (interface error: STOPPED)\n")) << what;
        EXPECT_TRUE(freeze.out.contains("Engine RPM: ")) << what;
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString pdf = dir.filePath(QStringLiteral("car.pdf"));
        traced.Run({"report", "--pdf", pdf});
        const QString text = PdfText(pdf);
        ASSERT_FALSE(text.isEmpty()) << "pdftotext did not read the report";
        EXPECT_TRUE(text.contains("Trouble code: not read (interface error: STOPPED)")) << text.toStdString();
        EXPECT_FALSE(text.contains("Trouble code: none")) << text.toStdString();
    }
}

// The monitor tests through the real port: on the K-line $05 for every O2
// sensor and $06 with one limit a test, on CAN $06 by MIDs and no $05; the
// failing catalyst test and the misfires of cylinder 3 show, and the CSV has
// one line a test.
TEST(CliLink, TestsShowEveryMonitorTestWithItsLimits) {
    struct TChipCase {
        const char* chip;
        QStringList expected;
        QString csvLine;
        bool asksServiceFive;
    };
    const TChipCase cases[] = {
        {"elm323",
         {"Monitor tests (18 passed, 1 failed):",
          "O2 Sensor Bank 1 - Sensor 1 - Rich to lean sensor switch time        0.072    0.000    0.100  s   "
          "  PASS",
          "O2 Sensor Bank 2 - Sensor 2 - Maximum sensor voltage for test cycle  0.900    0.700    1.275  V   "
          "  PASS",
          "Test $03 - Component $01                                               200      300               "
          "  FAIL"},
         ",Test $0B - Component $03,37,,255,,PASS,scaled by the manufacturer: raw values",
         true},
        // MIDs of two and three tests, each test named by the ECU that sent it.
        {"elm327",
         {"Monitor tests (14 passed, 1 failed):",
          "  ECU  Test                                                                       Value  Minimum  "
          "Maximum  "
          "Unit    Result",
          "  7E8  O2 Sensor Bank 1 - Sensor 1 - Lean to rich sensor switch time                 80        0  "
          "    "
          "100  ms      PASS",
          "  7E8  Catalyst Monitor Bank 1 - Test $80                                         0.750    0.000  "
          "  0.500  "
          "ratio   FAIL",
          "  7E8  Catalyst Monitor Bank 1 - Test $81                                           500      100  "
          "   1000  "
          "ms      PASS",
          "  7E8  EGR Monitor Bank 1 - Test $81                                              -2.00   -10.00  "
          "  10.00  "
          "%       PASS"},
         "7E8,Misfire Cylinder 3 Data - EWMA misfire counts for last ten driving "
         "cycles,37,0,65535,counts,PASS,",
         false},
    };
    for (const TChipCase& c : cases) {
        SCOPED_TRACE(c.chip);
        elmsim::Options options;
        options.chip = c.chip;
        TTracedSim traced(options);
        std::string error;
        ASSERT_TRUE(traced.sim->start(&error)) << error;
        ExpectShows({{"tests"}, c.expected}, traced.Run({"tests"}));
        EXPECT_EQ(traced.Requests().filter(QRegularExpression("^05")).isEmpty(), !c.asksServiceFive);
        const TRun csv = traced.Run({"tests", "--csv"});
        ExpectShows(
            {{"tests", "--csv"}, {"ecu,test,value,minimum,maximum,unit,result,note\n", c.csvLine + "\n"}},
            csv);
    }
}

// The CAN car with a transmission that has tests of its own: every test
// names its ECU in the table and the CSV, the one that has not completed is
// no pass, and a MID whose answer does not come is counted, named and makes
// the run fail.
TEST(CliSeveralEcus, TestsNameTheirEcuAndATestNotReadFailsTheRun) {
    elmsim::Options options;
    options.scenarioFile = std::string(SIM_SCENARIO_DIR) + "/can-two-ecus.ini";
    TTracedSim traced(options);
    std::string error;
    ASSERT_TRUE(traced.sim->start(&error)) << error;
    const TRun table = traced.Run({"tests"});
    ExpectShows({{"tests"}, {"Monitor tests (16 passed, 1 failed, 1 not completed):\n"}}, table);
    for (const char* row :
         {"7E8  Catalyst Monitor Bank 1 - Test \\$80 +0\\.750 +0\\.000 +0\\.500 +ratio +FAIL",
          "7E9  MID \\$E1 - Test \\$81 +450 +0 +600 +ms +PASS",
          "7E9  MID \\$E1 - Test \\$82 +-1\\.50 +-5\\.00 +5\\.00 +% +PASS",
          "7E9  MID \\$E1 - Test \\$83 +not completed +not completed  \\(value, minimum and "
          "maximum all zero"}) {
        const QRegularExpression line(QStringLiteral("^  ") + QString::fromLatin1(row),
                                      QRegularExpression::MultilineOption);
        EXPECT_TRUE(table.out.contains(line)) << row << "\n" << table.out.toStdString();
    }
    EXPECT_TRUE(traced.Requests().contains("06E1")) << traced.Requests().join(' ').toStdString();
    ExpectShows(
        {{"tests", "--csv"},
         {"\n7E9,MID $E1 - Test $81,450,0,600,ms,PASS,\n",
          "\n7E8,Catalyst Monitor Bank 1 - Test $80,0.750,0.000,0.500,ratio,FAIL,\n",
          "\n7E9,MID $E1 - Test $83,not completed,,,,not completed,\"value, minimum and maximum all zero: "
          "the test has not completed since the codes were cleared\"\n"}},
        traced.Run({"tests", "--csv"}));

    // The chip says NO DATA to the third cylinder's MID: its tests are not read.
    elmsim::Options faulty = options;
    faulty.scenarioText = "[faults]\nfault = status,cmd=06A4,word=NO DATA\n";
    TTracedSim unread(faulty);
    ASSERT_TRUE(unread.sim->start(&error)) << error;
    const TRun run = unread.Run({"tests"});
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Monitor tests (14 passed, 1 failed, 1 not completed, 1 not read):"))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QRegularExpression(
        "Misfire Cylinder 3 Data - all tests +not read +not read  \\(no answer to 06A4 \\(no data\\)\\)")))
        << run.out.toStdString();
    EXPECT_EQ(run.err, "tests: 1 not read\n");
}

// Cars whose transmission answers services $01 and $02 before the engine,
// with values of its own (80 °C, 0 rpm, 51 km/h; frame 0: 82 °C, 0 rpm,
// 101 km/h): on 11-bit and 29-bit CAN, on ISO 9141-2 and on ISO 14230-4
// behind an ELM327, which prints the headers, every command shows the engine's.
TEST(CliSeveralEcus, EveryValueIsTheEnginesWhenTheTransmissionAnswersFirst) {
    struct TCar {
        const char* scenario;
        const char* change;      // scenario lines applied after the file
        const char* engineLine;  // the engine's answer to 0105 as the log has it
    };
    const TCar cars[] = {
        {"can-transmission-first.ini", "", "7E8 03 41 05 7B"},
        {"can29.ini", "", "18 DA F1 10 03 41 05 7B"},
        {"kline-two-ecus.ini", "", "486B1041057B84"},
        {"kline-two-ecus.ini", "[chip]\nprotocol = kwp-fast\n", "83 F1 10 41 05 7B 45"},
    };
    for (const TCar& car : cars) {
        SCOPED_TRACE(std::string(car.scenario) + " " + car.change);
        elmsim::Options options;
        options.scenarioFile = std::string(SIM_SCENARIO_DIR) + "/" + car.scenario;
        options.scenarioText = car.change;
        TTracedSim traced(options);
        std::string error;
        ASSERT_TRUE(traced.sim->start(&error)) << error;
        const TOwnCopy copy;
        ASSERT_TRUE(copy.copied);
        struct TCase {
            TCommandCase command;
            int valueLines;  // lines that show the three values: the engine's
            bool frame;      // the freeze frame's values rather than the live ones
        };
        const TCase cases[] = {
            {{{"read", "05", "0C", "0D"}, {"05  Engine Coolant Temperature: ", "0C  Engine RPM: "}},
             1,
             false},
            {{{"freeze"}, {"Freeze frame code: P0133"}}, 1, true},
            {{{"watch", "--", "05", "0C", "0D", "--count", "3"}, {" | Vehicle Speed: "}}, 3, false},
            {{{"status"}, {"MIL: On"}}, 0, false},
            {{{"dtc"},
              {"Stored trouble codes (4):", "  P0133", "  P0442", "Pending trouble codes (3):", "  P0715"}},
             0,
             false},
            {{{"vin"}, {"VIN: WVWZZZ1JZ3W386752"}}, 0, false},
        };
        for (const TCase& c : cases) {
            traced.Forget();
            const TRun run = traced.Run(c.command.args, copy.Program());
            const std::string what = ExpectShows(c.command, run);
            EXPECT_TRUE(traced.Requests().contains("ATH1")) << what;
            if (c.valueLines == 0)
                continue;
            const QStringList lines = c.valueLines == 1
                                          ? QStringList{run.out}
                                          : run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            EXPECT_EQ(lines.size(), c.valueLines) << what;
            for (const QString& line : lines) {
                EXPECT_EQ(ValueOf(line, "Engine Coolant Temperature"), c.frame ? 85 : 83) << what;
                EXPECT_EQ(ValueOf(line, "Engine RPM"), c.frame ? 3000 : 750) << what;
                EXPECT_EQ(ValueOf(line, "Vehicle Speed"), c.frame ? 100 : 50) << what;
            }
        }
        // The log keeps the sender of every answer.
        EXPECT_TRUE(copy.Log().contains(QLatin1String(car.engineLine))) << copy.Log().toStdString();
    }
}

// The same K-line car behind an ELM323, which names no sender: the first
// answer is shown, as always, and the log says that the other ECU's differs.
TEST(CliSeveralEcus, WithoutHeadersTheLogSaysTheEcusDisagree) {
    elmsim::Options options;
    options.scenarioFile = std::string(SIM_SCENARIO_DIR) + "/kline-two-ecus.ini";
    options.scenarioText = "[chip]\nfamily = elm323\n";
    TTracedSim traced(options);
    std::string error;
    ASSERT_TRUE(traced.sim->start(&error)) << error;
    const TOwnCopy copy;
    ASSERT_TRUE(copy.copied);
    const TRun run = traced.Run({"read", "05", "0D"}, copy.Program());
    ExpectShows({{"read"}, {"05  Engine Coolant Temperature: 80 \u00B0C", "0D  Vehicle Speed: 51 km/h"}},
                run);
    EXPECT_FALSE(traced.Requests().contains("ATH1"));
    const QString log = copy.Log();
    for (const char* note : {" - 0105: 2 ECUs answer with different values: 80, 83; the first is shown",
                             " - 010D: 2 ECUs answer with different values: 51, 50; the first is shown"})
        EXPECT_TRUE(log.contains(QLatin1String(note))) << note << "\n" << log.toStdString();
}

// The CAN car whose transmission answers first, behind ELM327 clones that
// leave headers off: one that refuses ATH1 (its receive filter, or its
// request to the engine, hears the engine alone), one that keeps echoing,
// one whose first search fails, and together. Every command shows the
// engine's values, or a chip with no way to hear the engine alone says so
// and read and watch end with 1; the K-line car behind a clone that refuses
// ATH1 says so too.
TEST(CliSeveralEcus, ClonesWithoutHeadersShowTheEnginesValuesOrSaySo) {
    const elmsim::FaultRule noFilter{.kind = elmsim::FaultKind::Unknown, .command = "ATCRA*"};
    const elmsim::FaultRule noHeader{.kind = elmsim::FaultKind::Unknown, .command = "ATSH*"};
    struct TClone {
        const char* name;
        const char* scenario;
        const char* chip;  // [chip] lines
        std::vector<elmsim::FaultRule> faults;
        const char* mustSend;  // a request the way to the engine's values takes
        bool engineKnown;      // the values are the engine's; else the run says it cannot
    };
    const TClone clones[] = {
        {"refuses ATH1", "can-transmission-first.ini", "refuses-headers = on\n", {}, "ATCRA7E8", true},
        {"refuses ATH1 and ATCRA",
         "can-transmission-first.ini",
         "refuses-headers = on\n",
         {noFilter},
         "ATSH7E0",
         true},
        {"keeps echoing", "can-transmission-first.ini", "keeps-echo = on\n", {}, "ATH1", true},
        {"first search fails", "can-transmission-first.ini", "first-search-fails = on\n", {}, "ATH1", true},
        {"keeps echoing and refuses ATH1",
         "can-transmission-first.ini",
         "keeps-echo = on\nrefuses-headers = on\n",
         {},
         "ATCRA7E8",
         true},
        {"all three",
         "can-transmission-first.ini",
         "keeps-echo = on\nrefuses-headers = on\nfirst-search-fails = on\n",
         {},
         "ATCRA7E8",
         true},
        {"refuses ATH1, ATCRA and ATSH",
         "can-transmission-first.ini",
         "refuses-headers = on\n",
         {noFilter, noHeader},
         "ATH1",
         false},
        {"K-line, refuses ATH1", "kline-two-ecus.ini", "refuses-headers = on\n", {}, "ATH1", false},
    };
    for (const TClone& clone : clones) {
        SCOPED_TRACE(clone.name);
        elmsim::Options options;
        options.scenarioFile = std::string(SIM_SCENARIO_DIR) + "/" + clone.scenario;
        options.scenarioText = std::string("[chip]\n") + clone.chip;
        options.faults = clone.faults;
        TTracedSim traced(options);
        std::string error;
        ASSERT_TRUE(traced.sim->start(&error)) << error;
        const TOwnCopy copy;
        ASSERT_TRUE(copy.copied);
        struct TCase {
            QStringList args;
            QStringList expected;
            int valueLines;  // lines that show the three values
            bool failsWithoutEngine;
        };
        const TCase cases[] = {
            {{"read", "05", "0C", "0D"}, {"05  Engine Coolant Temperature: "}, 1, true},
            {{"watch", "--", "05", "0C", "0D", "--count", "2"}, {" | Vehicle Speed: "}, 2, true},
            {{"status"}, {"MIL: On", "Stored trouble codes: 4"}, 0, false},
            {{"dtc"}, {"Stored trouble codes (4):", "  P0133", "  P0442", "  P0715"}, 0, false},
        };
        for (const TCase& c : cases) {
            traced.Forget();
            const TRun run = traced.Run(c.args, copy.Program());
            const std::string what = c.args.join(' ').toStdString() + "\n" + run.out.toStdString() +
                                     run.err.toStdString() + "\n" + traced.Requests().join(' ').toStdString();
            for (const QString& text : c.expected)
                EXPECT_TRUE(run.out.contains(text)) << text.toStdString() << " in\n" << what;
            EXPECT_TRUE(traced.Requests().contains(clone.mustSend)) << what;
            // The chip is never left hearing the engine alone.
            const QStringList requests = traced.Requests();
            if (QLatin1String(clone.mustSend) == QLatin1String("ATCRA7E8")) {
                EXPECT_EQ(requests.count("ATCRA7E8"), requests.count("ATCRA")) << what;
            }
            if (QLatin1String(clone.mustSend) == QLatin1String("ATSH7E0")) {
                EXPECT_EQ(requests.count("ATSH7E0"), requests.count("ATSH7DF")) << what;
            }
            if (clone.engineKnown) {
                EXPECT_EQ(run.exitCode, 0) << what;
                EXPECT_FALSE(run.err.contains("Headers off")) << what;
            } else {
                EXPECT_EQ(run.exitCode, c.failsWithoutEngine ? 1 : 0) << what;
                EXPECT_TRUE(run.err.contains("torqlyn-cli: Headers off (the interface refused \"ATH1\")"))
                    << what;
            }
            if (c.valueLines == 0)
                continue;
            const QStringList lines = c.valueLines == 1
                                          ? QStringList{run.out}
                                          : run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            EXPECT_EQ(lines.size(), c.valueLines) << what;
            for (const QString& line : lines) {
                if (clone.engineKnown) {
                    EXPECT_EQ(ValueOf(line, "Engine Coolant Temperature"), 83) << what;
                    EXPECT_EQ(ValueOf(line, "Engine RPM"), 750) << what;
                    EXPECT_EQ(ValueOf(line, "Vehicle Speed"), 50) << what;
                } else {
                    // Never the transmission's values as the engine's.
                    for (const char* name : {"Engine Coolant Temperature", "Engine RPM", "Vehicle Speed"})
                        EXPECT_TRUE(line.contains(QString::fromLatin1(name) + ": Error")) << name << "\n"
                                                                                          << what;
                }
            }
            if (!clone.engineKnown && c.failsWithoutEngine) {
                EXPECT_TRUE(run.err.contains("several ECUs answer with different values")) << what;
            }
        }
    }
}

// The transmission-first car behind a clone that refuses ATH1, a fault on
// the receive filter or on its lift: a filter whose "OK" was lost or came
// late is lifted all the same before the request to the engine is tried, and
// a lift that never gets through leaves the lists "may be incomplete". Never
// the engine's pending codes shown as the car's whole list.
TEST(CliSeveralEcus, AFaultOnTheWayToTheEngineAloneLeavesNoListShownWhole) {
    struct TCase {
        const char* name;
        elmsim::FaultRule fault;
        bool whole;  // else "may be incomplete"
    };
    const TCase cases[] = {
        {"the filter's reply garbled",
         {.kind = elmsim::FaultKind::Garbage, .command = "ATCRA7E8", .count = 1},
         true},
        {"the filter's reply late",
         {.kind = elmsim::FaultKind::Late, .command = "ATCRA7E8", .count = 1, .delayMs = 1200},
         true},
        {"the lift dropped every time",
         {.kind = elmsim::FaultKind::Silence, .command = "ATCRA", .count = 2},
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        elmsim::Options options;
        options.scenarioFile = std::string(SIM_SCENARIO_DIR) + "/can-transmission-first.ini";
        options.scenarioText = "[chip]\nrefuses-headers = on\n";
        options.faults = {c.fault};
        TTracedSim traced(options);
        std::string error;
        ASSERT_TRUE(traced.sim->start(&error)) << error;
        const TOwnCopy copy;
        ASSERT_TRUE(copy.copied);
        const TRun run = traced.Run({"--timeout", "1000", "dtc"}, copy.Program());
        const std::string what =
            run.out.toStdString() + run.err.toStdString() + "\n" + traced.Requests().join(' ').toStdString();
        // A list that may be incomplete is no success.
        EXPECT_EQ(run.exitCode, c.whole ? 0 : 1) << what;
        EXPECT_TRUE(run.out.contains("Pending trouble codes (")) << what;
        EXPECT_EQ(run.out.contains("  P0715"), c.whole) << what;
        EXPECT_EQ(run.err.contains("Pending trouble codes: may be incomplete"), !c.whole) << what;
    }
}

// send after a late answer, on both chips with nothing set up: the answer to
// "0101" comes 2.5 s late, after send's wait of 1 s gave up on it and after
// the drain before "011C" (as long), in the middle of the wait for "011C"'s
// answer; it is thrown away there, and every line after it is its own request's
// answer. The unanswered request is named, and the run ends with 1.
TEST(CliLink, SendPairsEveryReplyWithItsRequestAfterALateOne) {
    struct TCase {
        const char* chip;
        QStringList lines;  // a pattern per line
    };
    const QStringList head{"^ATE0  OK$", "^0101  Error \\(no answer\\)$", "^411C06$"};
    const TCase cases[] = {
        {"elm323",
         head + QStringList{"^4301330300", "^47017104560000$", "^49020100000057", "^4100BFFFF990$"}},
        // Frames of a long CAN answer, without headers, as the chip prints them.
        {"elm327", head + QStringList{"^00A  0: 43 04 01 33", "^470201710456$", "^014  0: 49 02 01 57 56",
                                      "^4100BFFFF990$"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.chip);
        elmsim::Options options;
        options.chip = c.chip;
        options.faults.push_back(
            {.kind = elmsim::FaultKind::Late, .command = "0101", .count = 1, .delayMs = 2500});
        TTracedSim traced(options);
        std::string error;
        ASSERT_TRUE(traced.sim->start(&error)) << error;
        const TOwnCopy copy;
        ASSERT_TRUE(copy.copied);
        const TRun run =
            traced.Run({"--timeout", "1000", "send", "ATE0", "0101", "011C", "03", "07", "0902", "0100"},
                       copy.Program());
        const std::string what = run.out.toStdString() + run.err.toStdString();
        EXPECT_EQ(run.exitCode, 1) << what;
        const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), c.lines.size()) << what;
        for (qsizetype i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].contains(QRegularExpression(c.lines[i]))) << c.lines[i].toStdString() << "\n"
                                                                           << what;
        const QStringList discarded =
            copy.Log().split(QStringLiteral("\r\n")).filter(QStringLiteral(" - Discarded: "));
        ASSERT_EQ(discarded.size(), 1) << copy.Log().toStdString();
        EXPECT_TRUE(discarded[0].contains(QLatin1String("41 01 "))) << discarded[0].toStdString();
    }
}

// A chip that resets itself in the middle of watch: the link is brought up
// again and polling goes on. The values of that reply are "Error" with the
// reason, every other value is the car's, the log and the closing line say
// so, and the run ends with 1. On both chips, with and without "LV RESET".
TEST(CliLink, WatchGoesOnAfterTheChipResetItself) {
    struct TCase {
        const char* chip;
        const char* word;  // in front of the chip's ID; "none": the ID alone
        const char* line;  // the reason's quote
    };
    const TCase cases[] = {
        {"elm323", "none", "ELM323 v1.1"},
        {"elm327", "LV RESET", "LV RESET"},
        {"elm327", "none", "ELM327 v1.5"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.chip) + " " + c.word);
        elmsim::Options options;
        options.chip = c.chip;
        elmsim::FaultRule reset{
            .kind = elmsim::FaultKind::Reset, .command = "010C*", .count = 1, .word = c.word};
        reset.after = 2;
        options.faults.push_back(reset);
        TTracedSim traced(options);
        std::string error;
        ASSERT_TRUE(traced.sim->start(&error)) << error;
        const TOwnCopy copy;
        ASSERT_TRUE(copy.copied);
        const TRun run = traced.Run({"watch", "--", "0C", "0D", "--count", "6"}, copy.Program());
        const std::string what = run.out.toStdString() + run.err.toStdString();
        EXPECT_EQ(run.exitCode, 1) << what;
        const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 6) << what;
        EXPECT_TRUE(lines[2].contains(QLatin1String("Engine RPM: Error"))) << what;
        const double rpm = ValueOf(lines[0], QStringLiteral("Engine RPM"));
        const double speed = ValueOf(lines[0], QStringLiteral("Vehicle Speed"));
        ASSERT_GT(rpm, 500) << what;
        for (const QString& line : lines) {
            if (line == lines[2])
                continue;
            // The car's values, the sensor noise aside, before the reset and after it.
            EXPECT_NEAR(ValueOf(line, QStringLiteral("Engine RPM")), rpm, rpm * 0.05) << what;
            EXPECT_EQ(ValueOf(line, QStringLiteral("Vehicle Speed")), speed) << what;
        }
        const QString reason =
            QStringLiteral(
                "watch: 0C Engine RPM: the interface reset itself (\"%1\"); the link was brought up again\n")
                .arg(QLatin1String(c.line));
        EXPECT_TRUE(run.err.contains(reason)) << what;
        EXPECT_TRUE(run.err.contains(QLatin1String(" not read, 1 interface reset\n"))) << what;
        const QString log = copy.Log();
        EXPECT_TRUE(log.contains(QLatin1String(" - The interface reset itself during live polling"))) << what;
        EXPECT_TRUE(log.contains(QLatin1String(" - The link is up again after the interface's reset")))
            << what;
        // The chip set up again, before the next value was asked.
        const QStringList requests = traced.Requests();
        const qsizetype again = requests.lastIndexOf(QStringLiteral("ATZ"));
        ASSERT_GT(again, 0) << requests.join(' ').toStdString();
        EXPECT_EQ(requests.mid(again, 4), (QStringList{"ATZ", "ATE0", "ATL0", "ATI"}));
    }
}
