// The companion on the ports a Linux user has: a Wi-Fi adapter at
// socket://HOST:PORT (the simulator listening on TCP), a pty the user may not
// open, a port another program holds, paths that are no serial port, and
// Ctrl+C while the interface is looked for.
#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <memory>

#include "sim/Simulator.h"
#include "sim/TcpBridge.h"
#include "support/ProgramRun.h"
#include "support/QtPrinters.h"

namespace {

// How long a run may take before it counts as hanging.
constexpr int kRunMs = 60000;

// The simulator, and on request the simulator as a Wi-Fi adapter.
class LinuxPortsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        program = dir.filePath(QStringLiteral("torqlyn-cli"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TORQLYN_CLI_PATH), program));
    }

    void startSim(elmsim::Options options = {}) {
        options.fast = true;
        sim = std::make_unique<elmsim::Simulator>(std::move(options));
        std::string error;
        ASSERT_TRUE(sim->start(&error)) << error;
    }

    QString listen() {
        bridge = std::make_unique<elmsim::TcpBridge>(sim->slavePath(), 9600);
        std::string error;
        EXPECT_TRUE(bridge->start("127.0.0.1", 0, &error)) << error;
        return QStringLiteral("socket://127.0.0.1:%1").arg(bridge->port());
    }

    QString pty() const { return QString::fromStdString(sim->slavePath()); }

    TRun run(const QStringList& args) const { return RunProgram(program, args, dir.path()); }

    QTemporaryDir dir;
    QString program;
    std::unique_ptr<elmsim::Simulator> sim;
    std::unique_ptr<elmsim::TcpBridge> bridge;
};

// A port number no one listens on: one the system gave and took back.
quint16 closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

}  // namespace

