// `torqlyn --exit-after-init` as a script uses it: no box may wait for a person,
// every box goes to standard error, and the exit status tells whether start-up
// and the first initialisation succeeded.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

#include "sim/Simulator.h"
#include "sim/TcpBridge.h"

namespace {

struct TRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// The program with its data files copied into a folder of its own, so that a
// case can take one of them away; its settings live there too.
class TProgramFolder {
  public:
    TProgramFolder() {
        const QFileInfo program(QStringLiteral(TORQLYN_PROGRAM_PATH));
        const QDir from = program.dir();
        EXPECT_TRUE(dir_.isValid());
        QDir(dir_.path()).mkpath(QStringLiteral("data"));
        QDir(dir_.path()).mkpath(QStringLiteral("config"));
        copy(from.filePath(program.fileName()), program.fileName());
        copy(from.filePath(QStringLiteral("dtc-gb.dat")), QStringLiteral("dtc-gb.dat"));
        for (const QString& table : QDir(from.filePath(QStringLiteral("data"))).entryList({"*.dbf"}))
            copy(from.filePath(QStringLiteral("data/") + table), QStringLiteral("data/") + table);
        programPath_ = path(program.fileName());
    }

    QString path(const QString& name) const { return dir_.filePath(name); }

    TRun run(const QStringList& args) const {
        QProcess process;
        start(process, args);
        EXPECT_TRUE(process.waitForStarted());
        // A run that waits at a box never ends; the deadline makes that a failure.
        const bool finished = process.waitForFinished(60000);
        EXPECT_TRUE(finished) << "the unattended run is still waiting";
        if (!finished) {
            process.kill();
            process.waitForFinished();
        }
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // Starts the unattended run in process, for a test that acts while it runs.
    void start(QProcess& process, const QStringList& args) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        process.setProcessEnvironment(env);
        process.start(programPath_, QStringList{QStringLiteral("--exit-after-init")} + args);
    }

  private:
    void copy(const QString& from, const QString& to) {
        EXPECT_TRUE(QFile::copy(from, path(to))) << from.toStdString();
    }

    QTemporaryDir dir_;
    QString programPath_;
};

QByteArray Garbage() {
    QByteArray bytes;
    for (int i = 0; i < 300; ++i) bytes.append(static_cast<char>((i * 151 + 7) % 256));
    return bytes;
}

QString SettingsFileOf(const TProgramFolder& folder) {
    return folder.path(QStringLiteral("config/Vandrel/OBDTorqlyn.ini"));
}

void WriteGarbageSettings(const TProgramFolder& folder) {
    QDir().mkpath(folder.path(QStringLiteral("config/Vandrel")));
    QFile file(SettingsFileOf(folder));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Garbage());
}

std::unique_ptr<elmsim::Simulator> StartSimulator(int disappearAfter = 0, const char* scenario = "") {
    elmsim::Options options;
    options.fast = true;
    options.disappearAfter = disappearAfter;
    options.scenarioText = scenario;
    auto sim = std::make_unique<elmsim::Simulator>(std::move(options));
    std::string error;
    EXPECT_TRUE(sim->start(&error)) << error;
    return sim;
}

QString PortOf(const elmsim::Simulator& sim) {
    return QString::fromStdString(sim.slavePath());
}

}  // namespace

