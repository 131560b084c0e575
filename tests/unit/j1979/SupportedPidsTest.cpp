#include <gtest/gtest.h>

#include "EcuFixture.h"
#include "support/LogFile.h"

namespace {

TSupportedPids PidsOf(std::initializer_list<int> pids) {
    TSupportedPids flags;
    for (int pid : pids) {
        flags[pid - 1] = true;
    }
    return flags;
}

}  // namespace

TEST(DecodeSupportedPids, ReadsTheFirstBitmapAfterTheResponseCode) {
    struct Case {
        const char* service;
        const char* reply;
        TSupportedPids flags;
    };
    const TSupportedPids demo01 = PidsOf({0x01, 0x03, 0x04, 0x05, 0x06, 0x07, 0x0C, 0x0D, 0x0E, 0x0F, 0x10,
                                          0x11, 0x12, 0x13, 0x15, 0x1C, 0x20});
    const Case cases[] = {
        {"01", "4100BE1FE811", demo01},
        {"09", "490055000000", PidsOf({0x02, 0x04, 0x06, 0x08})},
        {"02", "4200007E180000", PidsOf({0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x0C, 0x0D})},
        {"01", "4100BE1FE811410080000001", demo01},  // a second ECU is not read
        {"01", "7F 01 12", {}},
        {"01", "Error", {}},
        {"01", "DEMO", {}},
        {"01", "4101BE1FE811", {}},  // another PID
        // K-line ECUs put message number 01 in front of the service $09 bitmap
        {"09", "490001FC000000", PidsOf({0x01, 0x02, 0x03, 0x04, 0x05, 0x06})},
        {"09", "490001FC000000490001C0000000", PidsOf({0x01, 0x02, 0x03, 0x04, 0x05, 0x06})},
        {"09", "490001000000", PidsOf({0x08})},
        {"09", "490001000000490001FC000000", PidsOf({0x08})},
        // a second ECU's negative response ends an answer like its end
        {"09", "490001FC0000007F0912", PidsOf({0x01, 0x02, 0x03, 0x04, 0x05, 0x06})},
        {"09", "4900550000007F0912", PidsOf({0x02, 0x04, 0x06, 0x08})},
        {"01", "410001FC000000", PidsOf({0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E})},
    };
    for (const Case& c : cases) {
        TSupportedPids flags = PidsOf({0x1F});  // filled over, not merged
        DecodeSupportedPids(c.service, c.reply, flags);
        EXPECT_EQ(flags, c.flags) << c.service << " " << c.reply;
    }
}

TEST(DecodeSupportedPids, RaisesForABitmapCutShortOnceTheBytesBeforeAreStored) {
    struct Case {
        const char* reply;
        TSupportedPids flags;  // after the conversion error
    };
    // Flags of bytes that never converted keep what they held.
    const TSupportedPids before = PidsOf({0x05, 0x1F});
    const Case cases[] = {
        {"4100", before},
        {"4100BE1F", PidsOf({0x01, 0x03, 0x04, 0x05, 0x06, 0x07, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x1F})},
        {"4100BE1FE81", PidsOf({0x01, 0x03, 0x04, 0x05, 0x06, 0x07, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12,
                                0x13, 0x15, 0x1F})},
        {"4100BEXY", PidsOf({0x01, 0x03, 0x04, 0x05, 0x06, 0x07, 0x1F})},
    };
    for (const Case& c : cases) {
        TSupportedPids flags = before;
        EXPECT_THROW(DecodeSupportedPids("01", c.reply, flags), EConvertError) << c.reply;
        EXPECT_EQ(flags, c.flags) << c.reply;
    }
}

TEST(IsPidSupported, ReadsTheFlagOfThePid) {
    TSupportedPids flags;
    DecodeSupportedPids("09", "490055000000", flags);
    EXPECT_TRUE(IsPidSupported(flags, "02"));
    EXPECT_TRUE(IsPidSupported(flags, "04"));
    EXPECT_TRUE(IsPidSupported(flags, "06"));
    EXPECT_FALSE(IsPidSupported(flags, "01"));
    // outside $01 to $20 there is no flag to read
    EXPECT_FALSE(IsPidSupported(PidsOf({0x20}), "00"));
    EXPECT_FALSE(IsPidSupported(PidsOf({0x20}), "21"));
    EXPECT_FALSE(IsPidSupported(PidsOf({0x20}), "FFFFFFFFFFFFFFFF"));
}

