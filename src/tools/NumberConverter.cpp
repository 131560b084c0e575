#include "tools/NumberConverter.h"

#include <limits>

#include "j1979/Helpers.h"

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

// Exactly 32 digits, bit 31 first: the low 32 bits of a wider value.
QString binaryText(std::uint64_t value) {
    return IntToBin(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)), 31);
}

bool isBlank(QChar c) {
    return c.unicode() <= 32;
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
    // BinToInt keeps the last 64 digits: the value modulo 2^64.
    const auto value = static_cast<std::uint64_t>(BinToInt(input));
    const QString integer = decimalText(value);
    // The hex output is made from the integer output, as the row shows it.
    return {integer, hexText(integer.toULongLong())};
}

TIntegerRow ConvertInteger(const QString& input) {
    if (input.isEmpty())
        return {QStringLiteral("0"), QStringLiteral("0")};
    qsizetype begin = 0;
    qsizetype end = input.size();
    while (begin < end && isBlank(input.at(begin))) ++begin;
    while (end > begin && isBlank(input.at(end - 1))) --end;
    if (begin < end && input.at(begin) == QLatin1Char('+'))
        ++begin;
    bool ok = begin < end;
    std::uint64_t value = 0;
    for (qsizetype i = begin; ok && i < end; ++i) {
        const char16_t c = input.at(i).unicode();
        const auto digit = static_cast<std::uint64_t>(c - u'0');
        ok = c >= u'0' && c <= u'9' && value <= (std::numeric_limits<std::uint64_t>::max() - digit) / 10;
        value = value * 10 + digit;
    }
    if (!ok)
        throw EConvertError::InvalidInteger(input);
    return {hexText(value), binaryText(value)};
}

THexRow ConvertHex(const QString& input) {
    if (input.isEmpty())
        return {QStringLiteral("0"), QStringLiteral("0"), 0};
    // Sixteen digits fill the 64 bits exactly; read unsigned, the sixteenth
    // digit is no sign.
    const auto value = static_cast<std::uint64_t>(HexToInt(input));
    return {decimalText(value), binaryText(value), static_cast<std::uint32_t>(value)};
}

int ConverterBoxBit(int box) {
    const int line = (box - 1) / 8;    // "Byte 1" is the least significant byte
    const int column = (box - 1) % 8;  // "Bit7" is the leftmost box of a line
    return line * 8 + (7 - column);
}