TEST(UnattendedRun, ExitStatusTellsTheOutcomeAndEveryBoxGoesToStandardError) {
    struct Case {
        const char* name;
        int disappearAfter;  // 0: the device stays
        std::function<void(const TProgramFolder&)> spoil;
        int exitCode;
        QStringList err;  // texts standard error must hold
        const char* outcome;
        const char* scenario = "";
    };
    const Case cases[] = {
        {"everything there", 0, {}, 0, {}, "finished: ok"},
        // Gone after the chip steps and the ECU check, in the middle of the services.
        {"device disappears during the initialisation",
         6,
         {},
         1,
         {"[OBD-II Torqlyn] the adapter at ",
          " is gone: plug it in again, then press \"Update\" on the \"Start\" page",
          "\ntorqlyn: the initialisation failed at Mode 01 Init, ",
          " is gone: plug it in again, then press \"Update\" on the \"Start\" page\n"},
         "finished: failed"},
        {"ignition off",
         0,
         {},
         1,
         {"\ntorqlyn: the initialisation failed at ECU check (0100): no ECU answers \"0100\" (the interface "
          "says \""},
         "finished: failed",
         "[drive]\nignition = off\n"},
        // The status a byte pair short: the box and the line name the step and the reply.
        {"short status reply",
         0,
         {},
         1,
         {"[OBD-II Torqlyn] Mode 01 Init, Current Diagnostic Data: reply \"41 01 84 07\" to 0101 not "
          "understood",
          "\ntorqlyn: the initialisation failed at Mode 01 Init, Current Diagnostic Data: reply \"41 01 84 "
          "07\""},
         "finished: failed",
         "[faults]\nfault = short,cmd=0101,bytes=11\n"},
        {"missing table",
         0,
         [](const TProgramFolder& f) { QFile::remove(f.path(QStringLiteral("data/customer.dbf"))); },
         1,
         {"[OBD-II Torqlyn] Open: file not found: \"", "customer.dbf\"."},
         "start-up steps failed: 1"},
        {"missing description file",
         0,
         [](const TProgramFolder& f) { QFile::remove(f.path(QStringLiteral("dtc-gb.dat"))); },
         1,
         {"[OBD-II Torqlyn] ", "dtc-gb.dat"},
         "start-up steps failed: 1"},
        {"description file cut short",
         0,
         [](const TProgramFolder& f) {
             QFile file(f.path(QStringLiteral("dtc-gb.dat")));
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_TRUE(file.resize(file.size() / 2 + 7));
         },
         0,
         {"dtc-gb.dat\" is damaged (its last line is cut short): the codes are shown without descriptions",
          "\ntorqlyn: started all the same: The trouble code description file \""},
         "finished: ok"},
        {"a directory in place of a table",
         0,
         [](const TProgramFolder& f) {
             QFile::remove(f.path(QStringLiteral("data/customer.dbf")));
             QDir().mkpath(f.path(QStringLiteral("data/customer.dbf")));
         },
         1,
         {"[OBD-II Torqlyn] Open: cannot open \"", "customer.dbf\": customer.dbf is a directory"},
         "start-up steps failed: 1"},
        // Left as it is: neither read nor written over with a file of our own.
        {"a link to a device as OBDTorqlyn.ini",
         0,
         [](const TProgramFolder& f) {
             QDir().mkpath(f.path(QStringLiteral("config/Vandrel")));
             ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), SettingsFileOf(f)));
         },
         1,
         {"[OBD-II Torqlyn] Failed to load settings: OBDTorqlyn.ini is a link to /dev/null, a device (\"",
          "OBDTorqlyn.ini\"); it is left as it is, and the settings are not stored"},
         "start-up steps failed: 1"},
        // Opened as it is, it would hold the start-up until somebody wrote to it.
        {"a FIFO in place of the description file",
         0,
         [](const TProgramFolder& f) {
             QFile::remove(f.path(QStringLiteral("dtc-gb.dat")));
             ASSERT_EQ(::mkfifo(QFile::encodeName(f.path(QStringLiteral("dtc-gb.dat"))).constData(), 0600),
                       0);
         },
         1,
         {"dtc-gb.dat\" kann nicht geöffnet werden: dtc-gb.dat is a FIFO (named pipe)"},
         "start-up steps failed: 1"},
        // A table of another program under the customers' name.
        {"customer table with foreign fields",
         0,
         [](const TProgramFolder& f) {
             QFile::remove(f.path(QStringLiteral("data/customer.dbf")));
             ASSERT_TRUE(QFile::copy(f.path(QStringLiteral("data/options.dbf")),
                                     f.path(QStringLiteral("data/customer.dbf"))));
         },
         1,
         {"customer.dbf\" is not a table this program can use: it has no field NAME C (its fields: "
          "CUSTOMERNR "
          "N)."},
         "start-up steps failed: 1"},
        // The initialisation goes on without the log.
        {"a directory in place of the log file",
         0,
         [](const TProgramFolder& f) { QDir().mkpath(f.path(QStringLiteral("LogFile.txt"))); },
         1,
         {"[OBD-II Torqlyn] I/O error: cannot open ", "LogFile.txt: LogFile.txt is a directory"},
         "start-up steps failed: 1"},
        {"settings file of binary garbage",
         0,
         [](const TProgramFolder& f) { WriteGarbageSettings(f); },
         1,
         {"[OBD-II Torqlyn] Failed to load settings."},
         "start-up steps failed: 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TProgramFolder folder;
        if (c.spoil)
            c.spoil(folder);
        const auto sim = StartSimulator(c.disappearAfter, c.scenario);
        const TRun run = folder.run({QStringLiteral("--port"), PortOf(*sim)});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out.toStdString() << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QLatin1String(c.outcome))) << run.out.toStdString();
        for (const QString& text : c.err)
            EXPECT_TRUE(run.err.contains(text)) << text.toStdString() << " in\n" << run.err.toStdString();
        if (QByteArray(c.name).contains("settings")) {
            QFile settings(SettingsFileOf(folder));
            ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
            EXPECT_EQ(settings.readAll(), Garbage()) << "a file that could not be read is left as it is";
        }
        if (QByteArray(c.name).contains("OBDTorqlyn.ini")) {
            EXPECT_EQ(QFileInfo(SettingsFileOf(folder)).symLinkTarget(), QStringLiteral("/dev/null"));
            struct stat st {};
            ASSERT_EQ(::stat("/dev/null", &st), 0);
            EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device is still a device";
        }
        if (c.err.isEmpty()) {
            EXPECT_FALSE(run.err.contains(QLatin1String("[OBD-II Torqlyn]"))) << run.err.toStdString();
        }
        // A run whose link came up names no step, whatever else went wrong.
        EXPECT_EQ(run.err.contains(QLatin1String("the initialisation failed at ")),
                  QByteArray(c.outcome) == "finished: failed")
            << run.err.toStdString();
    }
}

