#include "j1979/CsvLines.h"

#include <QLocale>

namespace {

// The value texts are written in the locale's form: a number's separator
// becomes a dot, other text stays as it is.
QString csvNumbers(const QString& text) {
    const QString point = QLocale().decimalPoint();
    if (point == QLatin1String("."))
        return text;
    QString out = text;
    for (qsizetype i = out.indexOf(point); i > 0 && i + point.size() < out.size();
         i = out.indexOf(point, i + 1)) {
        if (out.at(i - 1).isDigit() && out.at(i + point.size()).isDigit())
            out.replace(i, point.size(), QStringLiteral("."));
    }
    return out;
}

}  // namespace

QString CsvField(const QString& raw) {
    const QString text = csvNumbers(raw);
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

QString CsvLine(const QDateTime& time, const QStringList& values) {
    QStringList fields{time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))};
    for (const QString& v : values) {
        fields << CsvField(v.trimmed());
    }
    return fields.join(QLatin1Char(','));
}
