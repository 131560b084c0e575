// The comma-separated lines of recorded live values, one format for
// torqlyn-cli watch --csv and the window's recording: a header "time" and
// "Name [unit]" per value, then per polling cycle its time of day
// (ISO 8601, "2027-01-04T12:03:04.250") and the value texts, with a dot as
// the decimal separator in every locale, for the programs that read them.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The text as one field: the locale's decimal separator between digits a
// dot; quoted, with inner quotes doubled, when it holds a comma or a quote.
QString CsvField(const QString& text);

struct TCsvColumn {
    QString Name;
    QString Unit;  // may be empty
};
// "time,Engine RPM [rpm],Vehicle Speed [km/h]"
QString CsvHeader(const QList<TCsvColumn>& columns);
// "2027-01-04T12:03:04.250,1726,48": each value trimmed.
QString CsvLine(const QDateTime& time, const QStringList& values);