TEST(UnattendedRun, PortThatCannotBeOpenedIsToldAndAnswered) {
    TProgramFolder folder;
    const QString port = folder.path(QStringLiteral("no-such-port"));
    const TRun run = folder.run({QStringLiteral("--port"), port});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(
        run.err.contains(QStringLiteral("[Fehler] ") + port + QStringLiteral(" could not be opened!")))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("\ntorqlyn: the initialisation failed at Port: ") + port +
                                 QStringLiteral(" could not be opened! ")))
        << run.err.toStdString();
}

// A full disk under the program's folder: a small file system filled up, in
// a mount namespace of the test's own (unshare needs no privileges where user
// namespaces are allowed). The log's start lines find no room; start-up says
// so once, and the initialisation goes on and brings the link up.
TEST(UnattendedRun, AFullDiskStopsNeitherStartUpNorTheInitialisation) {
    if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")}) != 0)
        GTEST_SKIP() << "no user and mount namespaces here to make a small file system in";
    TProgramFolder source;
    QTemporaryDir mount;
    ASSERT_TRUE(mount.isValid());
    const QString fs = mount.filePath(QStringLiteral("fs"));
    ASSERT_TRUE(QDir().mkpath(fs));
    const auto sim = StartSimulator();
    // The program itself is bound in, not copied: the small file system holds
    // only its data files and the filler.
    const QString script = QStringLiteral(
        "set -e; fs=$1; src=$2; port=$3\n"
        "mount -t tmpfs -o size=1m tmpfs \"$fs\"\n"
        "mkdir \"$fs/data\"; cp \"$src\"/dtc-gb.dat \"$fs\"/; cp \"$src\"/data/*.dbf \"$fs\"/data/\n"
        ": > \"$fs/torqlyn\"; mount --bind \"$src/torqlyn\" \"$fs/torqlyn\"\n"
        "dd if=/dev/zero of=\"$fs/filler\" bs=1k 2>/dev/null || true\n"
        "set +e; \"$fs/torqlyn\" --exit-after-init --port \"$port\"; code=$?\n"
        "echo \"log bytes: $(wc -c < \"$fs/LogFile.txt\")\"; exit $code\n");
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), source.path(QStringLiteral("config")));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("unshare"),
                  {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                   QStringLiteral("sh"), fs, source.path(QString()), PortOf(*sim)});
    ASSERT_TRUE(process.waitForStarted());
    const bool finished = process.waitForFinished(60000);
    EXPECT_TRUE(finished) << "the unattended run is still waiting";
    if (!finished) {
        process.kill();
        process.waitForFinished();
    }
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(out.contains(QStringLiteral("torqlyn: first initialisation finished: ok\n")))
        << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("torqlyn: start-up steps failed: 1\n"))) << out.toStdString();
    EXPECT_EQ(process.exitCode(), 1) << "a log that is not written is a start-up step that failed";
    EXPECT_TRUE(err.contains(QStringLiteral("[OBD-II Torqlyn] I/O error writing ") + fs +
                             QStringLiteral("/LogFile.txt: No space left on device")))
        << err.toStdString();
    EXPECT_EQ(err.count(QStringLiteral("LogFile.txt")), 1) << "told once\n" << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("the initialisation failed at"))) << err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("log bytes: 0\n"))) << "no part of a line stays\n"
                                                                << out.toStdString();
}

