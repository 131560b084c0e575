// The number converter's rows, key filters and bit boxes, without widgets.
#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include "j1979/Helpers.h"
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

struct TBinaryCase {
    QString input;
    QString integer;
    QString hex;
};

TEST(ConvertBinary, GivesIntegerAndAtLeastEightHexDigits) {
    // Each character holds one binary place, valid or not: "12x1" reads as 1001, which is 8 + 1 =
    // 9, and "1 0 1" reads as 10001, which is 17 or hex 11. Past 64 places the leading digits fall
    // out at the top, so a 1 followed by 64 zeros leaves 0.
    const TBinaryCase cases[] = {
        {QStringLiteral("1010"), QStringLiteral("10"), QStringLiteral("0000000A")},
        {k32Ones, QStringLiteral("4294967295"), QStringLiteral("FFFFFFFF")},
        // No special case for an empty input.
        {QString(), QStringLiteral("0"), QStringLiteral("00000000")},
        // Pasted text: anything but "1" counts as 0, in its place.
        {QStringLiteral("12x1"), QStringLiteral("9"), QStringLiteral("00000009")},
        {QStringLiteral("1 0 1"), QStringLiteral("17"), QStringLiteral("00000011")},
        // Longer than 32 digits (pasted): exact up to 64 bits, never negative.
        {QLatin1Char('1') + k32Ones, QStringLiteral("8589934591"), QStringLiteral("1FFFFFFFF")},
        {k64Ones, QStringLiteral("18446744073709551615"), QStringLiteral("FFFFFFFFFFFFFFFF")},
        {QLatin1Char('1') + QString(63, QLatin1Char('0')), QStringLiteral("9223372036854775808"),
         QStringLiteral("8000000000000000")},
        {QString(40, QLatin1Char('0')) + QStringLiteral("11"), QStringLiteral("3"),
         QStringLiteral("00000003")},
        // Wider than 64 bits: the value modulo 2^64, never an error.
        {QLatin1Char('1') + QString(64, QLatin1Char('0')), QStringLiteral("0"), QStringLiteral("00000000")},
        {QStringLiteral("11") + k64Ones, QStringLiteral("18446744073709551615"),
         QStringLiteral("FFFFFFFFFFFFFFFF")},
    };
    for (const TBinaryCase& c : cases) {
        // The binary row has no failing input: an exception here would end the test, whereas the
        // integer and hex rows are expected to throw EConvertError.
        const TBinaryRow row = ConvertBinary(c.input);
        EXPECT_EQ(row.integer, c.integer) << text(c.input);
        EXPECT_EQ(row.hex, c.hex) << text(c.input);
    }
}

struct TIntegerCase {
    QString input;
    QString hex;
    QString binary;
};

TEST(ConvertInteger, GivesHexAndTheLow32BitsInBinary) {
    // Binary output is padded to 32 digits: 255 is eight ones behind 24 zeros.
    const QString binary255 = QString(24, QLatin1Char('0')) + QString(8, QLatin1Char('1'));
    // An empty input gives a bare "0" in both columns, while a typed "0" gives the padded forms,
    // so the two must stay distinct. 9999999999 is hex 2540BE3FF, nine digits; the binary column
    // drops the leading 2 and spells out 540BE3FF.
    const TIntegerCase cases[] = {
        {QString(), QStringLiteral("0"), QStringLiteral("0")},
        {QStringLiteral("255"), QStringLiteral("000000FF"), binary255},
        {QStringLiteral("9999999999"), QStringLiteral("2540BE3FF"),
         QStringLiteral("01010100000010111110001111111111")},
        {QStringLiteral("007"), QStringLiteral("00000007"),
         QString(29, QLatin1Char('0')) + QStringLiteral("111")},
        {QStringLiteral("0"), QStringLiteral("00000000"), QString(32, QLatin1Char('0'))},
        {QStringLiteral("4294967295"), QStringLiteral("FFFFFFFF"), k32Ones},
        // Pasted: blanks around the number and a plus sign change nothing.
        {QStringLiteral(" 255\t"), QStringLiteral("000000FF"), binary255},
        {QStringLiteral("+255"), QStringLiteral("000000FF"), binary255},
        // The widest value the 64 bits hold.
        {QStringLiteral("18446744073709551615"), QStringLiteral("FFFFFFFFFFFFFFFF"), k32Ones},
    };
    for (const TIntegerCase& c : cases) {
        const TIntegerRow row = ConvertInteger(c.input);
        EXPECT_EQ(row.hex, c.hex) << text(c.input);
        EXPECT_EQ(row.binary, c.binary) << text(c.input);
    }
}

