// An ECU that answered "7F xx 78" (response pending) and an ECU whose line
// came garbled: the first has not answered yet, the second has failed; in
// neither case is another ECU's value taken for theirs.
#include <gtest/gtest.h>

#include "EcuFixture.h"
#include "j1979/EcuSenders.h"
#include "j1979/LivePolling.h"
#include "support/LogFile.h"

namespace {

// A K-line line with headers and its check byte (the byte sum), plus delta:
// "48 6B 10 41 05 7B" gives "48 6B 10 41 05 7B 84".
QString KLine(const QString& bytes, int delta = 0) {
    int sum = 0;
    for (const QString& b : bytes.split(' ', Qt::SkipEmptyParts)) sum += b.toInt(nullptr, 16);
    return bytes + QStringLiteral(" %1").arg((sum + delta) & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

struct TSplitCase {
    const char* what;
    TReplyLayout layout;
    THeaderForm form;
    QStringList lines;
    QStringList messages;
    QStringList pending;
    QStringList unreadSenders;
};

const TSplitCase kSplitCases[] = {
    {"CAN: the engine pending, the transmission answers",
     TReplyLayout::Can,
     THeaderForm::Can11,
     {"7E8 03 7F 01 78", "7E9 03 41 05 78"},
     {"410578"},
     {"7E8"},
     {}},
    {"CAN: the engine's answer after its pending reply",
     TReplyLayout::Can,
     THeaderForm::Can11,
     {"7E8 03 7F 01 78", "7E9 03 41 05 78", "7E8 03 41 05 7B"},
     {"41057B", "410578"},
     {},
     {}},
    {"29-bit CAN: pending",
     TReplyLayout::Can,
     THeaderForm::Can29,
     {"18 DA F1 10 03 7F 01 78"},
     {},
     {"18DAF110"},
     {}},
    {"K-line with headers: pending",
     TReplyLayout::KLine,
     THeaderForm::KLine,
     {KLine("48 6B 10 7F 01 78"), KLine("48 6B 18 41 05 78")},
     {"410578"},
     {"10"},
     {}},
    {"K-line without headers: the VIN after 7F 09 78",
     TReplyLayout::KLine,
     THeaderForm::None,
     {"7F 09 78", "49 02 01 00 00 00 57"},
     {"49020100000057"},
     {},
     {}},
    {"without headers: pending alone", TReplyLayout::KLine, THeaderForm::None, {"7F 01 78"}, {}, {""}, {}},
    {"CAN without headers: pending alone", TReplyLayout::Can, THeaderForm::None, {"7F 03 78"}, {}, {""}, {}},
    {"another negative response is a message",
     TReplyLayout::Can,
     THeaderForm::None,
     {"7F 01 12"},
     {"7F0112"},
     {},
     {}},
    {"K-line: the engine's check byte wrong",
     TReplyLayout::KLine,
     THeaderForm::KLine,
     {KLine("48 6B 10 41 05 7B", 1), KLine("48 6B 18 41 05 78")},
     {"410578"},
     {},
     {"10"}},
    {"K-line: the engine's line cut short",
     TReplyLayout::KLine,
     THeaderForm::KLine,
     {"48 6B 10 41 05 7B", KLine("48 6B 18 41 05 78")},
     {"410578"},
     {},
     {"10"}},
    {"CAN: the engine's frame cut short",
     TReplyLayout::Can,
     THeaderForm::Can11,
     {"7E8 03 41 05", "7E9 03 41 05 78"},
     {"410578"},
     {},
     {"7E8"}},
    {"CAN without blanks: cut short", TReplyLayout::Can, THeaderForm::Can11, {"7E8034105"}, {}, {}, {"7E8"}},
};

class FailedEcuSplit : public ::testing::TestWithParam<TSplitCase> {};

TEST_P(FailedEcuSplit, PendingRepliesAreNoMessagesAndGarbledLinesKeepTheirSender) {
    const TSplitCase& c = GetParam();
    const TEcuMessages reply = SplitEcuReply(c.lines, c.layout, c.form);
    EXPECT_EQ(reply.Messages, c.messages);
    EXPECT_EQ(reply.PendingSenders, c.pending);
    EXPECT_EQ(reply.UnreadSenders, c.unreadSenders);
}

INSTANTIATE_TEST_SUITE_P(Replies, FailedEcuSplit, ::testing::ValuesIn(kSplitCases),
                         [](const ::testing::TestParamInfo<TSplitCase>& info) {
                             return "Case" + std::to_string(info.index);
                         });

TEST(ValueSourceOf, NeverTakesAnotherEcusValueForAFailedOnes) {
    ForgetSenderBitmaps();
    struct TCase {
        const char* what;
        THeaderForm form;
        QStringList lines;
        qsizetype index;
        QString failure;
    };
    const TCase cases[] = {
        {"the engine pending",
         THeaderForm::Can11,
         {"7E8 03 7F 01 78", "7E9 03 41 05 78"},
         -1,
         "no answer after response pending"},
        {"the engine garbled",
         THeaderForm::Can11,
         {"7E8 03 41 05", "7E9 03 41 05 78"},
         -1,
         "the answer \"7E8 03 41 05\" is cut short or garbled"},
        {"the transmission garbled, the engine whole",
         THeaderForm::Can11,
         {"7E9 03 41 05", "7E8 03 41 05 7B"},
         0,
         ""},
        {"the transmission pending, the engine whole",
         THeaderForm::Can11,
         {"7E9 03 7F 01 78", "7E8 03 41 05 7B"},
         0,
         ""},
        {"the engine answers after its pending reply",
         THeaderForm::Can11,
         {"7E8 03 7F 01 78", "7E9 03 41 05 78", "7E8 03 41 05 7B"},
         0,
         ""},
        {"without headers an answer after the pending reply",
         THeaderForm::None,
         {"7F 01 78", "41 05 7B"},
         0,
         ""},
        {"without headers pending alone",
         THeaderForm::None,
         {"7F 01 78"},
         -1,
         "no answer after response pending"},
        {"without headers pending after another's answer",
         THeaderForm::None,
         {"41 05 78", "7F 01 78"},
         -1,
         "no answer after response pending"},
        {"the transmission pending, the engine garbled",
         THeaderForm::Can11,
         {"7E9 03 7F 01 78", "7E8 03 41 05"},
         -1,
         "the answer \"7E8 03 41 05\" is cut short or garbled"},
        {"the engine pending, the transmission garbled",
         THeaderForm::Can11,
         {"7E9 03 41 05", "7E8 03 7F 01 78"},
         -1,
         "no answer after response pending"},
        {"the engine garbled, the transmission pending then whole",
         THeaderForm::Can11,
         {"7E9 03 7F 01 78", "7E8 03 41 05", "7E9 03 41 05 78"},
         -1,
         "the answer \"7E8 03 41 05\" is cut short or garbled"},
        {"nothing at all", THeaderForm::None, {}, -1, ""},
    };
    for (const TCase& c : cases) {
        const TEcuMessages reply = SplitEcuReply(c.lines, TReplyLayout::Can, c.form);
        QString failure;
        EXPECT_EQ(ValueSourceOf(reply, AnswersTo(reply, "4105"), "01", 5, failure), c.index) << c.what;
        EXPECT_EQ(failure, c.failure) << c.what;
    }
}

class FailedEcuTest : public ServiceTest {
  protected:
    void headersOn(int protocol) {
        ChipFamily = TChipFamily::Elm327;
        ObdProtocol = protocol;
        HeadersOn = true;
    }
    void elm323() {
        ChipFamily = TChipFamily::Elm323;
        ObdProtocol = 0;
        HeadersOn = false;
    }
    // What a read of coolant gives, and why, through the three roads to a value.
    struct TRead {
        QString value;
        QString failure;
        QString live;
        QString liveFailure;
    };
    TRead readCoolant() {
        TRead r;
        ecu->requests.clear();
        Mode01->ReadCurrentData("01", "05", r.value);
        r.failure = Mode01->ValueFailure;
        // Reading on sends nothing: one request.
        EXPECT_EQ(ecu->requests, QStringList({"0105"}));
        BeginLivePolling();
        ReadLiveValues(
            {"05"}, [&](qsizetype, const QString& text) { r.live = text; },
            [&](qsizetype, const QString& reason) { r.liveFailure = reason; });
        return r;
    }
};

// The ELM327 (headers on) is taken to wait for the answer itself: it comes
// before the prompt. The ELM323 ends its wait with its prompt and the answer
// follows it; the exchange reads on for it without sending anything.
TEST_F(FailedEcuTest, AValueIsThePendingEcusOwnAnswerOrAnError) {
    struct TCase {
        const char* what;
        int protocol;  // 0: an ELM323, no headers
        const char* reply;
        const char* value;
        const char* failure;
    };
    const QString garbledKLine = KLine("48 6B 10 41 05 7B", 1);
    const QByteArray transmission = KLine("48 6B 18 41 05 78").toLatin1();
    const QByteArray badKLine = (garbledKLine + "\r").toLatin1() + transmission;
    const TCase cases[] = {
        {"ELM327 CAN: the answer after the pending reply", 6,
         "7E8 03 7F 01 78\r7E9 03 41 05 78\r7E8 03 41 05 7B", "83", ""},
        {"ELM327 CAN: pending and never the answer", 6, "7E8 03 7F 01 78\r7E9 03 41 05 78", "Error",
         "no answer after response pending"},
        {"ELM327 K-line: never the answer", 3, "48 6B 10 7F 01 78 BB\r48 6B 18 41 05 78 89", "Error",
         "no answer after response pending"},
        {"ELM323: the answer after the prompt", 0, "7F 01 78\r\r>41 05 7B", "83", ""},
        {"ELM323: pending and never the answer", 0, "7F 01 78", "Error", "no answer after response pending"},
        {"ELM327 K-line: the engine's check byte wrong", 3, badKLine.constData(), "Error",
         "the answer \"48 6B 10 41 05 7B 85\" is cut short or garbled"},
        {"ELM327 CAN: the engine's frame cut short", 6, "7E8 03 41 05\r7E9 03 41 05 78", "Error",
         "the answer \"7E8 03 41 05\" is cut short or garbled"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.protocol != 0)
            headersOn(c.protocol);
        else
            elm323();
        answer("0105", c.reply);
        const TRead r = readCoolant();
        EXPECT_EQ(r.value, c.value);
        EXPECT_EQ(r.failure, c.failure);
        EXPECT_EQ(r.live, c.value);
        EXPECT_EQ(r.liveFailure, c.failure);
    }
}

TEST_F(FailedEcuTest, CodesOfAPendingEcuAreWholeOnlyWhenItsAnswerCame) {
    struct TCase {
        const char* what;
        int protocol;
        const char* reply;
        const char* codes;
    };
    const TCase cases[] = {
        {"ELM327: the answer after the pending reply", 6, "7E8 03 7F 03 78\r7E8 06 43 02 01 33 03 00",
         "P0133 P0300"},
        {"ELM327: the engine never answers, the transmission does", 6, "7E8 03 7F 03 78\r7E9 04 43 01 07 00",
         "P0700 may be incomplete (no answer after response pending)"},
        {"ELM323: the answer after the prompt", 0, "7F 03 78\r\r>43 01 33 03 00 04 20\r43 04 42 00 00 00 00",
         "P0133 P0300 P0420 P0442"},
        {"ELM323: never the answer", 0, "7F 03 78", "not read (no answer after response pending)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.protocol != 0)
            headersOn(c.protocol);
        else
            elm323();
        answer("03", c.reply);
        EXPECT_EQ(CodesText(Mode03->ReadStoredDtcs()), c.codes);
    }
}

TEST_F(FailedEcuTest, APendingLineIsNeverJoinedIntoTheVin) {
    answer("0900", "49 00 40 00 00 00");  // $02 only
    answer("0902",
           "7F 09 78\r\r>49 02 01 00 00 00 57\r49 02 02 56 57 5A 5A\r49 02 03 5A 31 4A 5A\r"
           "49 02 04 33 57 33 38\r49 02 05 36 37 35 32");
    EXPECT_TRUE(Mode09->Init());
    EXPECT_EQ(Mode09->VIN, "WVWZZZ1JZ3W386752");
}

TEST_F(FailedEcuTest, MonitorStatusComesFromTheEcusReadWholeAndSaysTheFailure) {
    headersOn(3);
    struct TCase {
        const char* what;
        QString reply;
        bool answered;
        bool mil;
        int count;
        QString failure;
    };
    const QString engine = KLine("48 6B 10 41 01 84 07 6D 04");
    const QString transmission = KLine("48 6B 18 41 01 00 04 00 00");
    const QString garbled = KLine("48 6B 10 41 01 84 07 6D 04", 1);
    const TCase cases[] = {
        {"both whole", engine + "\r" + transmission, true, true, 4, ""},
        {"the engine garbled", garbled + "\r" + transmission, true, false, 0,
         "the answer \"" + garbled + "\" is cut short or garbled"},
        {"the engine pending, never answering", KLine("48 6B 10 7F 01 78") + "\r" + transmission, true, false,
         0, "no answer after response pending"},
        {"the engine pending, then answering",
         KLine("48 6B 10 7F 01 78") + "\r" + transmission + "\r" + engine, true, true, 4, ""},
        {"the engine alone, pending", KLine("48 6B 10 7F 01 78"), false, false, 0,
         "no answer after response pending"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        answer("0101", c.reply);
        TMonitorStatus status;
        Mode01->ReadMonitorStatus(status);
        EXPECT_EQ(Mode01->StatusAnswered, c.answered);
        EXPECT_EQ(status.MilOn, c.mil);
        EXPECT_EQ(status.DtcCount, c.count);
        EXPECT_EQ(Mode01->StatusFailure, c.failure);
    }
}

}  // namespace

// Without headers nothing says whose answer follows a "7F 07 78": with two
// ECUs heard at the check, one answer after it leaves the pending ECU owed;
// two answers, or a car with one ECU, settle it.
TEST(PendingWithoutHeaders, AnAnswerCountsAsThePendingEcusOnlyOnceEveryEcuHasAnswered) {
    struct TCase {
        const char* name;
        int ecus;
        QStringList lines;
        bool owed;
    };
    const TCase cases[] = {
        {"two ECUs, one answer", 2, {"7F 07 78", "47 02 01 71 04 56"}, true},
        {"two ECUs, both answers", 2, {"7F 07 78", "47 02 01 71 04 56", "47 01 07 15"}, false},
        {"one ECU", 1, {"7F 07 78", "47 02 01 71 04 56"}, false},
        {"ECUs not counted", 0, {"7F 07 78", "47 02 01 71 04 56"}, false},
        {"no pending line", 2, {"47 02 01 71 04 56"}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EcusAtCheck = c.ecus;
        for (const TReplyLayout layout : {TReplyLayout::Can, TReplyLayout::KLine}) {
            const TEcuMessages split = SplitEcuReply(c.lines, layout);
            EXPECT_EQ(!split.PendingSenders.isEmpty(), c.owed);
        }
    }
    EcusAtCheck = 0;
}
