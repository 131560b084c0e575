#include <gtest/gtest.h>

#include <QLocale>

#include "EcuFixture.h"
#include "j1979/NumberFormat.h"

TEST(IsBitSet, TestsOneBitAndUsesOnlyTheLowFiveBitsOfTheBitNumber) {
    struct Case {
        std::int32_t value;
        unsigned bit;
        bool set;
    };
    const Case cases[] = {{128, 7, true}, {128, 0, false}, {1, 0, true},           {1, 32, true},
                          {2, 33, true},  {-1, 31, true},  {0x40000000, 31, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsBitSet(c.value, c.bit), c.set) << c.value << " bit " << c.bit;
    }
}

TEST(HexToInt, ReadsHexDigitsOfEitherCase) {
    struct Case {
        const char* text;
        std::int64_t value;
    };
    const Case cases[] = {
        {"0C", 12},  {"1AF8", 6904}, {"FFFFFFFF", 4294967295LL},      {"ff", 255},
        {"FF", 255}, {"00", 0},      {"7fffffffffffffff", INT64_MAX}, {"00000000000000000001", 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(HexToInt(QString::fromLatin1(c.text)), c.value) << c.text;
    }
}

TEST(HexToInt, RaisesTheConversionErrorWithThePrefixedText) {
    struct Case {
        QString text;
        QString message;
    };
    const Case cases[] = {
        {"", "'$' ist kein gültiger Integerwert"},
        {" 1", "'$ 1' ist kein gültiger Integerwert"},
        {"NO", "'$NO' ist kein gültiger Integerwert"},
        {"$1", "'$$1' ist kein gültiger Integerwert"},
        {"-1", "'$-1' ist kein gültiger Integerwert"},
        {"0x1", "'$0x1' ist kein gültiger Integerwert"},
        {"1 ", "'$1 ' ist kein gültiger Integerwert"},
        {QStringView(u"1\u00C4").toString(),
         QStringView(u"'$1\u00C4' ist kein gültiger Integerwert").toString()},
        // seventeen significant digits do not fit 64 bits
        {"10000000000000000", "'$10000000000000000' ist kein gültiger Integerwert"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConversionErrorOf([&] { HexToInt(c.text); }), c.message) << c.text.toStdString();
    }
}

TEST(HexToInt, ConversionErrorIsARuntimeErrorCarryingTheMessage) {
    try {
        HexToInt(QStringLiteral("NO"));
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringView(u"'$NO' ist kein gültiger Integerwert").toString());
    }
}

TEST(IntToBin, WritesHighBitPlusOneDigits) {
    EXPECT_EQ(IntToBin(5, 7), "00000101");
    EXPECT_EQ(IntToBin(-1, 31), QString(32, QLatin1Char('1')));
    EXPECT_EQ(IntToBin(5, -1), "");
    EXPECT_EQ(IntToBin(5, 0), "1");
    EXPECT_EQ(IntToBin(0x80000000, 31), "1" + QString(31, QLatin1Char('0')));
}

TEST(BinToInt, CountsOnlyTheOnes) {
    struct Case {
        QString text;
        std::int64_t value;
    };
    const Case cases[] = {
        {"1010", 10},
        {"", 0},
        {"12x1", 9},
        {QString(32, QLatin1Char('1')), 4294967295LL},
        // beyond 64 characters only the last 64 count
        {"1" + QString(64, QLatin1Char('0')), 0},
        {"1" + QString(64, QLatin1Char('0')) + "1", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BinToInt(c.text), c.value) << c.text.toStdString();
    }
}

TEST(HexGroupAt, RaisesForAGroupTheReplyDoesNotHoldInFull) {
    EXPECT_EQ(HexGroupAt("410C1AF8", 5), 0x1A);
    EXPECT_EQ(HexGroupAt("410C1AF8", 5, 4), 0x1AF8);
    EXPECT_EQ(ConversionErrorOf([] { HexGroupAt("410C1", 5); }), "'$1' ist kein gültiger Integerwert");
    EXPECT_EQ(ConversionErrorOf([] { HexGroupAt("410C", 5); }), "'$' ist kein gültiger Integerwert");
    EXPECT_EQ(ConversionErrorOf([] { HexGroupAt("410CNO", 5); }), "'$NO' ist kein gültiger Integerwert");
}

TEST(FormatFixed, PadsRoundsHalvesAwayFromZeroAndNeverCuts) {
    struct Case {
        double value;
        int width;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {0.0, 4, 1, " 0.0"},
        {750.0, 5, 0, "  750"},
        {5.0, 2, 0, " 5"},
        {6.25, 3, 1, "6.3"},
        {10.5, 2, 0, "11"},
        {-0.5, 2, 0, "-1"},
        {-6.25, 3, 1, "-6.3"},
        {1726.0, 5, 0, " 1726"},
        {12345.6, 3, 1, "12345.6"},
        {9.96, 3, 1, "10.0"},
        {99.95, 1, 1, "100.0"},
        {0.04, 3, 1, "0.0"},
        {-0.04, 3, 1, "0.0"},
        {0.035, 1, 3, "0.035"},
        {655.35, 3, 2, "655.35"},
        // 250 * 0.3922 is 98.05 in decimal but 98.04999... as a double
        {250 * 0.3922, 3, 1, "98.1"},
        {(253 - 128) * 0.7812, 3, 1, "97.7"},
        {(3 - 128) * 0.7812, 3, 1, "-97.7"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatFixed(c.value, c.width, c.decimals), QString::fromLatin1(c.text)) << c.value;
    }
}

TEST(FormatFixed, UsesTheDecimalSeparatorOfTheRegionalSettings) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatFixed(50.196, 4, 1), "50,2");
    QLocale::setDefault(saved);
    EXPECT_EQ(FormatFixed(50.196, 4, 1), "50.2");
}
