#include "link/ActivityLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <thread>

#ifndef Q_OS_WIN
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "link/CommandText.h"
#include "link/LinkTexts.h"
#include "link/SettingsFile.h"
#include "text/FileKinds.h"
#include "text/Windows1252.h"

namespace {

constexpr const char* kNotOpen = "I/O error: the log file is not open";
const QString kCannotOpen = QStringLiteral("I/O error: cannot open %1: %2");

struct TLogFile {
    std::mutex lock;
    QFile file;
    std::function<QString(const QString&)> filter;
    // From OpenLogFile to CloseLogFile the log is wanted: a line that cannot
    // be written is counted and the next one tries again, instead of an
    // error that would stop whatever was being logged.
    bool wanted = false;
    int startLinesOut = 0;  // of the three; a retry goes on with the next
    qint64 missed = 0;      // lines lost since the last one written
    QString missedWhy;
    bool told = false;  // the user heard that the log is not being written
    std::function<void(const QString&)> notifier;
    // Past this size the file is moved aside to LogFile.1.txt; 0: no bound.
    // Given: set by SetLogSizeBound, not read from the settings.
    qint64 sizeBound = kLogSizeBoundDefault;
    bool boundGiven = false;
    // The move aside failed (a folder that takes no new names): not tried
    // again until the log is opened again, or every line would try.
    bool rotationFailed = false;
#ifndef Q_OS_WIN
    // The open file's identity, to tell it from another under its name.
    bool identityKnown = false;
    dev_t device = 0;
    ino_t inode = 0;
#endif
    // The lines of a batch (TLogLineBatch) not yet written, whole and
    // escaped, and the thread whose batch it is.
    QByteArray held;
    int heldLines = 0;
    int batchDepth = 0;
    std::thread::id batchThread;
};

TLogFile& logFile() {
    static TLogFile log;
    return log;
}

const QString kAsterisks = QString(49, QLatin1Char('*')) + QLatin1Char(' ');

// Whether file ends with part; read through a handle of its own, as the log
// is open for writing only.
bool tailIs(const QFile& file, const QByteArray& part) {
    const qint64 size = file.size();
    if (size < part.size())
        return false;
    QFile reader(file.fileName());
    return reader.open(QIODevice::ReadOnly) && reader.seek(size - part.size()) &&
           reader.read(part.size()) == part;
}

// A line as the file holds it. A control character written raw could end
// the line early and forge the next one: it goes in as its escape.
QByteArray encodedLine(const QString& line) {
    QByteArray bytes = Windows1252::encode(EscapeControls(line));
    bytes += "\r\n";
    return bytes;
}

// Caller holds the lock. Whole lines (one, or a batch's) go out in one
// unbuffered write() on a file opened for appending (O_APPEND), so a crash
// loses nothing once it returned and neither two threads nor two programs
// writing the same file mix their lines.
void writeBytesLocked(TLogFile& log, const QByteArray& bytes) {
    if (!log.file.isOpen())
        throw ELogError(kNotOpen);
    const qint64 written = log.file.write(bytes);
    if (written == bytes.size())
        return;
    // A write cut short by a full disk reports no error of its own; the rest
    // of the line, tried once more, goes out after all (room was made) or
    // gets the system's reason.
    qint64 out = std::max<qint64>(written, 0);
    if (written >= 0 && written < bytes.size()) {
        const qint64 rest = log.file.write(bytes.mid(written));
        if (rest == bytes.size() - written)
            return;
        out += std::max<qint64>(rest, 0);
    }
    const QString why = log.file.errorString();
    // Whole lines or none: the part of the line that got out is taken back.
    // Its start is found from the end only now, so a line that goes out whole
    // costs no look at the file's size. A device (a pipe, /dev/full) has no
    // size to go back to. Another program appends to the same file: only
    // what is still this line's part at the end is cut, never its line.
    if (!log.file.isSequential() && out > 0 && tailIs(log.file, bytes.left(out)))
        log.file.resize(log.file.size() - out);
    throw ELogError(QStringLiteral("I/O error writing %1: %2")
                        .arg(QDir::toNativeSeparators(log.file.fileName()), why)
                        .toStdString());
}

void writeLocked(TLogFile& log, const QString& line) {
    writeBytesLocked(log, encodedLine(line));
}

}  // namespace

// The way from the installed programs to their data folder; the build sets it
// from its install directories.
#ifndef TORQLYN_DATA_FROM_BIN
#define TORQLYN_DATA_FROM_BIN "../share/torqlyn"
#endif

