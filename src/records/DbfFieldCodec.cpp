#include "records/DbfFieldCodec.h"

#include <QLocale>
#include <cmath>
#include <limits>
#include <optional>

#include "records/DbfDates.h"
#include "records/DbfErrors.h"
#include "text/Windows1252.h"

namespace {

// What a field of the wrong type was taken as, in its error.
constexpr const char* kAsInteger = "an integer";
constexpr const char* kAsDate = "a date";

bool IsNumeric(const TDbfFieldDef& field) {
    return field.type == 'N' || field.type == 'F';
}

QByteArray PadRight(const TDbfFieldDef& field, QByteArray bytes) {
    if (bytes.size() > field.width)
        throw EDbfError::tooLong(field.name, field.width);
    return bytes.leftJustified(field.width, ' ');
}

QByteArray PadLeft(const TDbfFieldDef& field, QByteArray bytes) {
    if (bytes.size() > field.width)
        throw EDbfError::tooLong(field.name, field.width);
    return bytes.rightJustified(field.width, ' ');
}

QByteArray FormatNumber(const TDbfFieldDef& field, double value) {
    return PadLeft(field, QByteArray::number(value, 'f', field.decimals));
}

// Some writers pad numbers with '*' for "no value" (shapelib does); read it as empty.
QByteArray NumberDigits(QByteArrayView raw) {
    QByteArray digits = raw.toByteArray().trimmed();
    while (digits.startsWith('*')) digits.remove(0, 1);
    while (digits.endsWith('*')) digits.chop(1);
    return digits.trimmed();
}

int ParseInteger(const QString& text) {
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw EDbfError::invalidInteger(text);
    return static_cast<int>(value);
}

std::optional<double> ReadNumber(const QString& text) {
    bool ok = false;
    double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok)
        value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

double ParseNumber(const QString& text) {
    const std::optional<double> value = ReadNumber(text);
    if (!value)
        throw EDbfError::invalidNumber(text);
    return *value;
}

// A stored number as an int, when it is a whole number within int's range. The
// text comes from the file, so it may say anything a foreign or damaged table
// holds: "nan", "inf", "1e30" are numbers to the parser, and casting them would
// be undefined.
std::optional<int> StoredInteger(const TDbfFieldDef& field, const QString& text) {
    if (field.decimals == 0) {
        bool ok = false;
        const qlonglong value = text.trimmed().toLongLong(&ok);
        if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
            return std::nullopt;
        return static_cast<int>(value);
    }
    const std::optional<double> value = ReadNumber(text);
    if (!value || !std::isfinite(*value) || std::trunc(*value) != *value ||
        *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

}  // namespace

namespace TDbfFieldCodec {

QByteArray blank(const TDbfFieldDef& field) {
    return QByteArray(field.width, ' ');
}

bool isNull(const TDbfFieldDef& field, QByteArrayView raw) {
    return toText(field, raw).isEmpty();
}

QString toText(const TDbfFieldDef& field, QByteArrayView raw) {
    if (IsNumeric(field))
        return QString::fromLatin1(NumberDigits(raw));
    if (field.type == 'D')
        return TDbfDates::toText(TDbfDates::fromStored(raw));
    // Text keeps its leading blanks; the trailing ones are padding (some
    // writers pad with NUL instead).
    qsizetype end = raw.size();
    while (end > 0 && (raw[end - 1] == ' ' || raw[end - 1] == '\0')) --end;
    return Windows1252::decode(raw.first(end));
}

QByteArray fromText(const TDbfFieldDef& field, const QString& text) {
    if (text.isEmpty())
        return blank(field);
    if (IsNumeric(field)) {
        if (field.decimals == 0)
            return PadLeft(field, QByteArray::number(ParseInteger(text)));
        return FormatNumber(field, ParseNumber(text));
    }
    if (field.type == 'D') {
        const QDate date = TDbfDates::fromText(text);
        if (!date.isValid())
            throw EDbfError::invalidDate(text);
        return TDbfDates::toStored(date);
    }
    return PadRight(field, Windows1252::encode(text));
}

int toInteger(const TDbfFieldDef& field, QByteArrayView raw, const QString& file) {
    if (field.type == 'D')
        throw EDbfError::wrongType(field.name, kAsInteger);
    const QString text = toText(field, raw);
    if (text.isEmpty())
        return 0;
    if (!IsNumeric(field))
        return ParseInteger(text);
    const std::optional<int> value = StoredInteger(field, text);
    if (!value)
        throw EDbfError::storedNotInteger(file, field.name, text);
    return *value;
}

QByteArray fromInteger(const TDbfFieldDef& field, int value) {
    if (field.type == 'D')
        throw EDbfError::wrongType(field.name, kAsInteger);
    if (IsNumeric(field))
        return field.decimals == 0 ? PadLeft(field, QByteArray::number(value)) : FormatNumber(field, value);
    return PadRight(field, QByteArray::number(value));
}

QDate toDate(const TDbfFieldDef& field, QByteArrayView raw) {
    if (field.type == 'D')
        return TDbfDates::fromStored(raw);
    if (IsNumeric(field))
        throw EDbfError::wrongType(field.name, kAsDate);
    const QString text = toText(field, raw);
    if (text.isEmpty())
        return {};
    const QDate date = TDbfDates::fromText(text);
    if (!date.isValid())
        throw EDbfError::invalidDate(text);
    return date;
}

QByteArray fromDate(const TDbfFieldDef& field, QDate value) {
    if (field.type == 'D')
        return TDbfDates::toStored(value);
    if (IsNumeric(field))
        throw EDbfError::wrongType(field.name, kAsDate);
    return PadRight(field, Windows1252::encode(TDbfDates::toText(value)));
}

}  // namespace TDbfFieldCodec
