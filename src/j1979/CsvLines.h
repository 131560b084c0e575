// The comma-separated lines of recorded live values, one format for
// torqlyn-cli watch --csv and the window's recording: a header "time" and
// "Name [unit]" per value, then per polling cycle its time of day
// ("HH:mm:ss.zzz") and the value texts.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

// The text as one field: quoted, with inner quotes doubled, when it holds a
// comma or a quote.
QString CsvField(const QString& text);

struct TCsvColumn {
    QString Name;
    QString Unit;  // may be empty
};
// "time,Engine RPM [rpm],Vehicle Speed [km/h]"
QString CsvHeader(const QList<TCsvColumn>& columns);
// "12:03:04.250,1726,48": each value trimmed.
QString CsvLine(const QTime& time, const QStringList& values);
