// torqlyn-cli given what a hostile or unlucky user gives it: commands that hold
// line breaks and a disk with no room for its log. Each run uses a copy of the
// companion in a folder of its own, so its log is that run's alone.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "support/LogFile.h"
#include "support/ProgramRun.h"
#include "support/QtPrinters.h"

namespace {

class CliInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        program = dir.filePath(QStringLiteral("torqlyn-cli"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TORQLYN_CLI_PATH), program));
    }

    TRun run(const QStringList& args) const { return RunProgram(program, args); }

    QTemporaryDir dir;
    QString program;
};

}  // namespace

// `send "$(printf 'ATI\rATZ')"` would reset the chip behind a harmless ATI:
// refused before anything goes out, the commands before it included.
TEST_F(CliInputTest, ACommandWithAControlCharacterIsRefusedAndNothingIsSent) {
    const struct {
        QString command;
        QString shown;
    } cases[] = {
        {QStringLiteral("ATI\rATZ"), QStringLiteral("\"ATI\\rATZ\" holds the control character \\r")},
        {QStringLiteral("0100\n"), QStringLiteral("\"0100\\n\" holds the control character \\n")},
        {QStringLiteral("AT\x1b"
                        "Z"),
         QStringLiteral("\"AT\\x1BZ\" holds the control character \\x1B")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        const TRun r =
            run({QStringLiteral("--demo"), QStringLiteral("send"), QStringLiteral("ATI"), c.command});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, QString()) << "not even the ATI before it went out";
        EXPECT_EQ(r.err,
                  QStringLiteral("torqlyn-cli: The command ") + c.shown +
                      QStringLiteral(": a command is one line of text without control characters, nothing "
                                     "was sent\n"));
    }
    EXPECT_TRUE(ReadLogEvents(dir.path()).filter(QStringLiteral(" - S: ")).isEmpty());
}

// A device in place of the log is not written: named, exit status 1, no
// reply shown as if all had gone well.
TEST_F(CliInputTest, ALinkToADeviceInPlaceOfTheLogIsNamedAndEndsWithStatusOne) {
    const QString log = dir.filePath(QStringLiteral("LogFile.txt"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), log));
    const TRun r = run({QStringLiteral("--demo"), QStringLiteral("send"), QStringLiteral("ATI")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, QString());
    EXPECT_EQ(r.err, QStringLiteral("torqlyn-cli: I/O error: cannot open ") + QDir::toNativeSeparators(log) +
                         QStringLiteral(": LogFile.txt is a link to /dev/full, a device\n"));
    EXPECT_TRUE(QFileInfo(log).isSymLink());
}

// A disk with no room left: a small file system filled up, in a mount
// namespace of the test's own (unshare needs no privileges where user
// namespaces are allowed). The system's reason, exit status 1, no reply shown
// as if all had gone well, and no part of a line in the log.
TEST_F(CliInputTest, AFullDiskForTheLogSaysSoAndEndsWithStatusOne) {
    if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")}) != 0)
        GTEST_SKIP() << "no user and mount namespaces here to make a small file system in";
    const QString fs = dir.filePath(QStringLiteral("fs"));
    ASSERT_TRUE(QDir().mkpath(fs));
    const QString script = QStringLiteral(
        "set -e; fs=$1; program=$2\n"
        "mount -t tmpfs -o size=64k tmpfs \"$fs\"\n"
        ": > \"$fs/torqlyn-cli\"; mount --bind \"$program\" \"$fs/torqlyn-cli\"\n"
        "dd if=/dev/zero of=\"$fs/filler\" bs=1k 2>/dev/null || true\n"
        "set +e; \"$fs/torqlyn-cli\" --demo send ATI; code=$?\n"
        "echo \"log bytes: $(wc -c < \"$fs/LogFile.txt\")\" >&2; exit $code\n");
    const TRun r = RunProgram(QStringLiteral("unshare"),
                              {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                               QStringLiteral("sh"), fs, program});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, QString());
    EXPECT_EQ(r.err, QStringLiteral("torqlyn-cli: I/O error writing ") + fs +
                         QStringLiteral("/LogFile.txt: No space left on device\nlog bytes: 0\n"));
}

// --baud takes only the speeds a serial port offers, and says which; a
// --port name is repeated no longer than a line can hold.
TEST_F(CliInputTest, BaudOutsideThePortsSpeedsAndAnOverlongPortAreToldShortly) {
    for (const char* baud : {"7", "2147483647", "0", "-9600", "fast", "9600x"}) {
        SCOPED_TRACE(baud);
        const TRun r = run({QStringLiteral("--demo"), QStringLiteral("--baud"), QString::fromLatin1(baud),
                            QStringLiteral("send"), QStringLiteral("ATI")});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, QString());
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("torqlyn-cli: --baud ") + QString::fromLatin1(baud) +
                                     QStringLiteral(" is not a speed a serial port offers; give one of ")))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral(", 9600, 19200, 38400, 57600, 115200, ")))
            << r.err.toStdString();
    }
    const TRun fine = run({QStringLiteral("--demo"), QStringLiteral("--baud"), QStringLiteral("38400"),
                           QStringLiteral("send"), QStringLiteral("ATI")});
    EXPECT_EQ(fine.exitCode, 0) << fine.err.toStdString();

    const QString port = dir.filePath(QString(100000, QLatin1Char('x')));
    const TRun r = run({QStringLiteral("--port"), port, QStringLiteral("send"), QStringLiteral("ATI")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("torqlyn-cli: port ") + port.left(80) +
                                 QStringLiteral("... could not be opened: ")))
        << r.err.left(300).toStdString();
    EXPECT_LT(r.err.size(), 300);
}

// A description file cut short: said by name, and the codes come without
// descriptions rather than with whatever the rest of the file held.
TEST_F(CliInputTest, ADamagedDescriptionFileIsNamedAndTheCodesComeWithout) {
    const QString file = dir.filePath(QStringLiteral("dtc-gb.dat"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("P0125 Insufficient coolant temperature for closed loop fuel control\r\nP0133 O2 Sens");
    }
    const TRun r = run({QStringLiteral("--demo"), QStringLiteral("dtc")});
    // The codes were read: a description file that cannot be used is no failure of the reading.
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Trouble code descriptions are not available: The trouble code "
                                              "description file \"") +
                               QDir::toNativeSeparators(file) +
                               QStringLiteral("\" is damaged (its last line is cut short)")))
        << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("  P0125")) &&
                !r.out.contains(QStringLiteral("Insufficient coolant temperature")))
        << r.out.toStdString();
}