TEST_F(ServiceTest, ReadSupportedPidsSendsTheFrameOnlyForService02) {
    answer("020000", "42 00 00 7E 18 00 00");
    answer("0600", "46 00 C0 00 00 01");
    ReadSupportedPids("02", "00", Mode02->SupportedPids);
    ReadSupportedPids("06", "00", Mode06->SupportedPids);
    EXPECT_EQ(ecu->requests, QStringList({"020000", "0600"}));
    EXPECT_EQ(Mode02->SupportedPids, PidsOf({0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x0C, 0x0D}));
    EXPECT_EQ(Mode06->SupportedPids, PidsOf({0x01, 0x02, 0x20}));
}

TEST_F(ServiceTest, CheckEcuPresentTriesThreeTimesUntilAReplyHolds41) {
    answer("0100", "7F 01 12");
    EXPECT_FALSE(CheckEcuPresent());
    EXPECT_EQ(ecu->requests, QStringList({"0100", "0100", "0100"}));

    ecu->requests.clear();
    ecu->replies.clear();  // silence
    EXPECT_FALSE(CheckEcuPresent());
    EXPECT_EQ(ecu->requests.size(), 3);

    ecu->requests.clear();
    answer("0100", "41 00 BE 1F E8 11");
    EXPECT_TRUE(CheckEcuPresent());
    EXPECT_EQ(ecu->requests, QStringList({"0100"}));
}

TEST_F(ServiceTest, InitOperationsReadTheirBitmapsAndReturnTrueEvenWithoutAnswer) {
    answer("0800", "48 00 80 00 00 00");
    EXPECT_TRUE(Mode02->Init());
    EXPECT_TRUE(Mode06->Init());
    EXPECT_TRUE(Mode08->Init());
    EXPECT_EQ(ecu->requests, QStringList({"020000", "0600", "0800"}));
    EXPECT_EQ(Mode02->SupportedPids, TSupportedPids{});
    EXPECT_EQ(Mode08->SupportedPids, PidsOf({0x01}));
}

// The bitmaps at $20 to $C0 of services $01 and $02, each asked for only when
// the one before lists it: several ECUs' joined, one cut short or claiming
// PIDs past $C4 said in the log, and none asked for past $C0.
TEST_F(ServiceTest, ReadSupportedPidsFollowsTheBitmapsAsFarAsEachSaysTheNextExists) {
    answer("0100", "41 00 80 00 00 01");
    answer("0120", "41 20 80 00 00 01\r41 20 00 01 00 00");
    answer("0140", "41 40 00 00 00 01");
    answer("0160", "41 60 00 00 00 01");
    answer("0180", "41 80 00 00 00 01");
    answer("01A0", "41 A0 00 00 00 01");
    answer("01C0", "41 C0 F8 00 00 01");
    ReadSupportedPids("01", "00", Mode01->SupportedPids);
    EXPECT_EQ(ecu->requests, QStringList({"0100", "0120", "0140", "0160", "0180", "01A0", "01C0"}));
    EXPECT_EQ(Mode01->SupportedPids,
              PidsOf({0x01, 0x20, 0x21, 0x30, 0x40, 0x60, 0x80, 0xA0, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4}));
    EXPECT_TRUE(
        ReadLogEvents(dir.path()).contains(" - 01C0: PIDs past C4 are listed but not read here: C5 E0"))
        << ReadLogEvents(dir.path()).join('\n').toStdString();

    // Freeze frame 0: the frame byte after the PID, in the request and the answer.
    ecu->requests.clear();
    answer("020000", "42 00 00 00 00 00 01");
    answer("022000", "42 20 00 00 01 00 00");
    ReadSupportedPids("02", "00", Mode02->SupportedPids);
    EXPECT_EQ(ecu->requests, QStringList({"020000", "022000"}));
    EXPECT_EQ(Mode02->SupportedPids, PidsOf({0x20, 0x30}));

    // Cut short: nothing of it is taken, the log says so, and no more is asked.
    ecu->requests.clear();
    answer("0120", "41 20 80 00");
    ReadSupportedPids("01", "00", Mode01->SupportedPids);
    EXPECT_EQ(ecu->requests, QStringList({"0100", "0120"}));
    EXPECT_EQ(Mode01->SupportedPids, PidsOf({0x01, 0x20}));
    EXPECT_TRUE(
        ReadLogEvents(dir.path()).contains(" - 0120: the bitmap \"41208000\" is cut short or garbled"))
        << ReadLogEvents(dir.path()).join('\n').toStdString();

    // No answer to the next bitmap: the PIDs beyond are not supported.
    ecu->requests.clear();
    ecu->replies.remove("0120");
    ReadSupportedPids("01", "00", Mode01->SupportedPids);
    EXPECT_EQ(ecu->requests, QStringList({"0100", "0120"}));
    EXPECT_EQ(Mode01->SupportedPids, PidsOf({0x01, 0x20}));
}