TEST_F(LinuxPortsTest, AWifiAdapterAtASocketAddressAnswersLikeASerialOne) {
    startSim();
    const QString address = listen();
    struct Case {
        QStringList args;
        QStringList out;  // what standard output holds
    };
    const Case cases[] = {
        {{QStringLiteral("status")}, {QStringLiteral("MIL: On"), QStringLiteral("OBD type: ")}},
        {{QStringLiteral("dtc")}, {QStringLiteral("Stored trouble codes ("), QStringLiteral("P0420")}},
        {{QStringLiteral("watch"), QStringLiteral("0C"), QStringLiteral("0D"), QStringLiteral("--count"),
          QStringLiteral("3")},
         {QStringLiteral("Engine RPM: "), QStringLiteral("Vehicle Speed: ")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const TRun r = run(QStringList{QStringLiteral("--port"), address} + c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        for (const QString& text : c.out) {
            EXPECT_TRUE(r.out.contains(text)) << r.out.toStdString();
        }
        if (c.args.first() == QLatin1String("watch")) {
            EXPECT_EQ(r.out.count(QStringLiteral("Engine RPM: ")), 3) << r.out.toStdString();
        }
    }
    // The same capture as over a serial port: the requests and the replies.
    const QString capture = dir.filePath(QStringLiteral("wifi.capture"));
    const TRun r = run({QStringLiteral("--port"), address, QStringLiteral("--capture"), capture,
                        QStringLiteral("send"), QStringLiteral("ATI")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("ELM"))) << r.out.toStdString();
    QFile file(capture);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString recorded = QString::fromLatin1(file.readAll());
    EXPECT_TRUE(recorded.contains(address)) << recorded.toStdString();
    EXPECT_TRUE(recorded.contains(QStringLiteral("ATI"))) << recorded.toStdString();
}

// Each bad port gives one line that names it and what is wrong, and an exit
// status: 2 for what can be no port at all, 1 for a port that failed.
TEST_F(LinuxPortsTest, BadPortsGiveOneClearLineAndAnExitStatus) {
    const QString file = dir.filePath(QStringLiteral("notes.txt"));
    QFile(file).open(QIODevice::WriteOnly);
    const QString refused = QStringLiteral("socket://127.0.0.1:%1").arg(closedPort());
    struct Case {
        QString port;
        int exitCode;
        QString err;
    };
    const Case cases[] = {
        {QStringLiteral("socket://192.168.0.10"), 2,
         QStringLiteral(
             "torqlyn-cli: --port socket://192.168.0.10: the address socket://192.168.0.10 is not one "
             "the program can use (no port after the host): write it socket://HOST:PORT, for example "
             "socket://192.168.0.10:35000\n")},
        {QStringLiteral("socket://host:99999"), 2,
         QStringLiteral(
             "torqlyn-cli: --port socket://host:99999: the address socket://host:99999 is not one the "
             "program can use (the port is not a number from 1 to 65535): write it "
             "socket://HOST:PORT, for example socket://192.168.0.10:35000\n")},
        {refused, 1,
         QStringLiteral(
             "torqlyn-cli: port %1 could not be opened: the adapter at %1 does not answer (Connection "
             "refused): check that this computer is on the adapter's Wi-Fi and that the address is "
             "right, then run the command again\n")
             .arg(refused)},
        {dir.path(), 2,
         QStringLiteral("torqlyn-cli: --port %1: %1 is a folder, not a serial port\n").arg(dir.path())},
        {file, 2, QStringLiteral("torqlyn-cli: --port %1: %1 is a file, not a serial port\n").arg(file)},
        {QStringLiteral("/dev/null"), 2,
         QStringLiteral("torqlyn-cli: --port /dev/null: /dev/null is not a serial port\n")},
        {dir.filePath(QStringLiteral("ttyUSB0")), 1,
         QStringLiteral(
             "torqlyn-cli: port %1 could not be opened: there is no %1: plug the adapter in, or choose "
             "the port it is at\n")
             .arg(dir.filePath(QStringLiteral("ttyUSB0")))},
        {QString(), 2,
         QStringLiteral("torqlyn-cli: --port needs a port name (a device such as /dev/ttyUSB0, or "
                        "socket://HOST:PORT)\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port.toStdString());
        const TRun r = run({QStringLiteral("--port"), c.port, QStringLiteral("status")});
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, QString());
    }
}

// The adapter ends the connection in the middle of a watch (it went away
// after a few requests): the companion says so and ends with 1.
TEST_F(LinuxPortsTest, AnAdapterThatClosesTheConnectionMidReplyIsToldAndEndsTheRun) {
    elmsim::Options options;
    options.disappearAfter = 12;
    startSim(std::move(options));
    const QString address = listen();
    const TRun r = run({QStringLiteral("--port"), address, QStringLiteral("--timeout"),
                        QStringLiteral("2000"), QStringLiteral("watch"), QStringLiteral("0C")});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Engine RPM: "))) << "it polled first: " << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("torqlyn-cli: the adapter at ") + address +
                               QStringLiteral(" closed the connection: check its power and Wi-Fi, then "
                                              "run the command again\n")))
        << r.err.toStdString();
}

// A pty owned by root with mode 0660, opened by a user outside its group: the
// message names the group to join. Run as root, the opener is `nobody`.
TEST_F(LinuxPortsTest, APortTheUserMayNotOpenNamesTheGroupToJoin) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a pty root's needs root; this test runs as uid " << ::geteuid();
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        GTEST_SKIP() << "no setpriv to run the companion as an unprivileged user";
    startSim();
    const group* dialout = ::getgrnam("dialout");
    const gid_t gid = dialout != nullptr ? dialout->gr_gid : 5;
    const QString groupName = dialout != nullptr ? QStringLiteral("dialout") : QStringLiteral("tty");
    ASSERT_EQ(::chown(sim->slavePath().c_str(), 0, gid), 0);
    ASSERT_EQ(::chmod(sim->slavePath().c_str(), 0660), 0);
    // The unprivileged user's own home, for the files it writes.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                      QFileDevice::WriteOther | QFileDevice::ExeOther));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    const TRun r = RunProgram(
        setpriv,
        {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
         program, QStringLiteral("--port"), pty(), QStringLiteral("status")},
        dir.path(), env);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              QStringLiteral("torqlyn-cli: port %1 could not be opened: your user may not open %1: add "
                             "it to the group %2 and log in again\n")
                  .arg(pty(), groupName));
}

