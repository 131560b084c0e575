#include <gtest/gtest.h>

#include "EcuFixture.h"

namespace {

// One test as a line: name, value, minimum, maximum, unit, verdict; "!" and
// the note's start where it says the values are raw or not read.
QString Line(const TMonitorTest& t) {
    QString line = QStringLiteral("%1|%2|%3|%4|%5|%6")
                       .arg(t.Name(), t.Value, t.Minimum, t.Maximum, t.Unit, VerdictText(t.Verdict));
    if (!t.Read || t.Note.contains(QStringLiteral("raw")) || t.Note.contains(QStringLiteral("unknown"))) {
        line += QStringLiteral("|!") + t.Note;
    }
    return line;
}

QStringList Lines(const QList<TMonitorTest>& tests) {
    QStringList lines;
    for (const TMonitorTest& t : tests) lines.append(Line(t));
    return lines;
}

struct TestResultCase {
    const char* what;
    QStringList messages;
    int id;
    TReplyLayout layout;
    QStringList expected;
};

const TestResultCase kTestResultCases[] = {
    {"a record cut short makes the reply one of the wrong length",
     {"4601010A0DAC0CE40E7405100048000000"},
     0x01,
     TReplyLayout::Can,
     {"O2 Sensor Bank 1 - Sensor 1 - all tests|not read|||||!a reply of the wrong length"}},
    {"a MID with several TIDs, in their units",
     {"4601010A0DAC0CE40E740510004800000064"},
     0x01,
     TReplyLayout::Can,
     {"O2 Sensor Bank 1 - Sensor 1 - Rich to lean sensor threshold voltage|427.0|402.6|451.4|mV|PASS",
      "O2 Sensor Bank 1 - Sensor 1 - Rich to lean sensor switch time|72|0|100|ms|PASS"}},
    {"a test at its limit passes, one over fails",
     {"4621800100C80000012C", "4621800101900000012C"},
     0x21,
     TReplyLayout::Can,
     {"Catalyst Monitor Bank 1 - Test $80|200|0|300||PASS",
      "Catalyst Monitor Bank 1 - Test $80|400|0|300||FAIL"}},
    {"a minimum equal to the maximum",
     {"4621800112341234123"
      "4"},
     0x21,
     TReplyLayout::Can,
     {"Catalyst Monitor Bank 1 - Test $80|4660|4660|4660||PASS"}},
    {"a negative value with its sign",
     {"463181AFFF38FC1803E8"},
     0x31,
     TReplyLayout::Can,
     {"EGR Monitor Bank 1 - Test $81|-2.00|-10.00|10.00|%|PASS"}},
    {"signed limits compare as signed",
     {"463181AF0000FC18FF38"},
     0x31,
     TReplyLayout::Can,
     {"EGR Monitor Bank 1 - Test $81|0.00|-10.00|-2.00|%|FAIL"}},
    {"an offset scaling",
     {"46A1851601900000FFFF"},
     0xA1,
     TReplyLayout::Can,
     {"Misfire Monitor General Data - Test $85|0.0|-40.0|6513.5|\u00B0C|PASS"}},
    {"misfire counts of one cylinder",
     {"46A40B2400250000FFFF0C2400070000FFFF"},
     0xA4,
     TReplyLayout::Can,
     {"Misfire Cylinder 3 Data - EWMA misfire counts for last ten driving cycles|37|0|65535|counts|PASS",
      "Misfire Cylinder 3 Data - Misfire counts for last/current driving cycles|7|0|65535|counts|PASS"}},
    {"an unknown unit and scaling ID stays raw and unjudged",
     {"463D9170012C00000064"},
     0x3D,
     TReplyLayout::Can,
     {"Purge Flow Monitor - Test $91|300|0|100|||!unknown unit and scaling ID $70: raw values"}},
    {"a reply of the wrong length",
     {"46218001"},
     0x21,
     TReplyLayout::Can,
     {"Catalyst Monitor Bank 1 - all tests|not read|||||!a reply of the wrong length"}},
    {"two ECUs answer the same MID",
     {"4621800100C80000012C", "4621800100100000012C"},
     0x21,
     TReplyLayout::Can,
     {"Catalyst Monitor Bank 1 - Test $80|200|0|300||PASS",
      "Catalyst Monitor Bank 1 - Test $80|16|0|300||PASS"}},
    {"another MID's answer is not this one's", {"4622800100C80000012C"}, 0x21, TReplyLayout::Can, {}},
    {"off CAN a maximum",
     {"460111019A0258"},
     0x01,
     TReplyLayout::KLine,
     {"Test $01 - Component $11|410||600||PASS|!scaled by the manufacturer: raw values"}},
    {"off CAN a minimum (bit 7 of the component ID)",
     {"46029100500064"},
     0x02,
     TReplyLayout::KLine,
     {"Test $02 - Component $11|80|100|||FAIL|!scaled by the manufacturer: raw values"}},
    {"off CAN at its limit",
     {"460511012C012C"},
     0x05,
     TReplyLayout::KLine,
     {"Test $05 - Component $11|300||300||PASS|!scaled by the manufacturer: raw values"}},
    {"off CAN a reply of the wrong length",
     {"460111019A02"},
     0x01,
     TReplyLayout::KLine,
     {"Test $01 - result|not read|||||!a reply of the wrong length"}},
    {"an unnamed protocol: seven bytes are the K-line form",
     {"460111019A0258"},
     0x01,
     TReplyLayout::Unknown,
     {"Test $01 - Component $11|410||600||PASS|!scaled by the manufacturer: raw values"}},
    {"an unnamed protocol: a record is the CAN form",
     {"4621800100C80000012C"},
     0x21,
     TReplyLayout::Unknown,
     {"Catalyst Monitor Bank 1 - Test $80|200|0|300||PASS"}},
    {"negative response", {"7F0612"}, 0x21, TReplyLayout::Can, {}},
};

}  // namespace

