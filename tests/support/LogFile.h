// The activity log as the tests read it back.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include "text/Windows1252.h"

// Every line of "LogFile.txt" in folder, without the line ends; none when the
// file is missing.
inline QStringList ReadLogLines(const QString& folder) {
    QFile file(folder + QStringLiteral("/LogFile.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = Windows1252::decode(file.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The three lines every opening of the log writes first.
constexpr qsizetype kLogStartLines = 3;

// The event lines (" - Programm start", " - S: 0100", " - R: 4100...") from
// line firstLine on, without their time stamps; the lines of asterisks that
// frame a run are left out.
inline QStringList ReadLogEvents(const QString& folder, qsizetype firstLine = 0) {
    QStringList events;
    for (const QString& line : ReadLogLines(folder).mid(firstLine)) {
        const qsizetype dash = line.indexOf(QStringLiteral(" - "));
        if (dash > 0)
            events << line.mid(dash);
    }
    return events;
}
