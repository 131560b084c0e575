#include "records/DbfFieldCodec.h"

#include <QLocale>
#include <limits>

#include "records/DbfDates.h"
#include "records/DbfErrors.h"
#include "text/Windows1252.h"

namespace {

bool isNumeric(const TDbfFieldDef& field) {
    return field.type == 'N' || field.type == 'F';
}

QByteArray padRight(const TDbfFieldDef& field, QByteArray bytes) {
    if (bytes.size() > field.width)
        throw EDbfError::tooLong(field.name, field.width);
    return bytes.leftJustified(field.width, ' ');
}

QByteArray padLeft(const TDbfFieldDef& field, QByteArray bytes) {
    if (bytes.size() > field.width)
        throw EDbfError::tooLong(field.name, field.width);
    return bytes.rightJustified(field.width, ' ');
}

QByteArray formatNumber(const TDbfFieldDef& field, double value) {
    return padLeft(field, QByteArray::number(value, 'f', field.decimals));
}

// Some writers pad numbers with '*' for "no value" (shapelib does); read it as empty.
QByteArray numberDigits(QByteArrayView raw) {
    QByteArray digits = raw.toByteArray().trimmed();
    while (digits.startsWith('*')) digits.remove(0, 1);
    while (digits.endsWith('*')) digits.chop(1);
    return digits.trimmed();
}

int parseInteger(const QString& text) {
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw EDbfError::invalidInteger(text);
    return static_cast<int>(value);
}

double parseNumber(const QString& text) {
    bool ok = false;
    double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok)
        value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        throw EDbfError::invalidNumber(text);
    return value;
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
    if (isNumeric(field))
        return QString::fromLatin1(numberDigits(raw));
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
    if (isNumeric(field)) {
        if (field.decimals == 0)
            return padLeft(field, QByteArray::number(parseInteger(text)));
        return formatNumber(field, parseNumber(text));
    }
    if (field.type == 'D') {
        const QDate date = TDbfDates::fromText(text);
        if (!date.isValid())
            throw EDbfError::invalidDate(text);
        return TDbfDates::toStored(date);
    }
    return padRight(field, Windows1252::encode(text));
}

int toInteger(const TDbfFieldDef& field, QByteArrayView raw) {
    if (field.type == 'D')
        throw EDbfError::wrongType(field.name, "an integer");
    const QString text = toText(field, raw);
    if (text.isEmpty())
        return 0;
    if (isNumeric(field) && field.decimals > 0) {
        const double value = parseNumber(text);
        if (value != static_cast<double>(static_cast<long long>(value)))
            throw EDbfError::invalidInteger(text);
        return parseInteger(QString::number(static_cast<long long>(value)));
    }
    return parseInteger(text);
}

QByteArray fromInteger(const TDbfFieldDef& field, int value) {
    if (field.type == 'D')
        throw EDbfError::wrongType(field.name, "an integer");
    if (isNumeric(field))
        return field.decimals == 0 ? padLeft(field, QByteArray::number(value)) : formatNumber(field, value);
    return padRight(field, QByteArray::number(value));
}

QDate toDate(const TDbfFieldDef& field, QByteArrayView raw) {
    if (field.type == 'D')
        return TDbfDates::fromStored(raw);
    if (isNumeric(field))
        throw EDbfError::wrongType(field.name, "a date");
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
    if (isNumeric(field))
        throw EDbfError::wrongType(field.name, "a date");
    return padRight(field, Windows1252::encode(TDbfDates::toText(value)));
}

}  // namespace TDbfFieldCodec
