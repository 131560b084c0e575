#include <gtest/gtest.h>

#include "EcuFixture.h"
#include "j1979/Units.h"
#include "support/LogFile.h"

namespace {

// One test as a line: name, value, minimum, maximum, unit, verdict; "!" and
// the note's start where it says the values are raw or not read.
// With its ECU in front ("7E9:") where the reply named one.
QString Line(const TMonitorTest& t) {
    QString line = QStringLiteral("%1|%2|%3|%4|%5|%6")
                       .arg(t.Name(), t.Value, t.Minimum, t.Maximum, t.Unit, VerdictText(t.Verdict));
    if (!t.Read || !t.Completed || t.Note.contains(QStringLiteral("raw")) ||
        t.Note.contains(QStringLiteral("unknown"))) {
        line += QStringLiteral("|!") + t.Note;
    }
    if (!t.Ecu.isEmpty())
        line.prepend(t.Ecu + QLatin1Char(':'));
    return line;
}

// One CAN service $06 record as J1979 lays it: MID, TID, unit and scaling
// ID, value, minimum, maximum.
QString Rec(int mid, int tid, int uas, int value, int minimum, int maximum) {
    return QStringLiteral("%1%2%3%4%5%6")
        .arg(mid, 2, 16, QLatin1Char('0'))
        .arg(tid, 2, 16, QLatin1Char('0'))
        .arg(uas, 2, 16, QLatin1Char('0'))
        .arg(value, 4, 16, QLatin1Char('0'))
        .arg(minimum, 4, 16, QLatin1Char('0'))
        .arg(maximum, 4, 16, QLatin1Char('0'))
        .toUpper();
}

// "46" and the records.
QString Reply(std::initializer_list<QString> records) {
    QString message = QStringLiteral("46");
    for (const QString& r : records) message += r;
    return message;
}

// Nine tests of one MID, the fifth over its maximum.
QString NineRecords() {
    QString message = QStringLiteral("46");
    for (int i = 0; i < 9; ++i) message += Rec(0xA2, 0x80 + i, 0x24, i == 4 ? 11 : i, 0, 10);
    return message;
}

QStringList NineLines() {
    QStringList lines;
    for (int i = 0; i < 9; ++i)
        lines << QStringLiteral("Misfire Cylinder 1 Data - Test $%1|%2|0|10|counts|%3")
                     .arg(0x80 + i, 2, 16)
                     .arg(i == 4 ? 11 : i)
                     .arg(i == 4 ? "FAIL" : "PASS");
    return lines;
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
    {"one record",
     {Reply({Rec(0x01, 0x01, 0x0A, 0x0DAC, 0x0CE4, 0x0E74)})},
     0x01,
     TReplyLayout::Can,
     {"O2 Sensor Bank 1 - Sensor 1 - Rich to lean sensor threshold voltage|427.0|402.6|451.4|mV|PASS"}},
    {"two records, each with its MID, in their units",
     {Reply({Rec(0x01, 0x01, 0x0A, 0x0DAC, 0x0CE4, 0x0E74), Rec(0x01, 0x05, 0x10, 72, 0, 100)})},
     0x01,
     TReplyLayout::Can,
     {"O2 Sensor Bank 1 - Sensor 1 - Rich to lean sensor threshold voltage|427.0|402.6|451.4|mV|PASS",
      "O2 Sensor Bank 1 - Sensor 1 - Rich to lean sensor switch time|72|0|100|ms|PASS"}},
    {"three records: a FAIL among them is not hidden",
     {Reply({Rec(0x21, 0x80, 0x20, 0xC0, 0, 0x80), Rec(0x21, 0x81, 0x10, 500, 100, 1000),
             Rec(0x21, 0x82, 0x3C, 1234, 1000, 2000)})},
     0x21,
     TReplyLayout::Can,
     {"Catalyst Monitor Bank 1 - Test $80|0.750|0.000|0.500|ratio|FAIL",
      "Catalyst Monitor Bank 1 - Test $81|500|100|1000|ms|PASS",
      "Catalyst Monitor Bank 1 - Test $82|123.4|100.0|200.0|\u00B5s|PASS"}},
    {"nine records of one MID", {NineRecords()}, 0xA2, TReplyLayout::Can, NineLines()},
    {"at the limits: equal passes, one step beyond fails",
     {Reply({Rec(0x21, 0x80, 0x01, 300, 0, 300), Rec(0x21, 0x81, 0x01, 301, 0, 300),
             Rec(0x21, 0x82, 0x01, 100, 100, 300), Rec(0x21, 0x83, 0x01, 99, 100, 300),
             Rec(0x21, 0x84, 0x01, 0x1234, 0x1234, 0x1234)})},
     0x21,
     TReplyLayout::Can,
     {"Catalyst Monitor Bank 1 - Test $80|300|0|300||PASS",
      "Catalyst Monitor Bank 1 - Test $81|301|0|300||FAIL",
      "Catalyst Monitor Bank 1 - Test $82|100|100|300||PASS",
      "Catalyst Monitor Bank 1 - Test $83|99|100|300||FAIL",
      "Catalyst Monitor Bank 1 - Test $84|4660|4660|4660||PASS"}},
    {"signed IDs: a negative value with its sign, signed limits compare as signed",
     {Reply({Rec(0x31, 0x81, 0xAF, 0xFF38, 0xFC18, 0x03E8), Rec(0x31, 0x82, 0xAF, 0x0000, 0xFC18, 0xFF38),
             Rec(0x31, 0x83, 0x8C, 0x8000, 0x8000, 0x7FFF), Rec(0x31, 0x84, 0x81, 0xFFFF, 0x8000, 0xFFFE)})},
     0x31,
     TReplyLayout::Can,
     {"EGR Monitor Bank 1 - Test $81|-2.00|-10.00|10.00|%|PASS",
      "EGR Monitor Bank 1 - Test $82|0.00|-10.00|-2.00|%|FAIL",
      "EGR Monitor Bank 1 - Test $83|-327.68|-327.68|327.67|V|PASS",
      "EGR Monitor Bank 1 - Test $84|-1|-32768|-2||FAIL"}},
    {"an unsigned ID keeps values from $8000 unsigned",
     {Reply({Rec(0xA4, 0x0B, 0x24, 0x9000, 0, 0x8FFF)})},
     0xA4,
     TReplyLayout::Can,
     {"Misfire Cylinder 3 Data - EWMA misfire counts for last ten driving cycles|36864|0|36863|counts|FAIL"}},
    {"an offset scaling",
     {Reply({Rec(0xA1, 0x85, 0x16, 0x0190, 0x0000, 0xFFFF)})},
     0xA1,
     TReplyLayout::Can,
     {"Misfire Monitor General Data - Test $85|0.0|-40.0|6513.5|\u00B0C|PASS"}},
    {"all zero is not completed, not a pass; a zero value within limits is a result",
     {Reply({Rec(0xA1, 0x85, 0x16, 0, 0, 0), Rec(0xA1, 0x86, 0x24, 0, 0, 10)})},
     0xA1,
     TReplyLayout::Can,
     {"Misfire Monitor General Data - Test $85|not completed|||||!value, minimum and maximum all zero: the "
      "test "
      "has not completed since the codes were cleared",
      "Misfire Monitor General Data - Test $86|0|0|10|counts|PASS"}},
    {"a true or false test",
     {Reply({Rec(0x3D, 0x90, 0x2E, 1, 0, 1), Rec(0x3D, 0x91, 0x2E, 0, 1, 1)})},
     0x3D,
     TReplyLayout::Can,
     {"Purge Flow Monitor - Test $90|true|false|true||PASS",
      "Purge Flow Monitor - Test $91|false|true|true||FAIL"}},
    {"an unknown unit and scaling ID is not read, with the raw numbers in its reason",
     {Reply({Rec(0x3D, 0x91, 0x70, 300, 0, 100)})},
     0x3D,
     TReplyLayout::Can,
     {"Purge Flow Monitor - Test $91|not read|||||!unknown unit and scaling ID $70: raw value 300, minimum "
      "0, "
      "maximum 100"}},
    {"a record cut by the chip: the reply is not read, nothing of it guessed",
     {Reply({Rec(0x01, 0x01, 0x0A, 0x0DAC, 0x0CE4, 0x0E74), QStringLiteral("01051000480000")})},
     0x01,
     TReplyLayout::Can,
     {"O2 Sensor Bank 1 - Sensor 1 - all tests|not read|||||!a reply of the wrong length: 16 bytes after 46, "
      "not records of 9 bytes"}},
    {"records of eight bytes without their MID fit no whole number of records",
     {"4601010A0DAC0CE40E740510004800000064"},
     0x01,
     TReplyLayout::Can,
     {"O2 Sensor Bank 1 - Sensor 1 - all tests|not read|||||!a reply of the wrong length: 17 bytes after 46, "
      "not records of 9 bytes"}},
    {"too short for one record",
     {"46218001"},
     0x21,
     TReplyLayout::Can,
     {"Catalyst Monitor Bank 1 - all tests|not read|||||!a reply of the wrong length: 3 bytes after 46, not "
      "records of 9 bytes"}},
    {"two ECUs answer the same MID",
     {Reply({Rec(0x21, 0x80, 0x01, 200, 0, 300)}), Reply({Rec(0x21, 0x80, 0x01, 16, 0, 300)})},
     0x21,
     TReplyLayout::Can,
     {"Catalyst Monitor Bank 1 - Test $80|200|0|300||PASS",
      "Catalyst Monitor Bank 1 - Test $80|16|0|300||PASS"}},
    {"another MID's records are not this one's, among this one's or alone",
     {Reply({Rec(0x21, 0x80, 0x01, 200, 0, 300), Rec(0x22, 0x80, 0x01, 900, 0, 300),
             Rec(0x21, 0x81, 0x01, 100, 0, 300)}),
      Reply({Rec(0x22, 0x80, 0x01, 200, 0, 300)})},
     0x21,
     TReplyLayout::Can,
     {"Catalyst Monitor Bank 1 - Test $80|200|0|300||PASS",
      "Catalyst Monitor Bank 1 - Test $81|100|0|300||PASS"}},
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

// A reply of two records is 19 bytes: three frames, the last padded. The
// length the first frame gives cuts the padding off, with and without
// headers; a frame lost leaves no message, so no record made of the rest.
TEST(DecodeTestResults, JoinsRecordsSplitOverCanFramesAndLeavesThePadding) {
    const QStringList expected{
        "O2 Sensor Bank 1 - Sensor 1 - Rich to lean sensor threshold voltage|427.0|402.6|451.4|mV|PASS",
        "O2 Sensor Bank 1 - Sensor 1 - Rich to lean sensor switch time|72|0|100|ms|PASS"};
    const QStringList lines{"013", "0: 46 01 01 0A 0D AC 0C", "1: E4 0E 74 01 05 10 00",
                            "2: 48 00 00 00 64 AA AA"};
    EXPECT_EQ(Lines(DecodeTestResults(SplitEcuMessages(lines, TReplyLayout::Can), 0x01, TReplyLayout::Can)),
              expected);
    const QStringList headed{"7E8 10 13 46 01 01 0A 0D AC", "7E8 21 0C E4 0E 74 01 05 10",
                             "7E8 22 00 48 00 00 00 64 55"};
    const TEcuMessages split = SplitEcuReply(headed, TReplyLayout::Can, THeaderForm::Can11);
    QStringList withEcu;
    for (const QString& line : expected) withEcu << "7E8:" + line;
    EXPECT_EQ(Lines(DecodeTestResults(split.Messages, 0x01, TReplyLayout::Can, split.Senders)), withEcu);
    const QStringList lost{"013", "0: 46 01 01 0A 0D AC 0C", "2: 48 00 00 00 64 AA AA"};
    EXPECT_TRUE(
        DecodeTestResults(SplitEcuMessages(lost, TReplyLayout::Can), 0x01, TReplyLayout::Can).isEmpty());
}

// Two ECUs answer one MID: each test names the one that sent it, a wrong
// length too.
TEST(DecodeTestResults, EachTestNamesItsEcu) {
    const QStringList messages{Reply({Rec(0x21, 0x80, 0x20, 0xC0, 0, 0x80)}),
                               Reply({Rec(0x21, 0x80, 0x20, 0x40, 0, 0x80), Rec(0x21, 0x81, 0x9C, 0, 0, 0)}),
                               "462180"};
    EXPECT_EQ(
        Lines(DecodeTestResults(messages, 0x21, TReplyLayout::Can, {"7E8", "7E9", "7EA"})),
        QStringList({"7E8:Catalyst Monitor Bank 1 - Test $80|0.750|0.000|0.500|ratio|FAIL",
                     "7E9:Catalyst Monitor Bank 1 - Test $80|0.250|0.000|0.500|ratio|PASS",
                     "7E9:Catalyst Monitor Bank 1 - Test $81|not completed|||||!value, minimum and maximum "
                     "all zero: the test has not completed since the codes were cleared",
                     "7EA:Catalyst Monitor Bank 1 - all tests|not read|||||!a reply of the wrong length: 2 "
                     "bytes after 46, not records of 9 bytes"}));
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

// The table is looked up by a binary search, and the sign goes by the ID.
TEST(UnitScalingTable, IsSortedUniqueAndSignedFromEightyOne) {
    const std::span<const TUnitScalingRow> table = UnitScalingTable();
    ASSERT_FALSE(table.empty());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const TUnitScalingRow& row = table[i];
        if (i > 0) {
            EXPECT_LT(table[i - 1].Id, row.Id) << row.Id;
        }
        EXPECT_EQ(row.Signed, row.Id >= 0x81) << row.Id;
        EXPECT_TRUE((row.Id >= 0x01 && row.Id <= 0x44) || (row.Id >= 0x81 && row.Id <= 0xFE)) << row.Id;
        EXPECT_GT(row.Scale, 0) << row.Id;
        EXPECT_TRUE(ScaleTestValue(row.Id, 0).Known) << row.Id;
    }
}

TEST(ScaleTestValue, DecodesAtTheLimitsAndSaysWhenItDoesNotKnow) {
    struct Case {
        int id;
        int raw;
        const char* text;
        const char* unit;
        bool known;
    };
    const Case cases[] = {
        {0x01, 65535, "65535", "", true},
        {0x01, 0x8000, "32768", "", true},  // unsigned below $81
        {0x0B, 1234, "1.234", "V", true},
        {0x10, 72, "72", "ms", true},
        {0x16, 0, "-40.0", "\u00B0C", true},
        {0x16, 0xFFFF, "6513.5", "\u00B0C", true},
        {0x1E, 32768, "0.9994", "lambda", true},
        {0x24, 3, "3", "counts", true},
        {0x2E, 0, "false", "", true},
        {0x2E, 0x0100, "true", "", true},
        {0x32, 1000, "0.7747", "mm", true},
        {0x39, 32768, "0.00", "%", true},
        {0x39, 0, "-327.68", "%", true},
        {0x3C, 65535, "6553.5", "\u00B5s", true},  // 0.1 us a bit, not 0.01
        {0x3E, 16384, "1.00000", "mm\u00B2", true},
        {0x81, 0xFFFF, "-1", "", true},
        {0x81, 0x7FFF, "32767", "", true},
        {0x87, 0xFF9C, "-100", "ppm", true},
        {0x8C, 0x8000, "-327.68", "V", true},
        {0x96, 0x7FFF, "3276.7", "\u00B0C", true},
        {0x99, 0xFFF6, "-1.0", "kPa", true},
        {0xFE, 0x8000, "-8192.00", "Pa", true},
        {0x00, 5, "5", "", false},
        {0x70, 300, "300", "", false},
        {0x80, 300, "300", "", false},
        {0xFF, 300, "300", "", false},
    };
    for (const Case& c : cases) {
        const TScaledValue v = ScaleTestValue(c.id, c.raw);
        EXPECT_EQ(v.Text, QString::fromUtf8(c.text)) << c.id;
        EXPECT_EQ(v.Unit, QString::fromUtf8(c.unit)) << c.id;
        EXPECT_EQ(v.Known, c.known) << c.id;
    }
    // In US units those that convert, from the number: 0.0117 kPa a bit is 0.0017 psi.
    const Case us[] = {
        {0x16, 0, "-40.0", "\u00B0F", true},     {0x16, 0x0384, "122.0", "\u00B0F", true},
        {0x09, 100, "62", "mph", true},          {0x18, 1000, "1.70", "psi", true},
        {0x1B, 10, "14.5", "psi", true},         {0x27, 1000, "1.32", "lb/min", true},
        {0xFE, 0x8000, "-32.89", "inH2O", true}, {0x0B, 1234, "1.234", "V", true},
    };
    struct TMetricAfter {
        ~TMetricAfter() { SetUnitSystem(TUnitSystem::Metric); }
    } metricAfter;
    SetUnitSystem(TUnitSystem::Us);
    for (const Case& c : us) {
        const TScaledValue v = ScaleTestValue(c.id, c.raw);
        EXPECT_EQ(v.Text, QString::fromUtf8(c.text)) << c.id;
        EXPECT_EQ(v.Unit, QString::fromUtf8(c.unit)) << c.id;
    }
    SetUnitSystem(TUnitSystem::Metric);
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
    answer("0601", "013\r0: 46 01 01 0A 0D AC 0C\r1: E4 0E 74 01 05 10 00\r2: 48 00 00 00 64 AA AA");
    // The catalyst's reply carries a record of another MID among its own.
    answer("0621",
           "01C\r0: 46 21 80 01 01 90 00\r1: 00 01 2C 22 80 01 00 10 00\r2: 00 00 10 21 81 "
           "70 00 10\r3: 00 00 00 20 AA AA AA");
    const TMonitorTests tests = ReadMonitorTests();
    EXPECT_EQ(ecu->requests, QStringList({"0600", "0620", "0601", "0621"}));
    EXPECT_TRUE(tests.Read);
    EXPECT_EQ(tests.Count(TTestVerdict::Pass), 2);
    EXPECT_EQ(tests.Count(TTestVerdict::Fail), 1);
    EXPECT_EQ(tests.NotReadCount(), 1);
    EXPECT_EQ(
        Lines(tests.Tests.mid(2)),
        QStringList({"Catalyst Monitor Bank 1 - Test $80|400|0|300||FAIL",
                     "Catalyst Monitor Bank 1 - Test $81|not read|||||!unknown unit and scaling ID $70: raw "
                     "value 16, minimum 0, maximum 32"}));
    EXPECT_EQ(MonitorTestsLine(tests), "Monitor tests: 2 passed, 1 failed, 1 not read");
    EXPECT_TRUE(ReadLogEvents(dir.path())
                    .contains(" - 0621: a record of MID $22 discarded: 22 80 01 00 10 00 00 00 10"))
        << ReadLogEvents(dir.path()).join('\n').toStdString();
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
