// The log file: its blocks across runs, line ends, encoding, and whole lines
// from two threads.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <memory>
#include <thread>

#include "link/ActivityLog.h"
#include "link/SettingsFile.h"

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

// One fixed form whatever the regional settings: a log appended to under
// two locales never mixes two forms.
TEST(ActivityLog, TimestampIsShortDateSpaceLongTimeInEveryLocale) {
    const QLocale before;
    for (const char* name : {"de_DE", "en_US", "fr_FR", "ja_JP"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        const QString stamp = LogTimestamp();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d$"))
                        .match(stamp)
                        .hasMatch())
            << name << ": " << stamp.toStdString();
    }
    QLocale::setDefault(before);
}

// The stamp is read from a clock that looks at the time zone only now and then:
// it still says what the system's local time says.
TEST(ActivityLog, TimestampIsTheSystemsLocalTime) {
    auto systemStamp = [] {
        return QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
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

// A limit on the file's size, which the system enforces as a full disk: set
// for the length of a scope.
class TFileSizeLimit {
  public:
    explicit TFileSizeLimit(qint64 bytes) {
        EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &saved_), 0);
        savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tight = saved_;
        tight.rlim_cur = static_cast<rlim_t>(bytes);
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    }
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedSignal_);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

  private:
    rlimit saved_{};
    void (*savedSignal_)(int) = nullptr;
};

// The messages the log gives when it loses lines.
struct TLogFailures {
    TLogFailures() {
        SetLogFailedNotifier([this](const QString& message) { messages << message; });
    }
    ~TLogFailures() { SetLogFailedNotifier({}); }
    QStringList messages;
};

