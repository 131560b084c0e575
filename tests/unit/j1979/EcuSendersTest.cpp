// Replies read with their headers, and the engine's answer picked out of
// several ECUs' answers.
#include <gtest/gtest.h>

#include "EcuFixture.h"
#include "j1979/EcuSenders.h"
#include "j1979/LivePolling.h"
#include "support/LogFile.h"

namespace {

struct TSplitCase {
    const char* what;
    THeaderForm form;
    QStringList lines;
    QStringList messages;
    QStringList senders;
    int unread;
};

// Each ECU's message in the order the engine-first rule gives, and what
// made no message.
const TSplitCase kSplitCases[] = {
    {"11-bit CAN", THeaderForm::Can11, {"7E8 03 41 05 7B"}, {"41057B"}, {"7E8"}, 0},
    {"11-bit CAN, padding dropped",
     THeaderForm::Can11,
     {"7E8 03 41 05 7B 55 55 55 55"},
     {"41057B"},
     {"7E8"},
     0},
    {"11-bit CAN without blanks", THeaderForm::Can11, {"7E80341057B"}, {"41057B"}, {"7E8"}, 0},
    {"29-bit CAN", THeaderForm::Can29, {"18 DA F1 10 03 41 05 7B"}, {"41057B"}, {"18DAF110"}, 0},
    {"29-bit CAN without blanks", THeaderForm::Can29, {"18DAF1100341057B00"}, {"41057B"}, {"18DAF110"}, 0},
    {"ISO 9141-2, check byte dropped", THeaderForm::KLine, {"48 6B 10 41 05 7B 84"}, {"41057B"}, {"10"}, 0},
    {"ISO 9141-2 without blanks", THeaderForm::KLine, {"486B1041057B84"}, {"41057B"}, {"10"}, 0},
    {"KWP, length in the format byte", THeaderForm::KLine, {"83 F1 10 41 05 7B 45"}, {"41057B"}, {"10"}, 0},
    {"KWP, length byte after the addresses",
     THeaderForm::KLine,
     {"80 F1 10 03 41 05 7B 45"},
     {"41057B"},
     {"10"},
     0},
    {"J1850 VPW", THeaderForm::J1850, {"48 6B 10 41 05 7B 06"}, {"41057B"}, {"10"}, 0},
    {"J1850 PWM", THeaderForm::J1850, {"41 6B 10 41 05 7B 4A"}, {"41057B"}, {"10"}, 0},
    {"CAN: the engine first whatever the order",
     THeaderForm::Can11,
     {"7EA 03 41 05 60", "7E9 03 41 05 78", "7E8 03 41 05 7B"},
     {"41057B", "410578", "410560"},
     {"7E8", "7E9", "7EA"},
     0},
    {"29-bit CAN: the engine first",
     THeaderForm::Can29,
     {"18 DA F1 18 03 41 05 78", "18 DA F1 10 03 41 05 7B"},
     {"41057B", "410578"},
     {"18DAF110", "18DAF118"},
     0},
    {"K-line: the engine first",
     THeaderForm::KLine,
     {"48 6B 18 41 05 78 89", "48 6B 10 41 05 7B 84"},
     {"41057B", "410578"},
     {"10", "18"},
     0},
    // A line that does not fit its header form is never read as data.
    {"CAN: length beyond the bytes", THeaderForm::Can11, {"7E8 06 41 05 7B"}, {}, {}, 1},
    {"CAN: identifier alone", THeaderForm::Can11, {"7E8"}, {}, {}, 1},
    {"CAN: identifier broken", THeaderForm::Can11, {"7E 8 03 41 05 7B"}, {}, {}, 1},
    {"CAN: no header at all", THeaderForm::Can11, {"41 05 7B"}, {}, {}, 1},
    {"CAN: a 29-bit line for an 11-bit car", THeaderForm::Can11, {"18 DA F1 10 03 41 05 7B"}, {}, {}, 1},
    {"CAN: more than a frame holds", THeaderForm::Can11, {"7E8 03 41 05 7B 00 00 00 00 00"}, {}, {}, 1},
    {"CAN: flow control", THeaderForm::Can11, {"7E8 30 00 00"}, {}, {}, 1},
    {"CAN: a stray consecutive frame", THeaderForm::Can11, {"7E8 21 41 05 7B 00 00 00 00"}, {}, {}, 1},
    {"29-bit CAN: identifier short", THeaderForm::Can29, {"18 DA F1 03 41 05 7B"}, {}, {}, 1},
    {"K-line: wrong check byte", THeaderForm::KLine, {"48 6B 10 41 05 7B 85"}, {}, {}, 1},
    {"K-line: cut short", THeaderForm::KLine, {"48 6B 10 41"}, {}, {}, 1},
    {"K-line: check byte lost", THeaderForm::KLine, {"48 6B 10 41 0C 1A F8"}, {}, {}, 1},
    {"KWP: length not that of the data", THeaderForm::KLine, {"84 F1 10 41 05 7B 46"}, {}, {}, 1},
    {"J1850: wrong CRC", THeaderForm::J1850, {"48 6B 10 41 05 7B 84"}, {}, {}, 1},
    {"K-line: one good line beside a garbled one",
     THeaderForm::KLine,
     {"48 6B 18 41 05 78 00", "48 6B 10 41 05 7B 84"},
     {"41057B"},
     {"10"},
     1},
};

void PrintTo(const TSplitCase& c, std::ostream* os) {
    *os << c.what;
}

class HeaderLines : public ::testing::TestWithParam<TSplitCase> {};

TEST_P(HeaderLines, GiveEachSendersMessageOrNone) {
    const TSplitCase& c = GetParam();
    const TReplyLayout layout = c.form == THeaderForm::Can11 || c.form == THeaderForm::Can29
                                    ? TReplyLayout::Can
                                    : TReplyLayout::KLine;
    const TEcuMessages reply = SplitEcuReply(c.lines, layout, c.form);
    EXPECT_EQ(reply.Messages, c.messages);
    EXPECT_EQ(reply.Senders, c.senders);
    EXPECT_EQ(reply.Unread, c.unread);
}

INSTANTIATE_TEST_SUITE_P(Forms, HeaderLines, ::testing::ValuesIn(kSplitCases));

// The VIN of 20 bytes in three frames from each of two ECUs.
const QStringList kEngineVin{"7E8 10 14 49 02 01 57 56 57", "7E8 21 5A 5A 5A 31 4A 5A 33",
                             "7E8 22 57 33 38 36 37 35 32"};
const QStringList kGearboxVin{"7E9 10 14 49 02 01 57 56 57", "7E9 21 5A 5A 5A 31 4A 5A 33",
                              "7E9 22 57 33 38 36 37 35 33"};
const QString kEngineVinDigits =
    "490201575657"
    "5A5A5A314A5A33"
    "57333836373532";
const QString kGearboxVinDigits =
    "490201575657"
    "5A5A5A314A5A33"
    "57333836373533";

TEST(HeaderLines, PutEachSendersFramesTogetherWhenTheyInterleave) {
    const QStringList interleaved{kGearboxVin[0], kEngineVin[0], kGearboxVin[1],
                                  kEngineVin[1],  kEngineVin[2], kGearboxVin[2]};
    const TEcuMessages reply = SplitEcuReply(interleaved, TReplyLayout::Can, THeaderForm::Can11);
    EXPECT_EQ(reply.Messages, QStringList({kEngineVinDigits, kGearboxVinDigits}));
    EXPECT_EQ(reply.Senders, QStringList({"7E8", "7E9"}));
    EXPECT_EQ(reply.Unread, 0);

    // A single frame of one ECU between another's frames is its own message.
    const TEcuMessages between =
        SplitEcuReply({kEngineVin[0], "7E9 03 49 02 00", kEngineVin[1], kEngineVin[2]}, TReplyLayout::Can,
                      THeaderForm::Can11);
    EXPECT_EQ(between.Messages, QStringList({kEngineVinDigits, "490200"}));
    EXPECT_EQ(between.Unread, 0);

    // 29-bit identifiers alike.
    QStringList wide;
    for (const QString& line : kEngineVin) wide << "18 DA F1 10" + line.mid(3);
    const TEcuMessages far = SplitEcuReply(wide, TReplyLayout::Can, THeaderForm::Can29);
    EXPECT_EQ(far.Messages, QStringList({kEngineVinDigits}));
    EXPECT_EQ(far.Senders, QStringList({"18DAF110"}));
}

TEST(HeaderLines, LoseOnlyTheMessageWhoseFramesWentWrong) {
    struct Case {
        const char* what;
        QStringList lines;
    };
    const Case cases[] = {
        {"a frame lost", {kEngineVin[0], kGearboxVin[0], kGearboxVin[1], kEngineVin[2], kGearboxVin[2]}},
        {"the reply ends first",
         {kGearboxVin[0], kEngineVin[0], kGearboxVin[1], kEngineVin[1], kGearboxVin[2]}},
        {"a frame cut short",
         {kEngineVin[0], kGearboxVin[0], "7E8 21 5A 5A 5A", kGearboxVin[1], kEngineVin[2], kGearboxVin[2]}},
        {"a new first frame",
         {kEngineVin[0], kGearboxVin[0], kEngineVin[0], kGearboxVin[1], kEngineVin[1], kGearboxVin[2]}},
    };
    for (const Case& c : cases) {
        const TEcuMessages reply = SplitEcuReply(c.lines, TReplyLayout::Can, THeaderForm::Can11);
        EXPECT_EQ(reply.Messages, QStringList({kGearboxVinDigits})) << c.what;
        EXPECT_GE(reply.Unread, 1) << c.what;
    }
}

TEST(ValueSourceIndex, TakesTheEngineThenABitmapThenTheLowestAddress) {
    ForgetSenderBitmaps();
    // 7EA lists PID 05 (bit 3 of the first byte), 7E9 only PID 01.
    KeepSenderBitmaps("01", SplitEcuReply({"7E9 06 41 00 80 00 00 00", "7EA 06 41 00 08 00 00 00"},
                                          TReplyLayout::Can, THeaderForm::Can11));
    struct Case {
        const char* what;
        QStringList senders;
        int pid;
        qsizetype index;
    };
    const Case cases[] = {
        {"the engine, answering last", {"7E9", "7EA", "7E8"}, 0x05, 2},
        {"the 29-bit engine", {"18DAF118", "18DAF110"}, 0x05, 1},
        {"the K-line engine", {"18", "10"}, 0x05, 1},
        {"the one whose bitmap lists the PID", {"7E9", "7EA"}, 0x05, 1},
        {"the lowest when no bitmap lists it", {"7EA", "7E9"}, 0x0C, 1},
        {"no senders: the first", {"", ""}, 0x05, 0},
        {"no answer", {}, 0x05, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(ValueSourceIndex(c.senders, "01", c.pid), c.index) << c.what;
    // Service $02 has bitmaps of its own.
    EXPECT_EQ(ValueSourceIndex({"7E9", "7EA"}, "02", 0x05), 0);
    ForgetSenderBitmaps();
    EXPECT_EQ(ValueSourceIndex({"7E9", "7EA"}, "01", 0x05), 0);
}

class HeadersTest : public ServiceTest {
  protected:
    void headersOn(int protocol) {
        ChipFamily = TChipFamily::Elm327;
        ObdProtocol = protocol;
        HeadersOn = true;
    }
    QStringList logEvents() const { return ReadLogEvents(dir.path()); }
};

// The transmission answers first; every read of a value shows the engine's.
TEST_F(HeadersTest, ValuesAreTheEnginesWhenAnotherEcuAnswersFirst) {
    struct Case {
        const char* what;
        int protocol;
        const char* coolant;
        const char* freeze;
    };
    const Case cases[] = {
        {"11-bit CAN", 6, "7E9 03 41 05 78\r7E8 03 41 05 7B", "7E9 04 42 05 00 78\r7E8 04 42 05 00 7B"},
        {"29-bit CAN", 7, "18 DA F1 18 03 41 05 78\r18 DA F1 10 03 41 05 7B",
         "18 DA F1 18 04 42 05 00 78\r18 DA F1 10 04 42 05 00 7B"},
        {"ISO 9141-2", 3, "48 6B 18 41 05 78 89\r48 6B 10 41 05 7B 84",
         "48 6B 18 42 05 00 78 8A\r48 6B 10 42 05 00 7B 85"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        headersOn(c.protocol);
        answer("0105", c.coolant);
        answer("020500", c.freeze);
        QString value;
        Mode01->ReadCurrentData("01", "05", value);
        EXPECT_EQ(value, "83");
        Mode02->ReadFreezeFrameData("02", "05", "00", value);
        EXPECT_EQ(value, "83");
        BeginLivePolling();
        QStringList live;
        ReadLiveValues({"05"}, [&](qsizetype, const QString& text) { live << text; });
        EXPECT_EQ(live, QStringList({"83"}));
    }
    // The senders are known: no note of differing values.
    for (const QString& line : logEvents())
        EXPECT_FALSE(line.contains("different values")) << line.toStdString();
}

TEST_F(HeadersTest, WithoutTheEngineTheEcuWhoseBitmapListsThePidAnswers) {
    headersOn(6);
    answer("0100", "7E9 06 41 00 80 00 00 00\r7EA 06 41 00 08 00 00 00");
    ReadSupportedPids("01", "00", Mode01->SupportedPids);
    EXPECT_TRUE(IsPidSupported(Mode01->SupportedPids, "05"));
    EXPECT_TRUE(IsPidSupported(Mode01->SupportedPids, "01"));
    answer("0105", "7E9 03 41 05 78\r7EA 03 41 05 50");
    QString value;
    Mode01->ReadCurrentData("01", "05", value);
    EXPECT_EQ(value, "40");
    // A PID no bitmap lists: the lowest address.
    answer("010D", "7EA 03 41 0D 20\r7E9 03 41 0D 33");
    Mode01->ReadCurrentData("01", "0D", value);
    EXPECT_EQ(value, "51");
}

TEST_F(HeadersTest, ListsAndBitmapsStillJoinEveryEcu) {
    headersOn(6);
    answer("03", "7E9 04 43 01 07 00\r7E8 06 43 02 01 33 03 00");
    EXPECT_EQ(CodesText(Mode03->ReadStoredDtcs()), "P0133 P0300 P0700");
    answer("0100", "7E9 06 41 00 80 00 00 01\r7E8 06 41 00 08 00 00 00");
    ReadSupportedPids("01", "00", Mode01->SupportedPids);
    EXPECT_TRUE(IsPidSupported(Mode01->SupportedPids, "01"));
    EXPECT_TRUE(IsPidSupported(Mode01->SupportedPids, "05"));
    EXPECT_TRUE(IsPidSupported(Mode01->SupportedPids, "20"));
    // A garbled header line is said beside the codes read, never read as codes.
    answer("03", "7E8 06 43 02 01 33 03 00\r7E9 04 43 01");
    EXPECT_EQ(CodesText(Mode03->ReadStoredDtcs()),
              "P0133 P0300 may be incomplete (not a code message: 7E9 04 43 01)");
}

// An ELM323 names no sender: the first answer is shown and the log says
// that another ECU answered otherwise.
TEST_F(HeadersTest, WithoutHeadersDifferingValuesAreNotedInTheLog) {
    answer("0105", "41 05 7B\r41 05 78");
    answer("010C", "41 0C 0B B8\r41 0C 00 00");
    answer("0111", "41 11 00\r41 11 00");  // the ECUs agree: nothing to say
    answer("020500", "42 05 00 7B\r42 05 00 78");
    QString value;
    Mode01->ReadCurrentData("01", "05", value);
    EXPECT_EQ(value, "83");
    Mode01->ReadCurrentData("01", "0C", value);
    EXPECT_EQ(value, "  750");
    Mode01->ReadCurrentData("01", "11", value);
    Mode02->ReadFreezeFrameData("02", "05", "00", value);
    EXPECT_EQ(value, "83");
    BeginLivePolling();
    ReadLiveValues({"05"}, [&](qsizetype, const QString& text) { value = text; });
    EXPECT_EQ(value, "83");
    QStringList notes;
    for (const QString& line : logEvents())
        if (line.contains("different values"))
            notes << line;
    const QString tail = "; the first is shown, the interface does not say which ECU is the engine";
    EXPECT_EQ(notes, QStringList({" - 0105: 2 ECUs answer with different values: 83, 80" + tail,
                                  " - 010C: 2 ECUs answer with different values: 750, 0" + tail,
                                  " - 020500: 2 ECUs answer with different values: 83, 80" + tail,
                                  " - 0105: 2 ECUs answer with different values: 83, 80" + tail}));
}

}  // namespace
