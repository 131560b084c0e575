#include <gtest/gtest.h>

#include "EcuFixture.h"

TEST(DecodePermanentDtcs, ReadsBothLayoutsAndRefusesMessagesNotWhole) {
    struct Case {
        const char* message;
        TReplyLayout layout;
        bool whole;
        QStringList codes;
    };
    const Case cases[] = {
        {"4A013304200000", TReplyLayout::KLine, true, {"P0133", "P0420"}},
        {"4A000000000000", TReplyLayout::KLine, true, {}},
        {"4A0133042000", TReplyLayout::KLine, false, {}},
        // Off CAN an odd number of bytes after "4A" is a count form, when
        // its codes are all there and only "00 00" follows them.
        {"4A0201330420", TReplyLayout::KLine, true, {"P0133", "P0420"}},
        {"4A0101330000", TReplyLayout::KLine, true, {"P0133"}},
        {"4A00", TReplyLayout::KLine, true, {}},
        {"4A0301330420", TReplyLayout::KLine, false, {}},
        {"4A0101330420", TReplyLayout::KLine, false, {}},
        {"4A01330420000000", TReplyLayout::KLine, false, {}},
        {"4A0201330420", TReplyLayout::Can, true, {"P0133", "P0420"}},
        {"4A00", TReplyLayout::Can, true, {}},
        {"4A03013304200", TReplyLayout::Can, false, {}},  // a code short
        {"4A", TReplyLayout::Can, false, {}},
        {"4A013304200000", TReplyLayout::Unknown, true, {"P0133", "P0420"}},
        {"4A0201330420", TReplyLayout::Unknown, true, {"P0133", "P0420"}},
        {"430133", TReplyLayout::Can, false, {}},
        {"4A01XY", TReplyLayout::Can, false, {}},
    };
    for (const Case& c : cases) {
        QStringList codes;
        EXPECT_EQ(DecodePermanentDtcs(c.message, c.layout, codes), c.whole) << c.message;
        if (c.whole) {
            EXPECT_EQ(codes, c.codes) << c.message;
        }
    }
}

TEST_F(ServiceTest, PermanentCodesOfSeveralEcusNoneAndNotRead) {
    ChipFamily = TChipFamily::Elm327;
    ObdProtocol = 6;
    struct Case {
        const char* reply;  // nullptr: silence
        bool shown;         // worth a line: the car has $0A, or its answer went wrong
        bool whole;         // read, and nothing says more may exist
        QStringList codes;
    };
    const Case cases[] = {
        {"4A 01 01 33\r4A 02 04 20 01 33", true, true, {"P0133", "P0420"}},
        {"4A 00", true, true, {}},
        {"NO DATA", false, false, {}},
        {"7F 0A 11", false, false, {}},
        // one ECU's count promises a code that is not there
        {"4A 02 01 33\r4A 00", true, false, {}},
        {nullptr, true, false, {}},
    };
    for (const Case& c : cases) {
        if (c.reply != nullptr)
            answer("0A", c.reply);
        else
            ecu->replies.remove("0A");
        const TCodeList p = ReadPermanentDtcs();
        const char* what = c.reply ? c.reply : "silence";
        EXPECT_EQ(ShowPermanentDtcs(p), c.shown) << what;
        EXPECT_EQ(p.Read && !p.MayBeIncomplete, c.whole) << what;
        if (c.whole) {
            EXPECT_EQ(p.Codes, c.codes) << what;
        }
    }
}
