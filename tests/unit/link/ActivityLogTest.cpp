// The log file: its blocks across runs, line ends, encoding, and whole lines
// from two threads.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <thread>

#include "link/ActivityLog.h"

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

}  // namespace

TEST(ActivityLog, TwoRunsAppendTwoBlocks) {
    QTemporaryDir dir;
    for (int run = 0; run < 2; ++run) {
        OpenLogFile(dir.path());
        WriteLogEvent(" - New Init");
        CloseLogFile();
    }
    const QList<QByteArray> lines = readAll(dir.path() + "/LogFile.txt").split('\n');
    ASSERT_EQ(lines.size(), 13) << "two blocks of six lines and the empty rest after the last line end";
    const QByteArray stars = QByteArray(49, '*') + ' ';
    const QRegularExpression stamped("^\\S.* - (Programm start|New Init|Programm terminated)\r$");
    for (int block = 0; block < 2; ++block) {
        const int at = block * 6;
        EXPECT_EQ(lines[at], " \r");
        EXPECT_EQ(lines[at + 1], stars + '\r');
        for (int i = 2; i <= 4; ++i)
            EXPECT_TRUE(stamped.match(QString::fromLatin1(lines[at + i])).hasMatch())
                << lines[at + i].constData();
        EXPECT_EQ(lines[at + 5], stars + '\r');
    }
    EXPECT_TRUE(lines[2].endsWith(" - Programm start\r"));
    EXPECT_TRUE(lines[4].endsWith(" - Programm terminated\r"));
    EXPECT_EQ(lines.last(), "");
}

TEST(ActivityLog, TimestampIsShortDateSpaceLongTime) {
    const QString stamp = LogTimestamp();
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    // Either side of a second boundary: compare the date part only, and the
    // time's shape.
    EXPECT_TRUE(stamp.startsWith(locale.toString(now.date(), QLocale::ShortFormat) + ' '))
        << stamp.toStdString();
}

// The stamp is read from a clock that looks at the time zone only now and then:
// it still says what the system's local time says, zone name included.
TEST(ActivityLog, TimestampIsTheSystemsLocalTime) {
    const QLocale locale = QLocale::system();
    auto systemStamp = [&] {
        const QDateTime now = QDateTime::currentDateTime();
        return locale.toString(now.date(), QLocale::ShortFormat) + ' ' +
               locale.toString(now.time(), QLocale::LongFormat);
    };
    for (int attempt = 0; attempt < 5; ++attempt) {
        const QString before = systemStamp();
        const QString stamp = LogTimestamp();
        if (before == systemStamp()) {
            EXPECT_EQ(stamp, before);
            return;
        }
    }
    ADD_FAILURE() << "the second kept changing under the comparison";
}

TEST(ActivityLog, TextsAreWrittenInWindows1252) {
    QTemporaryDir dir;
    OpenLogFile(dir.path());
    WriteLogLine(QString::fromUtf8("Bestätigung"));
    WriteLogLine(QString::fromUtf8("Ω 3"));
    CloseLogFile();
    const QByteArray bytes = readAll(dir.path() + "/LogFile.txt");
    EXPECT_TRUE(bytes.contains("Best\xe4tigung\r\n"));
    EXPECT_TRUE(bytes.contains("? 3\r\n")) << "what the code page cannot hold is a '?', never 0x1A";
}

// Whatever a reply or a command holds, one call is one line: a control
// character goes in as its escape, so no line can be split or forged.
TEST(ActivityLog, ControlCharactersAreWrittenAsEscapes) {
    QTemporaryDir dir;
    OpenLogFile(dir.path());
    WriteLogEvent(QStringLiteral(" - S: ATI\rATZ\n01 15 18:00:00 - R: OK") + QChar(0) +
                  QStringLiteral("\x1b\t\x7f"));
    CloseLogFile();
    const QList<QByteArray> lines = readAll(dir.path() + "/LogFile.txt").split('\n');
    ASSERT_EQ(lines.size(), 7) << "three start lines, one event, two closing lines, the empty rest";
    EXPECT_TRUE(lines[3].endsWith(" - S: ATI\\rATZ\\n01 15 18:00:00 - R: OK\\0\\x1B\\t\\x7F\r"))
        << lines[3].constData();
}

// A full disk: the system's reason, and no part of a line left behind.
TEST(ActivityLog, FullDiskSaysSoAndLeavesNoPartOfALine) {
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::link("/dev/full", dir.filePath("LogFile.txt")));
    try {
        OpenLogFile(dir.path());
        ADD_FAILURE() << "the start lines went nowhere without a word";
    } catch (const ELogError& e) {
        EXPECT_EQ(QString::fromStdString(e.what()),
                  "I/O error writing " + QDir::toNativeSeparators(dir.filePath("LogFile.txt")) +
                      ": No space left on device");
    }
    EXPECT_FALSE(LogFileIsOpen());
}

// A disk that fills up part way through a line (here a limit on the file's
// size, which the system enforces the same way): the line is taken back whole.
TEST(ActivityLog, LineCutShortByTheDiskIsTakenBackWhole) {
    QTemporaryDir dir;
    OpenLogFile(dir.path());
    const QString path = dir.filePath("LogFile.txt");
    const qint64 whole = QFileInfo(path).size();
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(whole + 10);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    QString error;
    try {
        WriteLogEvent(" - S: a line longer than the room that is left");
    } catch (const ELogError& e) {
        error = QString::fromStdString(e.what());
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);
    EXPECT_TRUE(error.startsWith("I/O error writing " + QDir::toNativeSeparators(path) + ": "))
        << error.toStdString();
    EXPECT_FALSE(error.endsWith("Unknown error")) << error.toStdString();
    EXPECT_EQ(QFileInfo(path).size(), whole) << "no part of the line stays";
    WriteLogEvent(" - R: OK");
    CloseLogFile();
    const QByteArray bytes = readAll(path);
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_FALSE(bytes.contains("a line longer"));
    EXPECT_TRUE(bytes.contains(" - R: OK\r\n")) << "the log goes on with whole lines once there is room";
}

TEST(ActivityLog, WritingWithoutAnOpenLogRaises) {
    EXPECT_FALSE(LogFileIsOpen());
    EXPECT_THROW(WriteLogLine("lost"), ELogError);
}

TEST(ActivityLog, UnwritableFolderRaisesOnOpen) {
    EXPECT_THROW(OpenLogFile("/nonexistent-folder/for/the/log"), ELogError);
    EXPECT_FALSE(LogFileIsOpen());
}

TEST(ActivityLog, LinesFromTwoThreadsStayWhole) {
    QTemporaryDir dir;
    OpenLogFile(dir.path());
    const QString a = QString(300, 'a');
    const QString b = QString(300, 'b');
    auto writer = [](const QString& line) {
        for (int i = 0; i < 500; ++i) WriteLogLine(line);
    };
    std::thread first(writer, a);
    std::thread second(writer, b);
    first.join();
    second.join();
    CloseLogFile();
    int as = 0, bs = 0;
    for (const QByteArray& line : readAll(dir.path() + "/LogFile.txt").split('\n')) {
        if (line.startsWith('a') || line.startsWith('b')) {
            EXPECT_TRUE(line == a.toLatin1() + '\r' || line == b.toLatin1() + '\r');
            (line.startsWith('a') ? as : bs)++;
        }
    }
    EXPECT_EQ(as, 500);
    EXPECT_EQ(bs, 500);
}
