#include "tools/NumberConverter.h"

#include <limits>

#include "link/CommandText.h"

namespace {

// The values of all three rows are unsigned: a converter that turned a pasted
// 16-digit hex number or a 64-digit binary number negative would show a plainly
// wrong value.
QString decimalText(std::uint64_t value) {
    return QString::number(value);
}

// At least eight digits, more when the value needs them.
QString hexText(std::uint64_t value) {
    return QString::number(value, 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

// At least 32 digits, bit 31 first; a wider value shows all of its digits
// rather than a low part that may be all zeros.
QString binaryText(std::uint64_t value) {
    return QString::number(value, 2).rightJustified(32, QLatin1Char('0'));
}

struct TBase {
    int radix;
    const char* name;    // "binary"
    const char* digits;  // "0 and 1"
};
constexpr TBase kBinary{2, "binary", "0 and 1"};
constexpr TBase kDecimal{10, "decimal", "0 to 9"};
constexpr TBase kHex{16, "hex", "0 to 9 and A to F"};

int digitValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return 99;
}

// The character at index as the message names it: a blank by that word, a
// control character as the log writes it, a pair of surrogates whole.
QString shownCharacter(const QString& text, qsizetype index) {
    const QChar c = text.at(index);
    if (c == QLatin1Char(' '))
        return QStringLiteral("a blank");
    QString character = c.isHighSurrogate() && index + 1 < text.size() ? text.mid(index, 2) : QString(c);
    return QLatin1Char('"') + EscapeControls(character) + QLatin1Char('"');
}

struct TReading {
    std::uint64_t value = 0;
    QString error;
};

// The text as a number of the base, digit by digit. Each message is made by
// one arg call, so a pasted "%1" is repeated as it is.
TReading readNumber(const QString& text, const TBase& base) {
    TReading reading;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int digit = digitValue(text.at(i).unicode());
        if (digit >= base.radix) {
            reading.error = QStringLiteral("Not a %1 number: character %2 is %3; only %4 are %1 digits.")
                                .arg(QLatin1String(base.name), QString::number(i + 1),
                                     shownCharacter(text, i), QLatin1String(base.digits));
            return reading;
        }
    }
    for (const QChar c : text) {
        const auto digit = static_cast<std::uint64_t>(digitValue(c.unicode()));
        const auto radix = static_cast<std::uint64_t>(base.radix);
        if (reading.value > (std::numeric_limits<std::uint64_t>::max() - digit) / radix) {
            reading.error = QStringLiteral("More than 64 bits: the converter holds at most %1 (%2).")
                                .arg(decimalText(std::numeric_limits<std::uint64_t>::max()),
                                     hexText(std::numeric_limits<std::uint64_t>::max()));
            return reading;
        }
        reading.value = reading.value * radix + digit;
    }
    return reading;
}

}  // namespace

qsizetype ConverterLimit(TConverterField field) {
    switch (field) {
        case TConverterField::Binary:
            return 32;
        case TConverterField::Integer:
            return 10;
        case TConverterField::Hex:
            break;
    }
    return 8;
}

QChar ConverterKey(TConverterField field, QChar key, qsizetype fieldLength) {
    if (key == kBackspace)
        return key;
    // The whole field counts, selected text included: at the limit nothing but
    // backspace gets in.
    if (fieldLength >= ConverterLimit(field))
        return {};
    const char16_t c = key.unicode();
    switch (field) {
        case TConverterField::Binary:
            return c == u'0' || c == u'1' ? key : QChar();
        case TConverterField::Integer:
            return c >= u'0' && c <= u'9' ? key : QChar();
        case TConverterField::Hex:
            if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'))
                return key;
            if (c >= u'a' && c <= u'f')
                return QChar(c - u'a' + u'A');
            break;
    }
    return {};
}

TBinaryRow ConvertBinary(const QString& input) {
    const TReading reading = readNumber(input, kBinary);
    if (!reading.error.isEmpty())
        return {{}, {}, reading.error};
    const QString integer = decimalText(reading.value);
    // The hex output is made from the integer output, as the row shows it.
    return {integer, hexText(integer.toULongLong()), {}};
}

TIntegerRow ConvertInteger(const QString& input) {
    if (input.isEmpty())
        return {QStringLiteral("0"), QStringLiteral("0"), {}};
    const TReading reading = readNumber(input, kDecimal);
    if (!reading.error.isEmpty())
        return {{}, {}, reading.error};
    return {hexText(reading.value), binaryText(reading.value), {}};
}

THexRow ConvertHex(const QString& input) {
    if (input.isEmpty())
        return {QStringLiteral("0"), QStringLiteral("0"), 0, {}};
    const TReading reading = readNumber(input, kHex);
    if (!reading.error.isEmpty())
        return {{}, {}, 0, reading.error};
    return {
        decimalText(reading.value), binaryText(reading.value), static_cast<std::uint32_t>(reading.value), {}};
}

int ConverterBoxBit(int box) {
    const int line = (box - 1) / 8;    // "Byte 1" is the least significant byte
    const int column = (box - 1) % 8;  // "Bit7" is the leftmost box of a line
    return line * 8 + (7 - column);
}
