// Dates as the program shows and takes them (the system's short date format)
// and as dBase "D" fields store them (YYYYMMDD).
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

namespace TDbfDates {

// The short date format of the default locale (the system's unless a test set
// another), with a two-digit year widened to four so that a date written as
// text reads back as the same date.
QString shortFormat();
QString toText(QDate date);
// An invalid QDate when the text is not a date. A two-digit year is taken
// from the hundred years around today.
QDate fromText(const QString& text);

QByteArray toStored(QDate date);
// An invalid QDate for an empty field ("        " or "00000000") or garbage.
QDate fromStored(QByteArrayView stored);

}  // namespace TDbfDates