// --baud takes only the speeds a serial port offers, and says which; a --port
// name in a box is cut to what a line can hold.
TEST(UnattendedRun, BaudOutsideThePortsSpeedsAndAnOverlongPortAreToldShortly) {
    TProgramFolder folder;
    for (const char* baud : {"7", "2147483647"}) {
        const TRun run = folder.run({QStringLiteral("--baud"), QString::fromLatin1(baud)});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(QStringLiteral("torqlyn: --baud ") + QString::fromLatin1(baud) +
                                     QStringLiteral(" is not a speed a serial port offers; give one of ")))
            << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral(", 9600, 19200, 38400, "))) << run.err.toStdString();
    }
    const QString port = folder.path(QString(100000, QLatin1Char('x')));
    const TRun run = folder.run({QStringLiteral("--port"), port});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("[Fehler] ") + port.left(80) +
                                 QStringLiteral("... could not be opened!")))
        << run.err.left(2000).toStdString();
    EXPECT_LT(run.err.size(), 2000);
}

// The window's initialisation on the simulator's default car (an ELM323 on
// the K-line) sends the requests it always sent, in their order, and logs
// every one; no protocol command goes to a chip that has none.
TEST(UnattendedRun, AnElm323GetsTodaysRequestsInTheirOrder) {
    TProgramFolder folder;
    const auto sim = StartSimulator();
    const TRun run = folder.run({QStringLiteral("--port"), PortOf(*sim)});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    QFile log(folder.path(QStringLiteral("LogFile.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    QStringList sent;
    int received = 0;
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QString text = QString::fromLatin1(line).trimmed();
        if (const qsizetype at = text.indexOf(QLatin1String(" - S: ")); at >= 0)
            sent << text.mid(at + 6);
        else if (text.contains(QLatin1String(" - R: ")))
            ++received;
    }
    const QStringList expected{"ATZ",    "ATE0",   "ATL0",   "ATI",    "0100",   "0100",   "0101",
                               "011C",   "020000", "020200", "020300", "020400", "020500", "020600",
                               "020700", "020800", "020900", "020B00", "020C00", "020D00", "020E00",
                               "020F00", "021000", "021100", "03",     "0600",   "07",     "0800",
                               "0900",   "0901",   "0902",   "0904",   "0906"};
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(received, expected.size()) << "each request has its reply line";
}

namespace {

// The requests a simulator received, in their order.
struct TRequestTrace {
    std::mutex lock;
    QStringList requests;

    void Add(std::string_view line) {
        if (line.substr(0, 2) != "> ")
            return;
        std::lock_guard guard(lock);
        requests << QString::fromLatin1(line.substr(2).data(), static_cast<qsizetype>(line.size() - 2))
                        .section(QLatin1Char(' '), 0, 0);
    }
    QStringList Take() {
        std::lock_guard guard(lock);
        return std::exchange(requests, {});
    }
};

}  // namespace

// Both programs bring the link up with the same requests in the same order:
// the companion's "status" (the set-up, the ECU check, the monitor status) is
// where the window's initialisation begins, and where no ECU answers both
// stop at the same request.
TEST(UnattendedRun, TheCompanionBringsTheLinkUpWithTheWindowsRequests) {
    struct Case {
        const char* name;
        const char* chip;
        const char* scenario;
        int windowExit;
        int cliExit;
    };
    const Case cases[] = {
        {"ELM323 on the K-line", "elm323", "", 0, 0},
        {"ELM327 on CAN", "elm327", "", 0, 0},
        {"ignition off", "elm323", "[drive]\nignition = off\n", 1, 4},
        {"ELM327, ignition off", "elm327", "[drive]\nignition = off\n", 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRequestTrace trace;
        elmsim::Options options;
        options.fast = true;
        options.chip = c.chip;
        options.scenarioText = c.scenario;
        options.trace = [&trace](std::string_view line) { trace.Add(line); };
        elmsim::Simulator sim(std::move(options));
        std::string error;
        ASSERT_TRUE(sim.start(&error)) << error;

        TProgramFolder folder;
        const TRun window = folder.run({QStringLiteral("--port"), PortOf(sim)});
        EXPECT_EQ(window.exitCode, c.windowExit) << window.out.toStdString() << window.err.toStdString();
        const QStringList windowRequests = trace.Take();

        QProcess cli;
        cli.start(QStringLiteral(TORQLYN_CLI_PATH),
                  {QStringLiteral("--port"), PortOf(sim), QStringLiteral("status")});
        ASSERT_TRUE(cli.waitForFinished(60000));
        EXPECT_EQ(cli.exitCode(), c.cliExit) << cli.readAllStandardError().toStdString();
        const QStringList cliRequests = trace.Take();

        ASSERT_GE(cliRequests.size(), 5);
        EXPECT_EQ(cliRequests.mid(0, 4), QStringList({"ATZ", "ATE0", "ATL0", "ATI"}));
        if (c.cliExit == 0)
            EXPECT_EQ(windowRequests.mid(0, cliRequests.size()), cliRequests);
        else
            EXPECT_EQ(windowRequests, cliRequests);
    }
}

namespace {

// The log file's lines without their time stamps.
QStringList LoggedLines(const TProgramFolder& folder) {
    QFile log(folder.path(QStringLiteral("LogFile.txt")));
    EXPECT_TRUE(log.open(QIODevice::ReadOnly));
    QStringList lines;
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QString text = QString::fromLatin1(line).trimmed();
        if (const qsizetype at = text.indexOf(QLatin1String(" - ")); at >= 0)
            lines << text.mid(at);
    }
    return lines;
}

}  // namespace

// The window's initialisation captured on an ELM327 and run again on the
// capture's replay logs the same lines, request by request and reply by reply;
// so does a replay of the live run's activity log, which knows no timing.
TEST(UnattendedRun, TheInitialisationOnAReplayLogsWhatItLoggedLive) {
    QTemporaryDir dir;
    const QString capture = dir.filePath(QStringLiteral("window.txt"));
    elmsim::Options options;
    options.chip = "elm327";
    auto sim = std::make_unique<elmsim::Simulator>(std::move(options));
    ASSERT_TRUE(sim->start());
    TProgramFolder live;
    const TRun liveRun =
        live.run({QStringLiteral("--port"), PortOf(*sim), QStringLiteral("--capture"), capture});
    ASSERT_EQ(liveRun.exitCode, 0) << liveRun.out.toStdString() << liveRun.err.toStdString();
    sim.reset();
    TProgramFolder replayed;
    const TRun replayRun = replayed.run({QStringLiteral("--replay"), capture});
    EXPECT_EQ(replayRun.exitCode, 0) << replayRun.out.toStdString() << replayRun.err.toStdString();
    EXPECT_EQ(replayRun.out, liveRun.out);
    const QStringList lines = LoggedLines(live);
    EXPECT_GT(lines.filter(QStringLiteral(" - S: ")).size(), 20);
    EXPECT_EQ(LoggedLines(replayed), lines);

    TProgramFolder fromLog;
    const TRun logRun = fromLog.run({QStringLiteral("--replay"), live.path(QStringLiteral("LogFile.txt"))});
    EXPECT_EQ(logRun.exitCode, 0) << logRun.out.toStdString() << logRun.err.toStdString();
    EXPECT_TRUE(logRun.err.contains(QLatin1String("timing and chunking are not known")))
        << logRun.err.toStdString();
    EXPECT_EQ(LoggedLines(fromLog), lines);
}

// A capture file that cannot be created is told once, in a box, and the run
// goes on and succeeds without it.
TEST(UnattendedRun, ACaptureThatCannotBeCreatedIsToldOnceAndTheRunGoesOn) {
    TProgramFolder folder;
    const auto sim = StartSimulator();
    const QString capture = folder.path(QStringLiteral("no/such/folder/capture.txt"));
    const TRun run =
        folder.run({QStringLiteral("--port"), PortOf(*sim), QStringLiteral("--capture"), capture});
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_EQ(run.err.count(QStringLiteral("[Warnung] The capture file ")), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String("could not be created"))) << run.err.toStdString();
}

// A Wi-Fi adapter at socket://HOST:PORT: the window's initialisation over the
// network ends as over the serial port.
TEST(UnattendedRun, AWifiAdapterIsInitialisedLikeASerialOne) {
    const auto sim = StartSimulator();
    elmsim::TcpBridge bridge(sim->slavePath(), 9600);
    std::string error;
    ASSERT_TRUE(bridge.start("127.0.0.1", 0, &error)) << error;
    TProgramFolder folder;
    const QString address = QStringLiteral("socket://127.0.0.1:%1").arg(bridge.port());
    const TRun run = folder.run({QStringLiteral("--port"), address});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("failed"))) << run.err.toStdString();
}