namespace {

QString ExecutableFolder() {
    QString folder = QCoreApplication::applicationDirPath();
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    return folder;
}

// The data folder of an install, or empty beside a program that carries its
// files with it. Told by the folder alone, so that an install that lost a
// file still names the file where it belongs.
QString InstalledDataFolder(const QString& programFolder) {
    const QString data = QDir::cleanPath(programFolder + QStringLiteral("/" TORQLYN_DATA_FROM_BIN));
    return QFileInfo(data).isDir() ? data : QString();
}

}  // namespace

QString ProgramFolder() {
    const QString folder = ExecutableFolder();
    const QString installed = InstalledDataFolder(folder);
    return installed.isEmpty() ? folder : installed;
}

bool InstalledLayout() {
    return !InstalledDataFolder(ExecutableFolder()).isEmpty();
}

namespace {

constexpr qint64 kDayMs = 86400000;
constexpr qint64 kQuarterHourMs = 900000;
constexpr qint64 kJulianDayOfEpoch = 2440588;  // 1970-01-01

// The local clock as the log needs it. Asking the system for local time makes
// the C library look at the time zone file each time, twice for every
// exchange; the offset and the zone's name are read once and again only at the
// next quarter of an hour, the marks on which zones change their offset.
struct TLocalClock {
    std::mutex lock;
    qint64 validUntilMs = -1;
    qint64 offsetMs = 0;
};

TLocalClock& localClock() {
    static TLocalClock clock;
    return clock;
}

// Milliseconds since 1970 on the local clock.
qint64 localMs() {
    TLocalClock& clock = localClock();
    const qint64 utcMs = QDateTime::currentMSecsSinceEpoch();
    qint64 offsetMs = 0;
    {
        std::lock_guard guard(clock.lock);
        if (utcMs >= clock.validUntilMs || utcMs < clock.validUntilMs - kQuarterHourMs) {
            const QDateTime local = QDateTime::currentDateTime();
            clock.offsetMs = qint64(local.offsetFromUtc()) * 1000;
            clock.validUntilMs = (utcMs / kQuarterHourMs + 1) * kQuarterHourMs;
        }
        offsetMs = clock.offsetMs;
    }
    return utcMs + offsetMs;
}

qint64 dayOf(qint64 ms) {
    return ms >= 0 ? ms / kDayMs : (ms - kDayMs + 1) / kDayMs;
}

}  // namespace

QTime LocalTimeOfDay() {
    const qint64 ms = localMs();
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms - dayOf(ms) * kDayMs));
}

QString LogTimestamp() {
    // One form in every locale, so that a file appended to across runs under
    // other regional settings never mixes two: the day.month.year short date,
    // a space and the 24-hour long time.
    const qint64 ms = localMs();
    const qint64 second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    // The text changes once a second, and an exchange writes two or more
    // lines: each thread keeps the last second's text.
    thread_local qint64 shownSecond = -1;
    thread_local QString shown;
    if (second == shownSecond && !shown.isEmpty())
        return shown;
    const qint64 day = dayOf(ms);
    const QDate date = QDate::fromJulianDay(day + kJulianDayOfEpoch);
    const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms - day * kDayMs));
    shown = date.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(' ') +
            time.toString(QStringLiteral("HH:mm:ss"));
    shownSecond = second;
    return shown;
}

