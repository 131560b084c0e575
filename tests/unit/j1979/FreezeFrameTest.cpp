#include <gtest/gtest.h>

#include "EcuFixture.h"
#include "j1979/Units.h"

TEST(DecodeFreezeFrameDtc, ReadsTheCodeAfterTheFrameByte) {
    struct Case {
        const char* reply;
        QStringList codes;
    };
    const Case cases[] = {
        {"4202000133", {"P0133"}},
        {"4202000000", {}},
        {"7F 02 12", {}},
        {"DEMO", {}},
        {"42020001", {}},
        {"420C00C1A2", {"U01A2"}},  // another PID is read like $02
        {"42", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeFreezeFrameDtc(c.reply), c.codes) << c.reply;
    }
}

TEST_F(ServiceTest, FreezeFrameReadsSendFrameZeroRequests) {
    answer("020200", "42 02 00 01 33");
    answer("020C00", "42 0C 00 1A F8");
    answer("020500", "42 05 00 50");
    answer("021300", "42 13 00 03");
    EXPECT_EQ(Mode02->ReadFreezeFrameDtc().Codes, QStringList({"P0133"}));
    QString rpm, coolant, location;
    Mode02->ReadFreezeFrameData("02", "0C", "00", rpm);
    Mode02->ReadFreezeFrameData("02", "05", "00", coolant);
    Mode02->ReadFreezeFrameData("02", "13", "00", location);
    EXPECT_EQ(rpm, " 1726");
    EXPECT_EQ(coolant, "40");
    EXPECT_EQ(location, "O2 location 1-2");
    EXPECT_EQ(ecu->requests, QStringList({"020200", "020C00", "020500", "021300"}));
}

TEST_F(ServiceTest, FreezeFrameDataRefusesPidsAndOtherServicesWithoutARequest) {
    QString value;
    Mode02->ReadFreezeFrameData("02", "00", "00", value);
    EXPECT_EQ(value, "N/A");
    Mode02->ReadFreezeFrameData("02", "C5", "00", value);
    EXPECT_EQ(value, "Error");
    Mode02->ReadFreezeFrameData("01", "0C", "00", value);
    EXPECT_EQ(value, "Error");
    EXPECT_TRUE(ecu->requests.isEmpty());
}

TEST_F(ServiceTest, FreezeFrameDataGivesErrorOrRaisesForBadReplies) {
    answer("020D00", "7F 02 12");
    QString value;
    Mode02->ReadFreezeFrameData("02", "0D", "00", value);
    EXPECT_EQ(value, "Error");
    answer("020D00", "42 0D 00");  // no data byte after the frame
    EXPECT_EQ(ConversionErrorOf([&] { Mode02->ReadFreezeFrameData("02", "0D", "00", value); }),
              "'$' ist kein gültiger Integerwert");
    answer("020C00", "42 0C 00 1A");
    EXPECT_EQ(ConversionErrorOf([&] { Mode02->ReadFreezeFrameData("02", "0C", "00", value); }),
              "'$1A' ist kein gültiger Integerwert");
}

// The code that froze frame 0 is one of three outcomes, and an answer for
// another frame is neither its code nor its value.
TEST_F(ServiceTest, FreezeFrameCodeIsReadNoneOrNotReadWithItsReason) {
    struct Case {
        const char* reply;  // nullptr: no answer at all
        const char* shown;  // CodesText: the code, "" for none, or why not
    };
    const Case cases[] = {
        {"42 02 00 01 33", "P0133"},
        {"42 02 00 00 00", ""},
        {"42 02 00 00 00\r42 02 00 03 00", "P0300"},
        {"42 02 01 01 33", "not read (not a code message: 42 02 01 01 33)"},
        {"42 02 00 01", "not read (not a code message: 42 02 00 01)"},
        {"NO DATA", "not read (no answer: NO DATA)"},
        {"7F 02 12", "not read (negative response: 7F 02 12)"},
        {"STOPPED", "not read (interface error: STOPPED)"},
        {nullptr, "not read (interface error: no prompt)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply ? c.reply : "silence");
        ecu->replies.clear();
        if (c.reply)
            answer("020200", c.reply);
        EXPECT_EQ(CodesText(Mode02->ReadFreezeFrameDtc()), QString::fromLatin1(c.shown));
    }
    answer("020C00", "42 0C 01 1A F8");
    QString rpm;
    Mode02->ReadFreezeFrameData("02", "0C", "00", rpm);
    EXPECT_EQ(rpm, "Error") << "frame 01's value is not frame 0's";
}

// A frame read in one system and shown in the other gives each number as a
// read in that system would: decoded again from its answer, not converted
// from its rounded text (a boost of 2.4375 kPa, "2.4", is 0.354 psi: "0.4").
TEST_F(ServiceTest, FreezeFrameValuesShowInTheOtherUnitsAsReadInThem) {
    struct TMetricAfter {
        ~TMetricAfter() { SetUnitSystem(TUnitSystem::Metric); }
    } metricAfter;
    answer("020D00", "42 0D 00 64");
    answer("026600", "42 66 00 03 01 43 00 06");
    answer("027000", "42 70 00 01 00 4E 00 00 00 00 00 00 00");
    answer("022F00", "42 2F 00 80");
    answer("024200", "42 42 00 0E");  // cut short: no value in any units
    for (const int pid : {0x0D, 0x2F, 0x42, 0x66, 0x70}) Mode02->SupportedPids[pid - 1] = true;
    const QStringList us{"62", "50.2", "Error", "sensor A 1.34 lb/min, sensor B 0.02 lb/min",
                         "commanded A 0.4 psi"};
    const QStringList metric{"100", "50.2", "Error", "sensor A 10.09 g/s, sensor B 0.19 g/s",
                             "commanded A 2.4 kPa"};
    const auto values = [](const QList<TFreezeFrameValue>& frame) {
        QStringList texts;
        for (const TFreezeFrameValue& v : frame) texts << ShownFrameValue(v);
        return texts;
    };
    for (const TUnitSystem readIn : {TUnitSystem::Metric, TUnitSystem::Us}) {
        SetUnitSystem(readIn);
        const QList<TFreezeFrameValue> frame = Mode02->ReadFreezeFrameValues();
        QStringList read;
        for (const TFreezeFrameValue& v : frame) read << v.Value;
        EXPECT_EQ(read, readIn == TUnitSystem::Us ? us : metric);
        SetUnitSystem(TUnitSystem::Us);
        EXPECT_EQ(values(frame), us);
        SetUnitSystem(TUnitSystem::Metric);
        EXPECT_EQ(values(frame), metric);
    }
}