TEST(DecodeTestResults, GiveValuesInTheirUnitsAndJudgeOnlyWhatTheEcuSent) {
    for (const TestResultCase& c : kTestResultCases) {
        EXPECT_EQ(Lines(DecodeTestResults(c.messages, c.id, c.layout)), c.expected) << c.what;
    }
}

TEST(DecodeTestResults, JoinsARecordSplitOverCanFrames) {
    const QStringList lines{"012", "0: 46 01 01 0A 0D AC", "1: 0C E4 0E 74 05 10 00",
                            "2: 48 00 00 00 64 AA AA"};
    EXPECT_EQ(
        Lines(DecodeTestResults(SplitEcuMessages(lines, TReplyLayout::Can), 0x01, TReplyLayout::Can)),
        QStringList(
            {"O2 Sensor Bank 1 - Sensor 1 - Rich to lean sensor threshold voltage|427.0|402.6|451.4|mV|PASS",
             "O2 Sensor Bank 1 - Sensor 1 - Rich to lean sensor switch time|72|0|100|ms|PASS"}));
    // A frame lost on the way leaves no message, so no record made of the rest.
    const QStringList lost{"012", "0: 46 01 01 0A 0D AC", "2: 48 00 00 00 64 AA AA"};
    EXPECT_TRUE(
        DecodeTestResults(SplitEcuMessages(lost, TReplyLayout::Can), 0x01, TReplyLayout::Can).isEmpty());
}

TEST(DecodeO2SensorTests, ScaleTidsOneToTenAndJudgeOnlyResults) {
    const TO2Sensor sensor{1, "O2 Sensor Bank 1 - Sensor 1", 0x14};
    struct Case {
        const char* message;
        int tid;
        const char* expected;  // "" for none
    };
    const Case cases[] = {
        {"4501015A0000", 0x01, "Rich to lean sensor threshold voltage|0.450|0.000|0.000|V|"},
        {"450501120019", 0x05, "Rich to lean sensor switch time|0.072|0.000|0.100|s|PASS"},
        {"450701141428", 0x07, "Minimum sensor voltage for test cycle|0.100|0.100|0.200|V|PASS"},
        {"450801A0B4FF", 0x08, "Maximum sensor voltage for test cycle|0.800|0.900|1.275|V|FAIL"},
        {"4509011E0532", 0x09, "Time between sensor transitions|1.20|0.20|2.00|s|PASS"},
        {"450A01FF0000", 0x0A, "Sensor period|10.20|0.00|0.00|s|FAIL"},
        {"452101100020", 0x21, "Test $21|16|0|32||PASS|!scaled by the manufacturer: raw values"},
        {"45050112", 0x05, "Rich to lean sensor switch time|not read|||||!a reply of the wrong length"},
        {"450502120019", 0x05, ""},  // the second sensor's
        {"7F0512", 0x05, ""},
    };
    for (const Case& c : cases) {
        const QStringList lines = Lines(DecodeO2SensorTests({c.message}, c.tid, sensor));
        const QString expected = QString::fromUtf8(c.expected);
        EXPECT_EQ(lines, expected.isEmpty() ? QStringList() : QStringList({sensor.Name + " - " + expected}))
            << c.message;
    }
}

