#include "tools/TerminalHistory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include "text/Windows1252.h"

EFileError EFileError::CannotCreate(const QString& path) {
    return EFileError(QCoreApplication::translate("Errors", "Datei %1 kann nicht erstellt werden")
                          .arg(QDir::toNativeSeparators(path))
                          .toStdString());
}

QString HistoryStamp(const QDateTime& moment) {
    // Fixed digits: a locale's short date drops the century or puts the month
    // first, and the names of two saves would then not sort or read alike.
    const QLocale c = QLocale::c();
    const QString date = c.toString(moment.date(), QStringLiteral("ddMMyyyy"));
    if (moment.time() == QTime(0, 0))
        return date;
    return date + c.toString(moment.time(), QStringLiteral("HHmmss"));
}

QStringList HistoryLines(const QString& plainText) {
    QStringList lines = plainText.split(QLatin1Char('\n'));
    if (plainText.isEmpty() || plainText.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    return lines;
}

void SaveHistory(const QStringList& lines, const QString& path) {
    // A file the user made read-only is not replaced behind his back.
    const QFileInfo existing(path);
    if (existing.exists() && (!existing.isFile() || !existing.isWritable()))
        throw EFileError::CannotCreate(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EFileError::CannotCreate(path);
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += Windows1252::encode(line);
        bytes += "\r\n";
    }
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw EFileError(
            QStringLiteral("Stream-Schreibfehler: %1").arg(QDir::toNativeSeparators(path)).toStdString());
}
