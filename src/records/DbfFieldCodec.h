// Turns the bytes of one field into text, integers and dates and back, by the
// field's type, the way the data-aware controls read and write them.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>

#include "records/DbfFieldDef.h"

namespace TDbfFieldCodec {

// The stored bytes of an empty field of this layout (all blanks).
QByteArray blank(const TDbfFieldDef& field);
bool isNull(const TDbfFieldDef& field, QByteArrayView raw);

// Text without the padding; a date in the short date format; "" for empty.
QString toText(const TDbfFieldDef& field, QByteArrayView raw);
// "" empties the field. Throws EDbfError when the text does not convert to the
// field's type or does not fit its width.
QByteArray fromText(const TDbfFieldDef& field, const QString& text);

// An empty field reads as 0. A number field must hold a whole number within
// int's range; anything else (a fraction, "nan", "inf", 1e30) throws EDbfError
// naming the field and file, the table the bytes came from.
int toInteger(const TDbfFieldDef& field, QByteArrayView raw, const QString& file = {});
QByteArray fromInteger(const TDbfFieldDef& field, int value);

// An empty field reads as an invalid QDate.
QDate toDate(const TDbfFieldDef& field, QByteArrayView raw);
QByteArray fromDate(const TDbfFieldDef& field, QDate value);

}  // namespace TDbfFieldCodec