TEST(O2SensorsOf, NameTheSensorsByTheirPid) {
    auto names = [](int locations, bool fourBanks) {
        QStringList out;
        for (const TO2Sensor& s : O2SensorsOf(locations, fourBanks))
            out.append(QStringLiteral("%1 %2 %3").arg(s.Number).arg(s.Name).arg(s.Pid, 0, 16));
        return out;
    };
    EXPECT_EQ(names(0x03, false),
              QStringList({"1 O2 Sensor Bank 1 - Sensor 1 14", "2 O2 Sensor Bank 1 - Sensor 2 15"}));
    EXPECT_EQ(names(0x11, false),
              QStringList({"1 O2 Sensor Bank 1 - Sensor 1 14", "5 O2 Sensor Bank 2 - Sensor 1 18"}));
    EXPECT_EQ(names(0x84, true),
              QStringList({"3 O2 Sensor Bank 2 - Sensor 1 16", "8 O2 Sensor Bank 4 - Sensor 2 1b"}));
    EXPECT_TRUE(names(0x00, false).isEmpty());
}

TEST(DecodeSupportedIds, JoinsTheBitmapsOfEveryEcu) {
    EXPECT_EQ(DecodeSupportedIds({"4600C0000001"}, "4600", 0x00), QList<int>({0x01, 0x02, 0x20}));
    EXPECT_EQ(DecodeSupportedIds({"46208000000", "462080000000", "462000000080"}, "4620", 0x20),
              QList<int>({0x21, 0x39}));
    EXPECT_EQ(DecodeSupportedIds({"45000180000000"}, "450001", 0x00), QList<int>({0x01}));
    EXPECT_EQ(DecodeSupportedIds({"45000280000000", "7F0512", "NO DATA"}, "450001", 0x00), QList<int>());
    EXPECT_EQ(DecodeSupportedIds({"46E000000001"}, "46E0", 0xE0), QList<int>());  // no ID $100
}

TEST(ScaleTestValue, KnowsTheTableAndSaysWhenItDoesNot) {
    struct Case {
        int id;
        int raw;
        const char* text;
        const char* unit;
        bool known;
    };
    const Case cases[] = {
        {0x01, 65535, "65535", "", true},
        {0x0B, 1234, "1.234", "V", true},
        {0x10, 72, "72", "ms", true},
        {0x16, 0, "-40.0", "\u00B0C", true},
        {0x1E, 32768, "0.9994", "lambda", true},
        {0x81, 0xFFFF, "-1", "", true},
        {0x8C, 0x8000, "-327.68", "V", true},
        {0x96, 0x7FFF, "3276.7", "\u00B0C", true},
        {0x39, 32768, "0.00", "%", true},
        {0x24, 3, "3", "counts", true},
        {0x00, 5, "5", "", false},
        {0x70, 300, "300", "", false},
    };
    for (const Case& c : cases) {
        const TScaledValue v = ScaleTestValue(c.id, c.raw);
        EXPECT_EQ(v.Text, QString::fromUtf8(c.text)) << c.id;
        EXPECT_EQ(v.Unit, QString::fromUtf8(c.unit)) << c.id;
        EXPECT_EQ(v.Known, c.known) << c.id;
    }
    EXPECT_EQ(MonitorName(0x05), "O2 Sensor Bank 2 - Sensor 1");
    EXPECT_EQ(MonitorName(0x48), "O2 Sensor Heater Bank 2 - Sensor 4");
    EXPECT_EQ(MonitorName(0xAD), "Misfire Cylinder 12 Data");
    EXPECT_EQ(MonitorName(0xE3), "MID $E3");
    EXPECT_EQ(TestName(0x0C), "Misfire counts for last/current driving cycles");
    EXPECT_EQ(TestName(0x0D), "Test $0D");
}

