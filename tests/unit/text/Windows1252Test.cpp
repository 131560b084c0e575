// The one code page codec of the program: what survives it, what becomes '?'.
#include "text/Windows1252.h"

#include <gtest/gtest.h>

namespace {

TEST(Windows1252, SafeKeepsWhatTheCodePageHoldsAndReplacesTheRest) {
    struct Case {
        QString text;
        QString safe;
    };
    // Characters below U+0100 are not all kept: 0x81 and 0x9D become '?' here, although decode()
    // produces them from those bytes.
    const Case cases[] = {
        {"plain ASCII\r\n", "plain ASCII\r\n"},
        {"'x' ist kein gültiger Integerwert", "'x' ist kein gültiger Integerwert"},
        {"90 °C, 5 µs, ÿ", "90 °C, 5 µs, ÿ"},
        {"€ „quoted“ — … ™ Ÿ Œ ž", "€ „quoted“ — … ™ Ÿ Œ ž"},
        {"Ω ≥ 3", "? ? 3"},
        {QString(QChar(0x81)) + QChar(0x9D), "??"},  // unassigned in the code page
        {"ok \U0001F697!", "ok ?!"},                 // one character outside the basic plane
        {"Ł", "?"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Windows1252::safe(c.text), c.safe) << c.text.toStdString();
    }
}

TEST(Windows1252, RoundTripAndUnmappableCharacters) {
    // Every character Windows-1252 defines, 0x80 to 0xFF, survives both ways.
    QString all;
    // The loop runs over the array of the literal, which includes its terminating zero; the check
    // keeps that out of the text.
    for (const char16_t c : u"€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ")
        if (c != 0)
            all.append(QChar(c));
    // From 0xA0 up the byte and the Unicode value are the same, so counting is enough; below that
    // the characters have to be listed.
    for (char16_t c = 0xA0; c <= 0xFF; ++c) all.append(QChar(c));
    const QByteArray bytes = Windows1252::encode(all);
    EXPECT_EQ(bytes.size(), all.size());
    EXPECT_EQ(static_cast<unsigned char>(bytes.at(0)), 0x80);
    EXPECT_EQ(Windows1252::decode(bytes), all);
    EXPECT_TRUE(Windows1252::canEncode(all));

    EXPECT_FALSE(Windows1252::canEncode(QStringLiteral("Łódź")));
    // Ł, ź and the emoji become one '?' each, while ó has the byte F3. The expected literal is
    // split because "\xf3d" would be read as one longer hex escape.
    EXPECT_EQ(Windows1252::encode(QStringLiteral("Łódź 😀")), QByteArray("?\xf3"
                                                                        "d? ?"))
        << "never the 0x1A end-of-file byte";
}

TEST(Windows1252, UnassignedBytesDecodeToTheirControlCharacters) {
    EXPECT_EQ(Windows1252::decode(QByteArray("\x81\x8d\x8f\x90\x9d", 5)),
              QString(QChar(0x81)) + QChar(0x8D) + QChar(0x8F) + QChar(0x90) + QChar(0x9D));
    EXPECT_EQ(Windows1252::decodeByte(0x80), QChar(0x20AC));
    // A zero character is data, not an end: the result has length 1, which is why the expected
    // array is built with a count.
    EXPECT_EQ(Windows1252::encode(QString(QChar(0))), QByteArray(1, '\0'));
}

}  // namespace
