#include "tools/TerminalHistory.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "text/Windows1252.h"

EFileError EFileError::CannotCreate(const QString& path) {
    return EFileError(QStringLiteral("Datei %1 kann nicht erstellt werden")
                          .arg(QDir::toNativeSeparators(path))
                          .toStdString());
}

namespace {

// The format without its time zone fields ("t"), quoted text kept as it is.
QString withoutTimeZone(const QString& format) {
    QString result;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || c != QLatin1Char('t'))
            result += c;
    }
    return result.trimmed();
}

}  // namespace

QString DateTimeText(const QDateTime& moment, const QLocale& locale) {
    QString text = locale.toString(moment.date(), QLocale::ShortFormat);
    if (moment.time() == QTime(0, 0)) {
        return text;
    }
    return text + QLatin1Char(' ') +
           locale.toString(moment.time(), withoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
}

QString StampDigits(const QString& text) {
    QString digits;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    return digits;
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