// What stands in place of the log and is no file of the user's is not opened,
// and not written through: the message says what is there.
TEST(ActivityLog, WhatIsNoFileOfTheUsersIsNeitherOpenedNorReplaced) {
    QTemporaryDir dir;
    const QString path = dir.filePath("LogFile.txt");
    struct Case {
        const char* name;
        std::function<void()> make;
        QString says;
    };
    const Case cases[] = {
        {"a link to a device", [&] { ASSERT_TRUE(QFile::link("/dev/full", path)); },
         "LogFile.txt is a link to /dev/full, a device"},
        {"a directory", [&] { ASSERT_TRUE(QDir().mkdir(path)); }, "LogFile.txt is a directory"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
         "LogFile.txt is a FIFO (named pipe)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        TLogFailures failures;
        try {
            OpenLogFile(dir.path());
            ADD_FAILURE() << "opened";
        } catch (const ELogError& e) {
            EXPECT_EQ(QString::fromStdString(e.what()),
                      "I/O error: cannot open " + QDir::toNativeSeparators(path) + ": " + c.says);
        }
        EXPECT_FALSE(LogFileIsOpen());
        // The program goes on: a line is no error, and the failure was told once already.
        EXPECT_NO_THROW(WriteLogEvent(" - S: ATZ"));
        EXPECT_TRUE(failures.messages.isEmpty()) << failures.messages.join('\n').toStdString();
        CloseLogFile();
        EXPECT_FALSE(QFileInfo(path).isFile()) << "replaced by a regular file";
        QFile::remove(path);
        QDir().rmdir(path);
    }
}

// A disk full from the start: the open says so, the lines after it are no
// error, and once there is room the log starts with its start lines and says
// how many lines it lost.
TEST(ActivityLog, FullDiskAtTheStartGoesOnAndTheLogResumesWhenThereIsRoom) {
    QTemporaryDir dir;
    const QString path = dir.filePath("LogFile.txt");
    TLogFailures failures;
    {
        const TFileSizeLimit full(0);
        try {
            OpenLogFile(dir.path());
            ADD_FAILURE() << "the start lines went nowhere without a word";
        } catch (const ELogError& e) {
            EXPECT_TRUE(QString::fromStdString(e.what()).startsWith("I/O error writing " +
                                                                    QDir::toNativeSeparators(path) + ": "))
                << e.what();
        }
        EXPECT_NO_THROW(WriteLogEvent(" - S: ATZ"));
        EXPECT_NO_THROW(WriteLogEvent(" - R: ELM323 v2.0"));
        EXPECT_EQ(QFileInfo(path).size(), 0) << "no part of a line stays";
    }
    WriteLogEvent(" - S: ATE0");
    CloseLogFile();
    EXPECT_TRUE(failures.messages.isEmpty()) << "the open's error was the one message";
    const QList<QByteArray> lines = readAll(path).split('\n');
    ASSERT_EQ(lines.size(), 8) << readAll(path).constData();
    EXPECT_EQ(lines[0], " \r");
    EXPECT_TRUE(lines[2].endsWith(" - Programm start\r"));
    EXPECT_TRUE(lines[3].contains(" - 2 lines of the log could not be written (I/O error writing "))
        << lines[3].constData();
    EXPECT_TRUE(lines[4].endsWith(" - S: ATE0\r"));
    EXPECT_TRUE(lines[5].endsWith(" - Programm terminated\r"));
}

// A disk that fills up part way through a line (here a limit on the file's
// size, which the system enforces the same way): the line is taken back whole,
// the user is told once, and the log goes on once there is room.
TEST(ActivityLog, LineCutShortByTheDiskIsTakenBackWhole) {
    QTemporaryDir dir;
    OpenLogFile(dir.path());
    const QString path = dir.filePath("LogFile.txt");
    const qint64 whole = QFileInfo(path).size();
    TLogFailures failures;
    {
        const TFileSizeLimit full(whole + 10);
        WriteLogEvent(" - S: a line longer than the room that is left");
        WriteLogEvent(" - S: another line longer than the room that is left");
    }
    ASSERT_EQ(failures.messages.size(), 1) << failures.messages.join('\n').toStdString();
    const QString& told = failures.messages[0];
    EXPECT_TRUE(told.startsWith("The log file " + QDir::toNativeSeparators(path) +
                                " is not being written (I/O error writing " + QDir::toNativeSeparators(path) +
                                ": "))
        << told.toStdString();
    EXPECT_TRUE(told.endsWith("). The program goes on and tries again with each new line."))
        << told.toStdString();
    EXPECT_FALSE(told.contains("Unknown error")) << told.toStdString();
    EXPECT_EQ(QFileInfo(path).size(), whole) << "no part of the line stays";
    WriteLogEvent(" - R: OK");
    CloseLogFile();
    const QByteArray bytes = readAll(path);
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_FALSE(bytes.contains("a line longer"));
    EXPECT_TRUE(bytes.contains(" - 2 lines of the log could not be written (I/O error writing "));
    EXPECT_TRUE(bytes.contains(" - R: OK\r\n")) << "the log goes on with whole lines once there is room";
}

TEST(ActivityLog, WritingWithoutAnOpenLogRaises) {
    EXPECT_FALSE(LogFileIsOpen());
    EXPECT_THROW(WriteLogLine("lost"), ELogError);
}

TEST(ActivityLog, UnwritableFolderRaisesOnOpen) {
    EXPECT_THROW(OpenLogFile("/nonexistent-folder/for/the/log"), ELogError);
    EXPECT_FALSE(LogFileIsOpen());
    CloseLogFile();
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

namespace {

// Every line a log holds: the block's blank and asterisk lines and stamped lines.
const QRegularExpression kLogLine(
    "^( |\\*{49} |\\S.* - (Programm start|Programm terminated|S: [A-Z0-9]+ \\d+ x{200}|S: line \\d+))\r$");

QList<QByteArray> linesOf(const QString& path) {
    QList<QByteArray> lines = readAll(path).split('\n');
    EXPECT_EQ(lines.last(), "") << path.toStdString() << " ends in the middle of a line";
    lines.removeLast();
    return lines;
}

}  // namespace

// Past the bound the log moves aside, one generation, and a new one begins:
// no line is cut, the newest lines are in LogFile.txt, the ones before in
// LogFile.1.txt, and an older LogFile.1.txt is replaced.
TEST(ActivityLog, PastItsSizeBoundTheLogIsMovedAside) {
    QTemporaryDir dir;
    const auto unbound = qScopeGuard([] { SetLogSizeBound(-1); });
    const QString path = dir.filePath("LogFile.txt");
    const QString older = dir.filePath("LogFile.1.txt");
    {
        QFile stale(older);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("the generation before\r\n");
    }
    constexpr qint64 kBound = 2000;
    SetLogSizeBound(kBound);
    OpenLogFile(dir.path());
    for (int i = 0; i < 200; ++i) WriteLogEvent(QStringLiteral(" - S: line %1").arg(i));
    CloseLogFile();
    const QList<QByteArray> newest = linesOf(path);
    const QList<QByteArray> before = linesOf(older);
    for (const QList<QByteArray>* lines : {&newest, &before})
        for (const QByteArray& line : *lines)
            EXPECT_TRUE(kLogLine.match(QString::fromLatin1(line)).hasMatch()) << line.constData();
    // A line goes out whole after the check, so a file ends at most one line past the bound.
    EXPECT_LE(QFileInfo(path).size(), kBound + 100);
    EXPECT_LE(QFileInfo(older).size(), kBound + 100);
    EXPECT_FALSE(readAll(older).contains("the generation before"));
    EXPECT_TRUE(newest.last().startsWith(QByteArray(49, '*')));
    EXPECT_TRUE(newest[newest.size() - 3].endsWith(" - S: line 199\r"))
        << newest[newest.size() - 3].constData();
    // The lines run on from one file to the next without a gap.
    const QRegularExpression number(" - S: line (\\d+)\r$");
    const auto firstNumber = [&](const QList<QByteArray>& lines) {
        for (const QByteArray& line : lines)
            if (const auto m = number.match(QString::fromLatin1(line)); m.hasMatch())
                return m.captured(1).toInt();
        return -1;
    };
    const auto lastNumber = [&](const QList<QByteArray>& lines) {
        for (qsizetype i = lines.size() - 1; i >= 0; --i)
            if (const auto m = number.match(QString::fromLatin1(lines[i])); m.hasMatch())
                return m.captured(1).toInt();
        return -1;
    };
    EXPECT_EQ(lastNumber(before) + 1, firstNumber(newest));
}

// The window and the companion share the log: two programs append thousands
// of lines at once. No line is broken, none lost where there is no bound, and
// with a small bound the two never both move the file aside (which would
// throw away a whole generation and leave files past the bound).
TEST(ActivityLog, TwoProgramsWritingAtOnceKeepEveryLineWhole) {
    struct Case {
        qint64 bound;
        int lines;
    };
    for (const Case& c : {Case{0, 3000}, Case{64 * 1024, 3000}}) {
        SCOPED_TRACE(c.bound);
        QTemporaryDir dir;
        QList<std::shared_ptr<QProcess>> writers;
        for (const char* tag : {"A", "B"}) {
            auto writer = std::make_shared<QProcess>();
            writer->start(
                QStringLiteral(LOG_WRITER_PATH),
                {dir.path(), QString::fromLatin1(tag), QString::number(c.lines), QString::number(c.bound)});
            writers << writer;
        }
        for (const auto& writer : writers) {
            ASSERT_TRUE(writer->waitForFinished(120000));
            EXPECT_EQ(writer->exitCode(), 0) << writer->readAllStandardError().constData();
        }
        QList<QByteArray> all = linesOf(dir.filePath("LogFile.txt"));
        if (c.bound > 0) {
            ASSERT_TRUE(QFileInfo::exists(dir.filePath("LogFile.1.txt")));
            all += linesOf(dir.filePath("LogFile.1.txt"));
            // A file moved aside had passed the bound: had the second program moved the new,
            // small log aside too, the generation before would be lost and this one short.
            EXPECT_GE(QFileInfo(dir.filePath("LogFile.1.txt")).size(), c.bound);
            // Each program checks before each line; the other may add a line or so to the moved file.
            for (const char* name : {"LogFile.txt", "LogFile.1.txt"})
                EXPECT_LE(QFileInfo(dir.filePath(name)).size(), c.bound + 4 * 300) << name;
        }
        QHash<QByteArray, int> count;
        for (const QByteArray& line : all) {
            ASSERT_TRUE(kLogLine.match(QString::fromLatin1(line)).hasMatch()) << line.constData();
            if (const qsizetype at = line.indexOf(" - S: "); at >= 0)
                ++count[line.mid(at + 6, 1)];
        }
        if (c.bound == 0) {
            EXPECT_EQ(count.value("A"), c.lines);
            EXPECT_EQ(count.value("B"), c.lines);
        }
    }
}

// The bound comes from the settings file, which the log only reads: 1 MB moves
// a log of 1.25 MB aside; a value that is no number of megabytes gives the
// default of 10 MB, and 0 no bound.
TEST(ActivityLog, TheSettingsGiveTheSizeBound) {
    struct Case {
        const char* value;
        bool movedAside;
    };
    const QString settingsPath = UserSettingsFilePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsPath).path()));
    const auto removeSettings = qScopeGuard([&] { QFile::remove(settingsPath); });
    for (const Case& c : {Case{"1", true}, Case{"lots", false}, Case{"0", false}, Case{"-3", false}}) {
        SCOPED_TRACE(c.value);
        const QByteArray settings = QByteArray("[General]\nPort=ttyUSB0\nLogFileMaxMB=") + c.value + "\n";
        {
            QFile file(settingsPath);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(settings);
        }
        QTemporaryDir dir;
        OpenLogFile(dir.path());
        const QString line = QStringLiteral(" - S: line %1 ") + QString(230, 'x');
        for (int i = 0; i < 5000; ++i) WriteLogEvent(line.arg(i));
        CloseLogFile();
        EXPECT_EQ(QFileInfo::exists(dir.filePath("LogFile.1.txt")), c.movedAside);
        EXPECT_EQ(readAll(settingsPath), settings) << "the log's reading leaves the settings as they were";
    }
}