TEST_F(ServiceTest, MonitorTestsOfAKLineCarAskEverySensorAndEveryTest) {
    Mode01->SupportedPids[0x12] = true;  // PID $13
    answer("0113", "41 13 03");
    answer("050001", "45 00 01 88 00 00 00");  // TIDs $01 and $05
    answer("050101", "45 01 01 5A 00 00");
    answer("050501", "45 05 01 12 00 19");
    answer("050002", "NO DATA");
    answer("0600", "46 00 C0 00 00 00");
    answer("0601", "46 01 11 01 9A 02 58");
    // "0602" stays unanswered
    const TMonitorTests tests = ReadMonitorTests();
    EXPECT_EQ(ecu->requests,
              QStringList({"0113", "050001", "050101", "050501", "050002", "0600", "0601", "0602"}));
    EXPECT_TRUE(tests.Read) << tests.Reason.toStdString();
    EXPECT_EQ(Lines(tests.Tests),
              QStringList(
                  {"O2 Sensor Bank 1 - Sensor 1 - Rich to lean sensor threshold voltage|0.450|0.000|0.000|V|",
                   "O2 Sensor Bank 1 - Sensor 1 - Rich to lean sensor switch time|0.072|0.000|0.100|s|PASS",
                   "Test $01 - Component $11|410||600||PASS|!scaled by the manufacturer: raw values",
                   "Test $02 - result|not read|||||!no answer to 0602 (no prompt)"}));
    EXPECT_EQ(tests.Count(TTestVerdict::Pass), 2);
    EXPECT_EQ(tests.Count(TTestVerdict::Fail), 0);
}

TEST_F(ServiceTest, MonitorTestsOfACanCarFollowTheBitmapsAndSkipServiceFive) {
    ChipFamily = TChipFamily::Elm327;
    ObdProtocol = 6;
    Mode01->SupportedPids[0x12] = true;
    answer("0600", "46 00 80 00 00 01");
    answer("0620", "46 20 80 00 00 00");
    answer("0601", "012\r0: 46 01 01 0A 0D AC\r1: 0C E4 0E 74 05 10 00\r2: 48 00 00 00 64 AA AA");
    answer("0621", "46 21 80 01 01 90 00 00 01 2C");
    const TMonitorTests tests = ReadMonitorTests();
    EXPECT_EQ(ecu->requests, QStringList({"0600", "0620", "0601", "0621"}));
    EXPECT_TRUE(tests.Read);
    EXPECT_EQ(tests.Count(TTestVerdict::Pass), 2);
    EXPECT_EQ(tests.Count(TTestVerdict::Fail), 1);
    EXPECT_EQ(Line(tests.Tests.last()), "Catalyst Monitor Bank 1 - Test $80|400|0|300||FAIL");
}

TEST_F(ServiceTest, AnEcuWithoutServiceSixHasNoTestsAndSilenceIsNotRead) {
    ChipFamily = TChipFamily::Elm327;
    ObdProtocol = 6;
    for (const char* reply : {"NO DATA", "7F 06 11"}) {
        answer("0600", reply);
        const TMonitorTests tests = ReadMonitorTests();
        EXPECT_TRUE(tests.Read) << reply;
        EXPECT_TRUE(tests.Tests.isEmpty()) << reply;
    }
    // A MID the bitmap announced but the ECU refuses.
    answer("0600", "46 00 80 00 00 00");
    answer("0601", "7F 06 12");
    const TMonitorTests refused = ReadMonitorTests();
    EXPECT_TRUE(refused.Read);
    EXPECT_EQ(Lines(refused.Tests),
              QStringList({"O2 Sensor Bank 1 - Sensor 1 - all tests|not read|||||!negative "
                           "response 7F0612 to 0601"}));
    ecu->replies.remove("0600");
    const TMonitorTests silent = ReadMonitorTests();
    EXPECT_FALSE(silent.Read);
    EXPECT_EQ(silent.Reason, "no answer to 0600 (no prompt)");
}
