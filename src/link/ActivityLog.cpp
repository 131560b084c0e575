#include "link/ActivityLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QScopeGuard>
#include <algorithm>
#include <mutex>

#include "link/CommandText.h"
#include "link/LinkTexts.h"
#include "text/Windows1252.h"

namespace {

struct TLogFile {
    std::mutex lock;
    QFile file;
    std::function<QString(const QString&)> filter;
};

TLogFile& logFile() {
    static TLogFile log;
    return log;
}

const QString kAsterisks = QString(49, QLatin1Char('*')) + QLatin1Char(' ');

// Caller holds the lock. Each line goes out in one unbuffered write, so a
// crash loses nothing and two threads never mix their lines.
void writeLocked(TLogFile& log, const QString& line) {
    if (!log.file.isOpen())
        throw ELogError("I/O error: the log file is not open");
    // A control character written raw could end the line early and forge the
    // next one: it goes in as its escape.
    QByteArray bytes = Windows1252::encode(EscapeControls(line));
    bytes += "\r\n";
    const qint64 written = log.file.write(bytes);
    if (written == bytes.size() && log.file.flush())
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
    // size to go back to.
    if (!log.file.isSequential() && out > 0)
        log.file.resize(log.file.size() - out);
    throw ELogError(QStringLiteral("I/O error writing %1: %2")
                        .arg(QDir::toNativeSeparators(log.file.fileName()), why)
                        .toStdString());
}

}  // namespace

QString ProgramFolder() {
    QString folder = QCoreApplication::applicationDirPath();
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    return folder;
}

namespace {

constexpr qint64 kDayMs = 86400000;
constexpr qint64 kQuarterHourMs = 900000;
constexpr qint64 kJulianDayOfEpoch = 2440588;  // 1970-01-01

// A time format with its zone letters ("t") replaced by the zone's name as
// quoted text, so that formatting a time needs no look at the time zone.
QString withZoneName(const QString& format, const QString& zoneName) {
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
        } else if (!quoted && c == QLatin1Char('t')) {
            while (i + 1 < format.size() && format.at(i + 1) == QLatin1Char('t')) ++i;
            out += QLatin1Char('\'') + QString(zoneName).replace(QLatin1Char('\''), QStringLiteral("''")) +
                   QLatin1Char('\'');
            continue;
        }
        out += c;
    }
    return out;
}

// The local clock as the log needs it. Asking the system for local time makes
// the C library look at the time zone file each time, twice for every
// exchange; the offset and the zone's name are read once and again only at the
// next quarter of an hour, the marks on which zones change their offset.
struct TLocalClock {
    std::mutex lock;
    qint64 validUntilMs = -1;
    qint64 offsetMs = 0;
    QString timeFormat;
};

TLocalClock& localClock() {
    static TLocalClock clock;
    return clock;
}

// Milliseconds since 1970 on the local clock, and the time format with the zone's name in it.
qint64 localMs(QString* timeFormat) {
    static const QLocale locale = QLocale::system();
    TLocalClock& clock = localClock();
    const qint64 utcMs = QDateTime::currentMSecsSinceEpoch();
    qint64 offsetMs = 0;
    {
        std::lock_guard guard(clock.lock);
        if (utcMs >= clock.validUntilMs || utcMs < clock.validUntilMs - kQuarterHourMs) {
            const QDateTime local = QDateTime::currentDateTime();
            clock.offsetMs = qint64(local.offsetFromUtc()) * 1000;
            clock.timeFormat =
                withZoneName(locale.timeFormat(QLocale::LongFormat), local.timeZoneAbbreviation());
            clock.validUntilMs = (utcMs / kQuarterHourMs + 1) * kQuarterHourMs;
        }
        offsetMs = clock.offsetMs;
        if (timeFormat)
            *timeFormat = clock.timeFormat;
    }
    return utcMs + offsetMs;
}

qint64 dayOf(qint64 ms) {
    return ms >= 0 ? ms / kDayMs : (ms - kDayMs + 1) / kDayMs;
}

}  // namespace

QTime LocalTimeOfDay() {
    const qint64 ms = localMs(nullptr);
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms - dayOf(ms) * kDayMs));
}

QString LogTimestamp() {
    static const QLocale locale = QLocale::system();
    static const QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    QString timeFormat;
    const qint64 ms = localMs(&timeFormat);
    const qint64 day = dayOf(ms);
    const QDate date = QDate::fromJulianDay(day + kJulianDayOfEpoch);
    const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms - day * kDayMs));
    return locale.toString(date, dateFormat) + QLatin1Char(' ') + locale.toString(time, timeFormat);
}

void OpenLogFile(const QString& folder) {
    TLogFile& log = logFile();
    std::lock_guard guard(log.lock);
    if (log.file.isOpen())
        log.file.close();
    log.file.setFileName(folder + QLatin1Char('/') + strLogFileName);
    if (!log.file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        throw ELogError(QStringLiteral("I/O error: cannot open %1: %2")
                            .arg(QDir::toNativeSeparators(log.file.fileName()), log.file.errorString())
                            .toStdString());
    try {
        writeLocked(log, QStringLiteral(" "));
        writeLocked(log, kAsterisks);
        writeLocked(log, LogTimestamp() + QStringLiteral(" - Programm start"));
    } catch (const ELogError&) {
        // A log that takes not even its start lines is not open.
        log.file.close();
        throw;
    }
}

void CloseLogFile() {
    TLogFile& log = logFile();
    std::lock_guard guard(log.lock);
    if (!log.file.isOpen())
        return;
    // Closed also when the closing lines cannot be written (a full disk).
    const auto closeAnyway = qScopeGuard([&log] { log.file.close(); });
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
    std::lock_guard guard(log.lock);
    writeLocked(log, log.filter ? log.filter(line) : line);
}

void SetLogLineFilter(std::function<QString(const QString&)> filter) {
    TLogFile& log = logFile();
    std::lock_guard guard(log.lock);
    log.filter = std::move(filter);
}

void WriteLogEvent(const QString& text) {
    WriteLogLine(LogTimestamp() + text);
}
