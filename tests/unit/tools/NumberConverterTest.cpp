// The number converter's rows, key filters and bit boxes, without widgets.
#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include "tools/NumberConverter.h"

namespace {

// Thirty-two ones are 4294967295, the largest value 32 bits hold. The integer and hex tests also
// use it as the expected binary text whenever the low 32 bits are full, whatever stands above
// them.
const QString k32Ones = QString(32, QLatin1Char('1'));
// Sixty-four ones are 18446744073709551615, the last value before the conversion wraps or refuses;
// two more ones in front of it serve as the overflow case.
const QString k64Ones = QString(64, QLatin1Char('1'));

// QString has no stream operator for std::ostream, so failure messages go through UTF-8, which
// also keeps input such as the full-width digits readable.
std::string text(const QString& s) {
    return s.toStdString();
}

const QString k64Max =
    QStringLiteral("More than 64 bits: the converter holds at most 18446744073709551615 (FFFFFFFFFFFFFFFF).");

QString notA(const char* base, int place, const QString& what, const char* digits) {
    return QStringLiteral("Not a %1 number: character %2 is %3; only %4 are %1 digits.")
        .arg(QLatin1String(base), QString::number(place), what, QLatin1String(digits));
}
QString notBinary(int place, const QString& what) {
    return notA("binary", place, what, "0 and 1");
}
QString notDecimal(int place, const QString& what) {
    return notA("decimal", place, what, "0 to 9");
}
QString notHex(int place, const QString& what) {
    return notA("hex", place, what, "0 to 9 and A to F");
}

// A row's outputs, or its error with empty outputs.
struct TRowCase {
    QString input;
    QString out1;
    QString out2;
    QString error;
};

TEST(ConvertBinary, GivesIntegerAndAtLeastEightHexDigitsOrSaysWhyNot) {
    const TRowCase cases[] = {
        {QStringLiteral("1010"), QStringLiteral("10"), QStringLiteral("0000000A"), {}},
        {k32Ones, QStringLiteral("4294967295"), QStringLiteral("FFFFFFFF"), {}},
        // No special case for an empty input.
        {QString(), QStringLiteral("0"), QStringLiteral("00000000"), {}},
        // Longer than 32 digits (pasted): exact up to 64 bits, never negative.
        {QLatin1Char('1') + k32Ones, QStringLiteral("8589934591"), QStringLiteral("1FFFFFFFF"), {}},
        {k64Ones, QStringLiteral("18446744073709551615"), QStringLiteral("FFFFFFFFFFFFFFFF"), {}},
        {QLatin1Char('1') + QString(63, QLatin1Char('0')),
         QStringLiteral("9223372036854775808"),
         QStringLiteral("8000000000000000"),
         {}},
        // Leading zeros carry no bits, however many.
        {QString(70, QLatin1Char('0')) + QStringLiteral("11"),
         QStringLiteral("3"),
         QStringLiteral("00000003"),
         {}},
        // Pasted text is read exactly: a blank or another character is no zero.
        {QStringLiteral("12x1"), {}, {}, notBinary(2, QStringLiteral("\"2\""))},
        {QStringLiteral("1 0 1"), {}, {}, notBinary(2, QStringLiteral("a blank"))},
        {QStringLiteral(" 1"), {}, {}, notBinary(1, QStringLiteral("a blank"))},
        {QStringLiteral("1\t"), {}, {}, notBinary(2, QStringLiteral("\"\\t\""))},
        {QStringLiteral("10%1"), {}, {}, notBinary(3, QStringLiteral("\"%\""))},
        // Wider than 64 bits: an error, never the value modulo 2^64.
        {QLatin1Char('1') + QString(64, QLatin1Char('0')), {}, {}, k64Max},
        {QStringLiteral("11") + k64Ones, {}, {}, k64Max},
    };
    for (const TRowCase& c : cases) {
        const TBinaryRow row = ConvertBinary(c.input);
        EXPECT_EQ(row.integer, c.out1) << text(c.input);
        EXPECT_EQ(row.hex, c.out2) << text(c.input);
        EXPECT_EQ(row.error, c.error) << text(c.input);
    }
}

TEST(ConvertInteger, GivesHexAndAllBinaryDigitsOrSaysWhyNot) {
    const QString binary255 = QString(24, QLatin1Char('0')) + QString(8, QLatin1Char('1'));
    const TRowCase cases[] = {
        {QString(), QStringLiteral("0"), QStringLiteral("0"), {}},
        {QStringLiteral("255"), QStringLiteral("000000FF"), binary255, {}},
        {QStringLiteral("007"),
         QStringLiteral("00000007"),
         QString(29, QLatin1Char('0')) + QStringLiteral("111"),
         {}},
        {QStringLiteral("0"), QStringLiteral("00000000"), QString(32, QLatin1Char('0')), {}},
        {QStringLiteral("4294967295"), QStringLiteral("FFFFFFFF"), k32Ones, {}},
        // Past 32 bits the binary output has all the digits: 2^32 is no 32 zeros.
        {QStringLiteral("4294967296"),
         QStringLiteral("100000000"),
         QLatin1Char('1') + QString(32, QLatin1Char('0')),
         {}},
        {QStringLiteral("9999999999"),
         QStringLiteral("2540BE3FF"),
         QStringLiteral("1001010100000010111110001111111111"),
         {}},
        // The widest value the 64 bits hold.
        {QStringLiteral("18446744073709551615"), QStringLiteral("FFFFFFFFFFFFFFFF"), k64Ones, {}},
        {QStringLiteral("18446744073709551616"), {}, {}, k64Max},
        {QStringLiteral("99999999999999999999"), {}, {}, k64Max},
        // Blanks, signs and prefixes are no digits.
        {QStringLiteral(" 255"), {}, {}, notDecimal(1, QStringLiteral("a blank"))},
        {QStringLiteral("255\t"), {}, {}, notDecimal(4, QStringLiteral("\"\\t\""))},
        {QStringLiteral("2 55"), {}, {}, notDecimal(2, QStringLiteral("a blank"))},
        {QStringLiteral("+255"), {}, {}, notDecimal(1, QStringLiteral("\"+\""))},
        {QStringLiteral("-1"), {}, {}, notDecimal(1, QStringLiteral("\"-\""))},
        {QStringLiteral("12a"), {}, {}, notDecimal(3, QStringLiteral("\"a\""))},
        {QStringLiteral("0x1F"), {}, {}, notDecimal(2, QStringLiteral("\"x\""))},
        {QStringLiteral("1e3"), {}, {}, notDecimal(2, QStringLiteral("\"e\""))},
        {QStringLiteral("１２"), {}, {}, notDecimal(1, QStringLiteral("\"１\""))},  // full-width digits
        {QStringLiteral("1\U0001F600"), {}, {}, notDecimal(2, QStringLiteral("\"\U0001F600\""))},
        {QStringLiteral("%1 %3"), {}, {}, notDecimal(1, QStringLiteral("\"%\""))},
    };
    for (const TRowCase& c : cases) {
        const TIntegerRow row = ConvertInteger(c.input);
        EXPECT_EQ(row.hex, c.out1) << text(c.input);
        EXPECT_EQ(row.binary, c.out2) << text(c.input);
        EXPECT_EQ(row.error, c.error) << text(c.input);
    }
}

struct THexCase {
    QString input;
    QString integer;
    QString binary;
    std::uint32_t boxes;
    QString error;
};

TEST(ConvertHex, GivesIntegerBinaryAndTheBoxesOrSaysWhyNot) {
    const THexCase cases[] = {
        {QString(), QStringLiteral("0"), QStringLiteral("0"), 0, {}},
        {QStringLiteral("FF"),
         QStringLiteral("255"),
         QString(24, QLatin1Char('0')) + QString(8, QLatin1Char('1')),
         0xFF,
         {}},
        {QStringLiteral("ff"),
         QStringLiteral("255"),
         QString(24, QLatin1Char('0')) + QString(8, QLatin1Char('1')),
         0xFF,
         {}},
        {QStringLiteral("80000000"),
         QStringLiteral("2147483648"),
         QLatin1Char('1') + QString(31, QLatin1Char('0')),
         0x80000000u,
         {}},
        {QStringLiteral("1"), QStringLiteral("1"), QString(31, QLatin1Char('0')) + QLatin1Char('1'), 1, {}},
        {QStringLiteral("FFFFFFFF"), QStringLiteral("4294967295"), k32Ones, 0xFFFFFFFFu, {}},
        // Pasted, wider than 32 bits: the whole value in decimal and binary,
        // the low 32 bits in the boxes.
        {QStringLiteral("100000000"),
         QStringLiteral("4294967296"),
         QLatin1Char('1') + QString(32, QLatin1Char('0')),
         0,
         {}},
        {QStringLiteral("123456789A"),
         QStringLiteral("78187493530"),
         QStringLiteral("1001000110100010101100111100010011010"),
         0x3456789Au,
         {}},
        {QStringLiteral("FFFFFFFFFFFFFFFF"),
         QStringLiteral("18446744073709551615"),
         k64Ones,
         0xFFFFFFFFu,
         {}},
        {QString(18, QLatin1Char('0')) + QLatin1Char('1'),
         QStringLiteral("1"),
         QString(31, QLatin1Char('0')) + QLatin1Char('1'),
         1,
         {}},
        // Seventeen significant digits are wider than 64 bits.
        {QLatin1Char('1') + QString(16, QLatin1Char('0')), {}, {}, 0, k64Max},
        {QStringLiteral("xyz"), {}, {}, 0, notHex(1, QStringLiteral("\"x\""))},
        {QStringLiteral(" FF"), {}, {}, 0, notHex(1, QStringLiteral("a blank"))},
        {QStringLiteral("FF "), {}, {}, 0, notHex(3, QStringLiteral("a blank"))},
        {QStringLiteral("F F"), {}, {}, 0, notHex(2, QStringLiteral("a blank"))},
        {QStringLiteral("-1"), {}, {}, 0, notHex(1, QStringLiteral("\"-\""))},
        {QStringLiteral("0x1F"), {}, {}, 0, notHex(2, QStringLiteral("\"x\""))},
        {QStringLiteral("$FF"), {}, {}, 0, notHex(1, QStringLiteral("\"$\""))},
        {QStringLiteral("A\x1b[2J"), {}, {}, 0, notHex(2, QStringLiteral("\"\\x1B\""))},
    };
    for (const THexCase& c : cases) {
        const THexRow row = ConvertHex(c.input);
        EXPECT_EQ(row.integer, c.integer) << text(c.input);
        EXPECT_EQ(row.binary, c.binary) << text(c.input);
        EXPECT_EQ(row.boxes, c.boxes) << text(c.input);
        EXPECT_EQ(row.error, c.error) << text(c.input);
    }
}

struct TKeyCase {
    TConverterField field;
    char16_t key;
    // The number of characters in the row before the key arrives, so a key passes while this is
    // below the row's limit.
    qsizetype length;
    char16_t result;  // 0: discarded
};

TEST(ConverterKey, LetsThroughTheRowsDigitsUpToTheLimitAndBackspaceAlways) {
    using F = TConverterField;
    // The limits are 32 binary, 10 decimal and 8 hex digits: a binary 1 passes at length 31 and is
    // dropped at 32. Backspace passes even in a full row, otherwise nothing could be deleted
    // there. Hex letters come back in upper case, so the result may differ from the key.
    const TKeyCase cases[] = {
        {F::Binary, u'0', 0, u'0'},     {F::Binary, u'1', 31, u'1'},   {F::Binary, u'1', 32, 0},
        {F::Binary, u'0', 40, 0},       {F::Binary, u'\b', 32, u'\b'}, {F::Binary, u'2', 0, 0},
        {F::Binary, u'a', 0, 0},        {F::Binary, u' ', 0, 0},       {F::Binary, u'\x01', 0, 0},
        {F::Integer, u'0', 0, u'0'},    {F::Integer, u'9', 9, u'9'},   {F::Integer, u'9', 10, 0},
        {F::Integer, u'\b', 10, u'\b'}, {F::Integer, u'-', 0, 0},      {F::Integer, u'+', 0, 0},
        {F::Integer, u'a', 0, 0},       {F::Integer, u'\r', 0, 0},     {F::Integer, u'\x1b', 0, 0},
        {F::Hex, u'0', 0, u'0'},        {F::Hex, u'9', 0, u'9'},       {F::Hex, u'A', 0, u'A'},
        {F::Hex, u'F', 7, u'F'},        {F::Hex, u'a', 0, u'A'},       {F::Hex, u'f', 7, u'F'},
        {F::Hex, u'f', 8, 0},           {F::Hex, u'1', 8, 0},          {F::Hex, u'\b', 8, u'\b'},
        {F::Hex, u'g', 0, 0},           {F::Hex, u'G', 0, 0},          {F::Hex, u'x', 0, 0},
        {F::Hex, u'\x16', 0, 0},        {F::Hex, u'\u00e4', 0, 0},
    };
    for (const TKeyCase& c : cases) {
        const QChar result = ConverterKey(c.field, QChar(c.key), c.length);
        // A discarded key is the null character, which QChar(0) equals. Field and key are cast to
        // int so that the message shows them as numbers, control characters included.
        EXPECT_EQ(result, QChar(c.result))
            << "field " << static_cast<int>(c.field) << " key " << int(c.key) << " length " << c.length;
    }
}

TEST(ConverterBoxBit, ByteOneIsTheLowByteAndBit7TheLeftmostBox) {
    // Boxes count from 1, bits from 0, and the order turns round within each byte: bit = 8 * ((box
    // - 1) / 8) + 7 - (box - 1) % 8. Box 1 is bit 7, box 8 is bit 0, box 10 is 8 + 7 - 1 = 14 and
    // box 32 is bit 24.
    const int expected[32] = {7,  6,  5,  4,  3,  2,  1,  0,  15, 14, 13, 12, 11, 10, 9,  8,
                              23, 22, 21, 20, 19, 18, 17, 16, 31, 30, 29, 28, 27, 26, 25, 24};
    for (int box = 1; box <= 32; ++box) EXPECT_EQ(ConverterBoxBit(box), expected[box - 1]) << "cb" << box;
}

}  // namespace
