#include "link/ActivityLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <mutex>

#include "link/LinkTexts.h"
#include "text/Windows1252.h"

namespace {

struct TLogFile {
    std::mutex lock;
    QFile file;
};

TLogFile& logFile() {
    static TLogFile log;
    return log;
}

const QString kAsterisks = QString(49, QLatin1Char('*')) + QLatin1Char(' ');

// Caller holds the lock. Each line goes out in one write and is flushed, so a
// crash loses nothing and two threads never mix their lines.
void writeLocked(TLogFile& log, const QString& line) {
    if (!log.file.isOpen())
        throw ELogError("I/O error: the log file is not open");
    QByteArray bytes = Windows1252::encode(line);
    bytes += "\r\n";
    if (log.file.write(bytes) != bytes.size() || !log.file.flush())
        throw ELogError(QStringLiteral("I/O error writing %1: %2")
                            .arg(QDir::toNativeSeparators(log.file.fileName()), log.file.errorString())
                            .toStdString());
}

}  // namespace

QString ProgramFolder() {
    QString folder = QCoreApplication::applicationDirPath();
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    return folder;
}

QString LogTimestamp() {
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    return locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(now.time(), QLocale::LongFormat);
}

void OpenLogFile(const QString& folder) {
    TLogFile& log = logFile();
    std::lock_guard guard(log.lock);
    if (log.file.isOpen())
        log.file.close();
    log.file.setFileName(folder + QLatin1Char('/') + strLogFileName);
    if (!log.file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw ELogError(QStringLiteral("I/O error: cannot open %1: %2")
                            .arg(QDir::toNativeSeparators(log.file.fileName()), log.file.errorString())
                            .toStdString());
    writeLocked(log, QStringLiteral(" "));
    writeLocked(log, kAsterisks);
    writeLocked(log, LogTimestamp() + QStringLiteral(" - Programm start"));
}

void CloseLogFile() {
    TLogFile& log = logFile();
    std::lock_guard guard(log.lock);
    if (!log.file.isOpen())
        return;
    writeLocked(log, LogTimestamp() + QStringLiteral(" - Programm terminated"));
    writeLocked(log, kAsterisks);
    log.file.close();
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
    writeLocked(log, line);
}

void WriteLogEvent(const QString& text) {
    WriteLogLine(LogTimestamp() + text);
}
