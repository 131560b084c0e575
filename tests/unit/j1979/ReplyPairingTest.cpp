// A reply is taken only when it answers its request: a late answer to an
// earlier request is discarded and logged, and the exchange reads on.
#include <gtest/gtest.h>

#include <QFile>

#include "EcuFixture.h"

TEST(ExpectedAnswers, AreTheResponseCodeWithThePidsOfTheRequest) {
    struct TCase {
        const char* command;
        QStringList answers;
    };
    const TCase cases[] = {
        {"0105", {"4105"}},
        {"01051", {"4105"}},  // the ELM327's count of answers is no PID
        {"010C0D05", {"410C", "410D", "4105"}},
        {"0100", {"4100"}},
        {"020C00", {"420C"}},
        {"03", {"43"}},
        {"07", {"47"}},
        {"04", {"44"}},
        {"0A", {"4A"}},
        {"0902", {"4902"}},
        {"ATZ", {}},
        {"ATSP0", {}},
        {"", {}},
        {"11", {}},
        {"0B", {}},
    };
    for (const TCase& c : cases) EXPECT_EQ(ExpectedAnswers(c.command), c.answers) << c.command;
}

TEST(AnswersRequest, EveryEcusMessageIsChecked) {
    struct TCase {
        const char* command;
        const char* raw;
        bool answers;
    };
    const TCase cases[] = {
        {"0105", "41 05 7B", true},
        {"0105", "41 0C 1A F8", false},           // another PID's answer
        {"0105", "49 02 01 00 00 00 31", false},  // another service's
        {"0105", "41 0C 1A F8\r41 05 7B", true},  // the second ECU answers it
        {"0105", "7F 01 12", true},               // refused: the answer to this request
        {"0105", "7F 09 12", false},
        {"03", "43 01 33 00 00 00 00", true},
        {"03", "47 01 01 33", false},
        {"07", "43 00", false},
        {"0105", "NO DATA", true},  // a status word is the decoders' to judge
        {"0105", "STOPPED", true},
        {"0105", "SEARCHING...", true},
        {"0105", "garbled text", true},
        {"ATI", "41 05 7B", true},  // no OBD request: nothing to check
    };
    for (const TCase& c : cases) {
        const TElmReply reply = ParseElmReply(QByteArray(c.raw) + "\r\r>");
        for (const TReplyLayout layout : {TReplyLayout::KLine, TReplyLayout::Can})
            EXPECT_EQ(AnswersRequest(reply, c.command, layout), c.answers) << c.command << " / " << c.raw;
    }
}

TEST_F(ServiceTest, ALateAnswerToAnotherRequestIsDiscardedAndTheRightOneTaken) {
    ExchangeTiming = {.waitMs = 200, .maxWaits = 2};
    // The late answer to "010C" stands in the line before the answer to "0105".
    answer("0105", "41 0C 1A F8\r\r>41 05 7B");
    QString coolant;
    Mode01->ReadCurrentData("01", "05", coolant);
    EXPECT_EQ(coolant, "83");
    QFile log(dir.filePath(QStringLiteral("LogFile.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(log.readAll());
    EXPECT_TRUE(text.contains(" - Discarded: 41 0C 1A F8 > (14 bytes, the answer to another request)"))
        << text.toStdString();
    EXPECT_TRUE(text.contains(" - R: 41057B")) << text.toStdString();
}

TEST_F(ServiceTest, OnlyAnAnswerToAnotherRequestEndsAsNoAnswer) {
    // The line was in step, so the prompt after the wrong answer was this
    // request's own: nothing is waited for after it, and the reason says what came.
    ExchangeTiming = {.waitMs = 5000, .maxWaits = 2};
    answer("0105", "41 0C 1A F8");
    QString coolant;
    Mode01->ReadCurrentData("01", "05", coolant);
    EXPECT_EQ(coolant, "Error");
    EXPECT_EQ(Mode01->ValueFailure, "no answer: a reply for another request was discarded: 41 0C 1A F8");
    answer("03", "47 01 01 33");
    EXPECT_EQ(NotReadText(Mode03->ReadStoredDtcs()),
              "not read (no answer: a reply for another request was discarded: 47 01 01 33)");
    QFile log(dir.filePath(QStringLiteral("LogFile.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromLatin1(log.readAll())
                    .contains(" - R: Error (a reply for another request was discarded: 47 01 01 33)"));
}

// "0600" answered at once with a bitmap of another request: the monitor
// tests say what came instead of "no prompt".
TEST_F(ServiceTest, AMonitorTestBitmapAnsweredForAnotherRequestSaysWhatCame) {
    ChipFamily = TChipFamily::Elm327;
    ObdProtocol = 6;
    answer("0600", "46 C0 00 00 01");
    const TMonitorTests tests = ReadMonitorTests();
    EXPECT_FALSE(tests.Read);
    EXPECT_EQ(tests.Reason, "no answer to 0600 (a reply for another request was discarded: 46 C0 00 00 01)");
    EXPECT_EQ(ecu->requests, QStringList({"0600"}));
}
