// Reading on after the prompt while an ECU has only said "7F 01 78"
// (response pending), and a reply for another request whose prompt has come.
#include <gtest/gtest.h>

#include "LinkFixture.h"

namespace {

// The link knows no ECU messages; the service layer's rule in small: a
// "7F 01 78" with no answer after it.
bool LeavesPending(const TElmReply& reply) {
    bool pending = false;
    for (const QString& line : reply.Lines)
        pending = line == QLatin1String("7F 01 78") || (pending && !line.startsWith(QLatin1String("41")));
    return pending;
}

int PendingNotes(const QStringList& lines) {
    int notes = 0;
    for (const QString& line : lines) notes += line.startsWith(QLatin1String(" - Response pending")) ? 1 : 0;
    return notes;
}

}  // namespace

TEST_F(LinkTest, AnEcuPendingAtThePromptIsReadOnForWithoutSendingAnything) {
    ExchangeTiming.pendingWaitMs = 300;
    struct TCase {
        const char* what;
        QList<TScriptStep> script;
        QStringList lines;
        bool readOn;
        bool outOfStep;
    };
    const TCase cases[] = {
        {"the answer before the prompt (a chip that waits itself)",
         {chunk("7F 01 78\r41 05 7B\r\r>")},
         {"7F 01 78", "41 05 7B"},
         false,
         false},
        {"the answer after the prompt, later than the chip's wait",
         {chunk("7F 01 78\r\r>"), chunk("41 05 7B\r\r>", 200)},
         {"7F 01 78", "41 05 7B"},
         true,
         false},
        {"the answer in pieces",
         {chunk("7F 01 78\r\r>"), chunk("41 05", 100), chunk(" 7B\r\r>", 100)},
         {"7F 01 78", "41 05 7B"},
         true,
         false},
        {"pending twice, then the answer",
         {chunk("7F 01 78\r\r>"), chunk("7F 01 78\r\r>", 100), chunk("41 05 7B\r\r>", 100)},
         {"7F 01 78", "7F 01 78", "41 05 7B"},
         true,
         false},
        {"the answer without its prompt",
         {chunk("7F 01 78\r\r>"), chunk("41 05 7B\r", 100)},
         {"7F 01 78", "41 05 7B"},
         true,
         true},
        {"never an answer", {chunk("7F 01 78\r\r>")}, {"7F 01 78"}, true, false},
        // Last: the late chunk is still on its way when the case ends.
        {"the answer later than the extended wait",
         {chunk("7F 01 78\r\r>"), chunk("41 05 7B\r\r>", 400)},
         {"7F 01 78"},
         true,
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        ComPort->OutOfStep = false;
        port->script = c.script;
        record->written.clear();
        const int notesBefore = PendingNotes(logLines());
        const TElmReply reply = ExchangeElm(QStringLiteral("0105"), {}, LeavesPending);
        EXPECT_EQ(reply.Status, TReplyStatus::Ok);
        EXPECT_EQ(reply.Lines, c.lines);
        EXPECT_EQ(record->written, "0105\r");
        EXPECT_EQ(ComPort->OutOfStep, c.outOfStep);
        EXPECT_EQ(PendingNotes(logLines()) - notesBefore, c.readOn ? 1 : 0);
    }
}

// The line was in step, so the prompt after a reply for another request was
// this request's own: nothing else is coming, and the reason says what came.
TEST_F(LinkTest, AReplyForAnotherRequestWithThisRequestsPromptEndsTheExchangeAtOnce) {
    ExchangeTiming.waitMs = 1000;
    port->script << chunk("46 C0 00 00 01\r\r>");
    const auto notC0 = [](const TElmReply& r) {
        return !r.Lines.value(0).startsWith(QLatin1String("46 C0"));
    };
    const TElmReply reply = ExchangeElm(QStringLiteral("0600"), notC0);
    EXPECT_EQ(reply.Status, TReplyStatus::OtherRequest);
    EXPECT_EQ(reply.StatusWords, QStringList({"a reply for another request was discarded: 46 C0 00 00 01"}));
    EXPECT_FALSE(ComPort->OutOfStep);
    EXPECT_LT(record->clockMs, 1000) << "no wait for a prompt that has already come";
    EXPECT_TRUE(
        logLines().contains(" - R: Error (a reply for another request was discarded: 46 C0 00 00 01)"))
        << logLines().join('\n').toStdString();

    // After a reply without its prompt a late answer may come first: it is
    // discarded and this request's own answer is waited for.
    ComPort->OutOfStep = true;
    // The drain before the request clears the script: the steps come from a
    // queue it does not touch, the drain's silence first.
    auto steps = std::make_shared<QList<TScriptStep>>(
        QList<TScriptStep>{silence(), chunk("46 C0 00 00 01\r\r>"), chunk("46 00 C0 00 00 00\r\r>", 50)});
    port->endless = [steps] { return steps->isEmpty() ? silence() : steps->takeFirst(); };
    const TElmReply own = ExchangeElm(QStringLiteral("0600"), notC0);
    EXPECT_EQ(own.Status, TReplyStatus::Ok);
    EXPECT_EQ(own.Lines, QStringList({"46 00 C0 00 00 00"}));
}