// A second companion on the port the first one is watching on: told which
// program holds it.
TEST_F(LinuxPortsTest, APortAnotherProgramHoldsNamesThatProgram) {
    startSim();
    QProcess first;
    first.setWorkingDirectory(dir.path());
    first.start(program, {QStringLiteral("--port"), pty(), QStringLiteral("watch"), QStringLiteral("0C"),
                          QStringLiteral("--interval"), QStringLiteral("200")});
    ASSERT_TRUE(first.waitForStarted());
    // Holding the port once it prints values.
    QByteArray seen;
    for (QDeadlineTimer deadline(kRunMs); !seen.contains("Engine RPM") && !deadline.hasExpired();) {
        if (first.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            seen += first.readAllStandardOutput();
    }
    ASSERT_TRUE(seen.contains("Engine RPM")) << first.readAllStandardError().toStdString();

    const TRun second = run({QStringLiteral("--port"), pty(), QStringLiteral("status")});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(
        second.err,
        QStringLiteral("torqlyn-cli: port %1 could not be opened: %1 is used by another program (process "
                       "%2, torqlyn-cli)\n")
            .arg(pty(), QString::number(first.processId())));

    ::kill(static_cast<pid_t>(first.processId()), SIGINT);
    EXPECT_TRUE(first.waitForFinished(kRunMs));
    EXPECT_EQ(first.exitCode(), 0) << "Ctrl+C ends a watch after its cycle, as a success";
}

// Ctrl+C while the chip is looked for (it is silent, so the reset waits and
// then each usual speed is tried): the companion ends at once, says why, and
// does not report success.
TEST_F(LinuxPortsTest, CtrlCDuringASpeedSearchEndsTheCompanionAtOnce) {
    elmsim::Options options;
    elmsim::FaultRule silent;
    silent.kind = elmsim::FaultKind::Silence;
    options.faults.push_back(silent);
    startSim(std::move(options));
    for (const bool wifi : {false, true}) {
        SCOPED_TRACE(wifi ? "socket://" : "pty");
        const QString port = wifi ? listen() : pty();
        const std::uint64_t before = sim->requestCount();
        QProcess cli;
        cli.setWorkingDirectory(dir.path());
        cli.start(program, {QStringLiteral("--port"), port, QStringLiteral("status")});
        ASSERT_TRUE(cli.waitForStarted());
        // The reset has gone out: the companion is in its wait for the answer.
        for (QDeadlineTimer deadline(kRunMs); sim->requestCount() == before && !deadline.hasExpired();)
            cli.waitForFinished(20);
        ASSERT_GT(sim->requestCount(), before);
        ASSERT_EQ(cli.state(), QProcess::Running);
        const std::uint64_t atInterrupt = sim->requestCount();
        ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
        const bool ended = cli.waitForFinished(kRunMs);
        EXPECT_TRUE(ended) << "still waiting for the interface after Ctrl+C";
        if (!ended) {
            cli.kill();
            cli.waitForFinished();
            continue;
        }
        // Had the wait gone on, the next speed's reset would have gone out
        // before the end: the search ended at the interrupt, not after it.
        EXPECT_EQ(sim->requestCount(), atInterrupt) << "the search went on after Ctrl+C";
        EXPECT_EQ(cli.exitCode(), 1);
        EXPECT_TRUE(QString::fromUtf8(cli.readAllStandardError())
                        .contains(QStringLiteral("interrupted: the interface was no longer waited for")));
        bridge.reset();
    }
}