namespace {

QString logPathIn(const QString& folder) {
    return folder + QLatin1Char('/') + strLogFileName;
}

// Opens the file at log.file's name; raises ELogError with the reason. What
// stands there and is no file of the user's (a directory, a device, a FIFO, a
// link to elsewhere) is not opened at all.
void openLocked(TLogFile& log) {
    const QString path = log.file.fileName();
    if (const QString why = FileKinds::refusal(path); !why.isEmpty())
        throw ELogError(kCannotOpen.arg(QDir::toNativeSeparators(path), why).toStdString());
    if (!log.file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        throw ELogError(
            kCannotOpen.arg(QDir::toNativeSeparators(path), log.file.errorString()).toStdString());
#ifndef Q_OS_WIN
    struct stat own {};
    log.identityKnown = ::fstat(log.file.handle(), &own) == 0;
    log.device = own.st_dev;
    log.inode = own.st_ino;
#endif
}

constexpr int kStartLines = 3;

// "LogFile.1.txt" beside "LogFile.txt": the one older generation.
QString olderPathOf(const QString& path) {
    const QFileInfo info(path);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".1.") + info.suffix();
}

// Keeps the log to its size bound. The window and the companion may write the
// same file at once: the one that finds it past the bound moves it aside under
// an flock of the file, and only if the name still holds that file, so the
// other, finding a new file under the name, opens it instead of moving the
// new one aside too. A program whose file was moved aside by the other goes
// on in the new one from its next line. Caller holds the lock; the file is
// open.
void followOrRotateLocked(TLogFile& log) {
#ifndef Q_OS_WIN
    if (log.sizeBound <= 0 || !log.identityKnown)
        return;
    const int fd = log.file.handle();
    const QByteArray path = QFile::encodeName(log.file.fileName());
    struct stat named {};
    // One look at the name: while it holds the open file, its size is the
    // file's, the other program's lines included.
    const auto stillNamed = [&] {
        return ::stat(path.constData(), &named) == 0 && named.st_dev == log.device &&
               named.st_ino == log.inode;
    };
    if (stillNamed()) {
        if (named.st_size < log.sizeBound || log.rotationFailed)
            return;
        if (::flock(fd, LOCK_EX) != 0)
            return;
        // Looked at again under the lock: the other program may have moved it meanwhile.
        if (stillNamed()) {
            const QByteArray older = QFile::encodeName(olderPathOf(log.file.fileName()));
            if (::rename(path.constData(), older.constData()) != 0) {
                log.rotationFailed = true;
                ::flock(fd, LOCK_UN);
                return;
            }
        }
        ::flock(fd, LOCK_UN);
    }
    // The name holds another file now (or none): the lines go there.
    log.file.close();
    openLocked(log);
#else
    Q_UNUSED(log);
#endif
}

// The bound from the settings ("LogFileMaxMB", megabytes; 0: none), read each
// time the log is opened. Settings that cannot be read give the default: the
// log is not the place to tell of them, the settings' own reader does. The
// file is read here as the plain lines it holds, not through QSettings: Qt
// keeps one parsed copy of a settings file for the whole process, and a copy
// made here of a damaged file would be taken by the window's own reading for
// an empty one, which it fills with the defaults.
qint64 sizeBoundFromSettings() {
#ifndef Q_OS_WIN
    const QString path = UserSettingsFilePath();
    try {
        RequireOwnSettingsFile(path);
    } catch (const std::exception&) {
        return kLogSizeBoundDefault;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return kLogSizeBoundDefault;
    constexpr qint64 kMostRead = 1 << 20;
    bool general = true;
    for (const QByteArray& raw : file.read(kMostRead).split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            general = line == "[General]";
        } else if (general && line.startsWith("LogFileMaxMB=")) {
            bool ok = false;
            const qint64 mb = line.mid(13).trimmed().toLongLong(&ok);
            return ok && mb >= 0 && mb <= kLogSizeBoundMaxMB ? mb * 1024 * 1024 : kLogSizeBoundDefault;
        }
    }
#endif
    return kLogSizeBoundDefault;
}

void writeStartLinesLocked(TLogFile& log) {
    for (; log.startLinesOut < kStartLines; ++log.startLinesOut) {
        switch (log.startLinesOut) {
            case 0:
                writeLocked(log, QStringLiteral(" "));
                break;
            case 1:
                writeLocked(log, kAsterisks);
                break;
            default:
                writeLocked(log, LogTimestamp() + QStringLiteral(" - Programm start"));
                break;
        }
    }
}

void writeLostLineLocked(TLogFile& log) {
    if (log.missed == 0)
        return;
    const QString lost = log.missed == 1 ? QStringLiteral("1 line of the log")
                                         : QStringLiteral("%1 lines of the log").arg(log.missed);
    writeLocked(log,
                LogTimestamp() + QStringLiteral(" - %1 could not be written (%2)").arg(lost, log.missedWhy));
    log.missed = 0;
}

// The message of the first line lost; empty when the user was told already.
QString noteLostLocked(TLogFile& log, const QString& why, int lines = 1) {
    log.missed += lines;
    log.missedWhy = why;
    if (log.told)
        return {};
    log.told = true;
    return QStringLiteral(
               "The log file %1 is not being written (%2). The program goes on and tries again "
               "with each new line.")
        .arg(QDir::toNativeSeparators(log.file.fileName()), why);
}

// The line, after what an earlier failure left undone: the file opened again,
// the start lines, a line that counts the lines lost. Returns the message
// for the user when this line is the first that is lost.
QString writeWantedLocked(TLogFile& log, const QByteArray& lines, int count) {
    try {
        if (!log.file.isOpen())
            openLocked(log);
        followOrRotateLocked(log);
        writeStartLinesLocked(log);
        writeLostLineLocked(log);
        writeBytesLocked(log, lines);
        return {};
    } catch (const ELogError& e) {
        return noteLostLocked(log, QString::fromStdString(e.what()), count);
    }
}

// A batch's lines, in one write with line (when not empty) behind them.
QString writeHeldLocked(TLogFile& log, const QByteArray& line = {}) {
    QByteArray lines = std::exchange(log.held, {});
    const int count = std::exchange(log.heldLines, 0) + (line.isEmpty() ? 0 : 1);
    lines += line;
    if (count == 0)
        return {};
    if (!log.wanted)
        return {};
    return writeWantedLocked(log, lines, count);
}

void tell(const std::function<void(const QString&)>& notifier, const QString& message) {
    if (message.isEmpty())
        return;
    if (notifier)
        notifier(message);
    else
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

}  // namespace

void OpenLogFile(const QString& folder) {
    TLogFile& log = logFile();
    std::lock_guard guard(log.lock);
    writeHeldLocked(log);
    if (log.file.isOpen())
        log.file.close();
    log.file.setFileName(logPathIn(folder));
    if (!log.boundGiven)
        log.sizeBound = sizeBoundFromSettings();
    log.rotationFailed = false;
    log.wanted = true;
    log.startLinesOut = 0;
    log.missed = 0;
    log.missedWhy.clear();
    // What this raises is the one message the user gets; the lines after it
    // try again, as after any write that failed.
    log.told = true;
    openLocked(log);
    followOrRotateLocked(log);
    writeStartLinesLocked(log);
    log.told = false;
}

void CloseLogFile() {
    TLogFile& log = logFile();
    std::lock_guard guard(log.lock);
    writeHeldLocked(log);
    const bool started = log.startLinesOut == kStartLines;
    log.wanted = false;
    if (!log.file.isOpen())
        return;
    // Closed also when the closing lines cannot be written (a full disk).
    const auto closeAnyway = qScopeGuard([&log] { log.file.close(); });
    if (!started)
        return;
    writeLostLineLocked(log);
    writeLocked(log, LogTimestamp() + QStringLiteral(" - Programm terminated"));
    writeLocked(log, kAsterisks);
}

bool LogFileIsOpen() {
    TLogFile& log = logFile();
    std::lock_guard guard(log.lock);
    return log.file.isOpen();
}

QString LogFilePath() {
    TLogFile& log = logFile();
    std::lock_guard guard(log.lock);
    return log.file.fileName();
}

void WriteLogLine(const QString& line) {
    TLogFile& log = logFile();
    QString message;
    std::function<void(const QString&)> notifier;
    {
        std::lock_guard guard(log.lock);
        if (!log.wanted)
            throw ELogError(kNotOpen);
        const QByteArray bytes = encodedLine(log.filter ? log.filter(line) : line);
        if (log.batchDepth > 0 && log.batchThread == std::this_thread::get_id()) {
            log.held += bytes;
            ++log.heldLines;
            return;
        }
        message = writeHeldLocked(log, bytes);
        notifier = log.notifier;
    }
    // Outside the lock: the notifier may log in its turn.
    tell(notifier, message);
}

TLogLineBatch::TLogLineBatch() {
    TLogFile& log = logFile();
    std::lock_guard guard(log.lock);
    // Another thread's batch goes out first: one batch at a time.
    if (log.batchDepth > 0 && log.batchThread != std::this_thread::get_id()) {
        writeHeldLocked(log);
        log.batchDepth = 0;
    }
    if (log.batchDepth++ == 0)
        log.batchThread = std::this_thread::get_id();
}

TLogLineBatch::~TLogLineBatch() {
    TLogFile& log = logFile();
    QString message;
    std::function<void(const QString&)> notifier;
    {
        std::lock_guard guard(log.lock);
        if (log.batchThread != std::this_thread::get_id() || log.batchDepth == 0 || --log.batchDepth > 0)
            return;
        message = writeHeldLocked(log);
        notifier = log.notifier;
    }
    try {
        tell(notifier, message);
    } catch (...) {
        // An ending batch has no caller to tell: the next line tries again.
    }
}

void SetLogFailedNotifier(std::function<void(const QString&)> notifier) {
    TLogFile& log = logFile();
    std::lock_guard guard(log.lock);
    log.notifier = std::move(notifier);
}

void SetLogLineFilter(std::function<QString(const QString&)> filter) {
    TLogFile& log = logFile();
    std::lock_guard guard(log.lock);
    log.filter = std::move(filter);
}

void WriteLogEvent(const QString& text) {
    WriteLogLine(LogTimestamp() + text);
}

void SetLogSizeBound(qint64 bytes) {
    TLogFile& log = logFile();
    std::lock_guard guard(log.lock);
    log.boundGiven = bytes >= 0;
    log.sizeBound = bytes >= 0 ? bytes : kLogSizeBoundDefault;
}