// Ctrl+C (or SIGTERM) while the window looks for a silent chip: the waits end
// at once, no box holds the close up, and the program ends.
TEST(UnattendedRun, CtrlCDuringTheStartUpEndsTheWindowAtOnce) {
    elmsim::Options options;
    options.fast = true;
    elmsim::FaultRule silent;
    silent.kind = elmsim::FaultKind::Silence;
    options.faults.push_back(silent);
    elmsim::Simulator sim(std::move(options));
    std::string error;
    ASSERT_TRUE(sim.start(&error)) << error;
    TProgramFolder folder;
    QProcess process;
    folder.start(process, {QStringLiteral("--port"), PortOf(sim)});
    ASSERT_TRUE(process.waitForStarted());
    // The reset has gone out: the window is in its wait for the answer.
    for (QDeadlineTimer deadline(60000); sim.requestCount() == 0 && !deadline.hasExpired();)
        process.waitForFinished(20);
    ASSERT_GT(sim.requestCount(), 0U) << process.readAllStandardError().toStdString();
    ASSERT_EQ(process.state(), QProcess::Running);
    const auto atInterrupt = sim.requestCount();
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    const bool ended = process.waitForFinished(60000);
    EXPECT_TRUE(ended) << "the start-up goes on after Ctrl+C";
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    // Had the wait gone on, the next speed's reset would have gone out before
    // the end: the start-up ended at the interrupt, not after it.
    EXPECT_EQ(sim.requestCount(), atInterrupt) << "the start-up went on after Ctrl+C";
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_NE(process.exitCode(), 0) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("[OBD-II Torqlyn]"))) << "no box: " << err.toStdString();
}
