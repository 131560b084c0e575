#include "records/DbfDates.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

// "yy" standing alone (not part of "yyyy").
const QRegularExpression& TwoDigitYear() {
    static const QRegularExpression re(QStringLiteral("(?<!y)yy(?!y)"));
    return re;
}

QString LocaleShortFormat() {
    return QLocale().dateFormat(QLocale::ShortFormat);
}

// People type "2.1.2025" as well as "02.01.2025": one digit for day and month
// takes two as well.
QString Lenient(QString format) {
    static const QRegularExpression day(QStringLiteral("(?<!d)dd(?!d)"));
    static const QRegularExpression month(QStringLiteral("(?<!M)MM(?!M)"));
    format.replace(day, QStringLiteral("d"));
    format.replace(month, QStringLiteral("M"));
    return format;
}

}  // namespace

namespace TDbfDates {

QString shortFormat() {
    QString format = LocaleShortFormat();
    format.replace(TwoDigitYear(), QStringLiteral("yyyy"));
    return format;
}

QString toText(QDate date) {
    return date.isValid() ? QLocale().toString(date, shortFormat()) : QString();
}

QDate fromText(const QString& text) {
    const QLocale locale;
    const QString trimmed = text.trimmed();
    const QString format = Lenient(shortFormat());
    const QDate full = locale.toDate(trimmed, format);
    if (full.isValid())
        return full;
    // Also take the year as two digits, the way people type it.
    QString shortYear = format;
    shortYear.replace(QStringLiteral("yyyy"), QStringLiteral("yy"));
    QDate date = locale.toDate(trimmed, shortYear);
    if (!date.isValid())
        return {};
    const int thisYear = QDate::currentDate().year();
    const int yy = date.year() % 100;
    int year = thisYear - thisYear % 100 + yy;
    if (year > thisYear + 50)
        year -= 100;
    else if (year <= thisYear - 50)
        year += 100;
    return QDate(year, date.month(), date.day());
}

QByteArray toStored(QDate date) {
    if (!date.isValid())
        return QByteArray(8, ' ');
    return date.toString(QStringLiteral("yyyyMMdd")).toLatin1();
}

QDate fromStored(QByteArrayView stored) {
    const QByteArray digits = stored.toByteArray().trimmed();
    if (digits.size() != 8)
        return {};
    return QDate::fromString(QString::fromLatin1(digits), QStringLiteral("yyyyMMdd"));
}

}  // namespace TDbfDates
