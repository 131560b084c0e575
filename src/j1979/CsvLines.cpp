#include "j1979/CsvLines.h"

QString CsvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"'))) {
        return text;
    }
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

QString CsvHeader(const QList<TCsvColumn>& columns) {
    QStringList header{QStringLiteral("time")};
    for (const TCsvColumn& c : columns) {
        header << CsvField(c.Unit.isEmpty() ? c.Name : c.Name + QStringLiteral(" [") + c.Unit + ']');
    }
    return header.join(QLatin1Char(','));
}

QString CsvLine(const QTime& time, const QStringList& values) {
    QStringList fields{time.toString(QStringLiteral("HH:mm:ss.zzz"))};
    for (const QString& v : values) {
        fields << CsvField(v.trimmed());
    }
    return fields.join(QLatin1Char(','));
}