TEST(ConvertInteger, RefusesWhatIsNoUnsignedDecimalNumber) {
    // The border cases matter most: a lone blank is refused although an empty input is accepted,
    // "-0" is refused although its value would be zero, and blanks are tolerated around the number
    // but not inside it. 18446744073709551616 is 2^64, one more than the widest accepted value.
    const QString inputs[] = {
        QStringLiteral("12a"),
        QStringLiteral("-1"),
        QStringLiteral("-0"),
        QStringLiteral("2 55"),
        QStringLiteral("+"),
        QStringLiteral(" "),
        QStringLiteral("0x1F"),
        QStringLiteral("$FF"),
        QStringLiteral("1e3"),
        QStringLiteral("++1"),
        QStringLiteral("１２"),  // full-width digits
        QStringLiteral("18446744073709551616"),
        QStringLiteral("99999999999999999999"),
    };
    for (const QString& input : inputs) {
        // The try block is written out because the message is checked as well as the type.
        // ADD_FAILURE does not stop the test, so the remaining inputs still run after a miss.
        try {
            ConvertInteger(input);
            ADD_FAILURE() << "no error for " << text(input);
        } catch (const EConvertError& e) {
            // The message must quote the input as it was given, untrimmed: a single blank appears
            // as ' ' between the quotes.
            EXPECT_EQ(e.Message(),
                      QLatin1Char('\'') + input + QStringLiteral("' ist kein gültiger Integerwert"));
        }
    }
}

struct THexCase {
    QString input;
    QString integer;
    QString binary;
    // The boxes as a bit mask, equal to the low 32 bits of the value: for 123456789A the mask is
    // 3456789A, while the integer column keeps the full 78187493530.
    std::uint32_t boxes;
};

TEST(ConvertHex, GivesIntegerBinaryAndTheBoxes) {
    const THexCase cases[] = {
        {QString(), QStringLiteral("0"), QStringLiteral("0"), 0},
        {QStringLiteral("FF"), QStringLiteral("255"),
         QString(24, QLatin1Char('0')) + QString(8, QLatin1Char('1')), 0xFF},
        {QStringLiteral("ff"), QStringLiteral("255"),
         QString(24, QLatin1Char('0')) + QString(8, QLatin1Char('1')), 0xFF},
        {QStringLiteral("80000000"), QStringLiteral("2147483648"),
         QLatin1Char('1') + QString(31, QLatin1Char('0')), 0x80000000u},
        {QStringLiteral("1"), QStringLiteral("1"), QString(31, QLatin1Char('0')) + QLatin1Char('1'), 1},
        {QStringLiteral("FFFFFFFF"), QStringLiteral("4294967295"), k32Ones, 0xFFFFFFFFu},
        // Pasted, wider than 32 bits: the whole value in decimal, the low 32
        // bits in binary and in the boxes, as the integer row does.
        {QStringLiteral("100000000"), QStringLiteral("4294967296"), QString(32, QLatin1Char('0')), 0},
        {QStringLiteral("123456789A"), QStringLiteral("78187493530"),
         QStringLiteral("00110100010101100111100010011010"), 0x3456789Au},
        {QStringLiteral("FFFFFFFFFFFFFFFF"), QStringLiteral("18446744073709551615"), k32Ones, 0xFFFFFFFFu},
        {QString(18, QLatin1Char('0')) + QLatin1Char('1'), QStringLiteral("1"),
         QString(31, QLatin1Char('0')) + QLatin1Char('1'), 1},
    };
    for (const THexCase& c : cases) {
        const THexRow row = ConvertHex(c.input);
        EXPECT_EQ(row.integer, c.integer) << text(c.input);
        EXPECT_EQ(row.binary, c.binary) << text(c.input);
        EXPECT_EQ(row.boxes, c.boxes) << text(c.input);
    }
}

TEST(ConvertHex, RefusesWhatIsNoHexNumberNamingItWithTheDollar) {
    // This row is stricter than the integer row, which accepts surrounding blanks: " FF" and "FF "
    // both fail. Width is judged by significant digits, so eighteen zeros before a 1 convert, but
    // a 1 before sixteen zeros does not.
    const QString inputs[] = {
        QStringLiteral("xyz"),
        QStringLiteral(" FF"),
        QStringLiteral("FF "),
        QStringLiteral("-1"),
        QStringLiteral("0x1F"),
        QStringLiteral("$FF"),
        QStringLiteral("F F"),
        // Seventeen significant digits are wider than 64 bits.
        QLatin1Char('1') + QString(16, QLatin1Char('0')),
    };
    for (const QString& input : inputs) {
        try {
            ConvertHex(input);
            ADD_FAILURE() << "no error for " << text(input);
        } catch (const EConvertError& e) {
            // The dollar is put in front of whatever was entered, so the input "$FF" is reported
            // as '$$FF'.
            EXPECT_EQ(e.Message(),
                      QStringLiteral("'$") + input + QStringLiteral("' ist kein gültiger Integerwert"));
        }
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
