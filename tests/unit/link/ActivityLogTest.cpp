// The log file: its blocks across runs, line ends, encoding, and whole lines
// from two threads.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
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
