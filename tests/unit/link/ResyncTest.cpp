// After a reply that ended without its prompt the line is out of step: the
// next exchange drains what is still coming, so that a late reply is never
// taken for the answer to the request after it.
#include "LinkFixture.h"
#include "link/LinkTexts.h"

namespace {

// The peer answers each command with its own reply, once the late one (if
// any) is out of the way.
QByteArray lastCommand(const TPortRecord& record) {
    const QList<QByteArray> sent = record.written.split('\r');
    return sent.size() < 2 ? QByteArray() : sent.at(sent.size() - 2);
}

}  // namespace

TEST_F(LinkTest, LateReplyIsDrainedAndTheNextRequestGetsItsOwnAnswer) {
    port->script << chunk("41 00 BE 1F E8 11\r\r>", 15);
    port->endless = [this] {
        return lastCommand(*record) == "0101" ? chunk("41 01 81 07 65 04\r\r>") : silence();
    };
    EXPECT_EQ(Exchange("0100"), strError);
    EXPECT_EQ(Exchange("0101"), "410181076504");
    EXPECT_EQ(logLines(), QStringList({" - S: 0100", " - R: Error", " - S: 0101",
                                       " - Discarded: 41 00 BE 1F E8 11 > (20 bytes)",
                                       " - R: 4101810765"
                                       "04"}));
    EXPECT_EQ(record->written, QByteArray("0100\r0101\r"));
}

TEST_F(LinkTest, ResyncEndsAfterAShortQuietTimeWhenNothingMoreComes) {
    ExchangeTiming.waitMs = 1000;
    ExchangeTiming.resyncQuietMs = 50;
    port->script << chunk("41 00 BE") << silence();
    EXPECT_EQ(Exchange("0100"), strError);
    const qint64 before = record->clockMs;
    port->endless = [this] { return lastCommand(*record) == "ATE0" ? chunk("OK\r>") : silence(); };
    EXPECT_EQ(Exchange("ATE0"), "OK");
    EXPECT_EQ(record->clockMs - before, 50) << "one quiet time, then the request";
    EXPECT_FALSE(logLines().join('|').contains("Discarded")) << "nothing came, nothing to report";
}

TEST_F(LinkTest, ReplyWithItsPromptLeavesTheLineInStep) {
    port->script << chunk("OK\r>");
    Exchange("ATE0");
    const int waits = record->waits;
    port->script << chunk("OK\r>");
    EXPECT_EQ(Exchange("ATL0"), "OK");
    EXPECT_EQ(record->waits, waits + 1) << "no drain before the request";
}

TEST_F(LinkTest, ChipThatBabblesOnDuringTheResyncIsCutOffAtTheTotalTime) {
    port->script << chunk("41 00") << silence();
    EXPECT_EQ(Exchange("0100"), strError);
    const qint64 before = record->clockMs;
    port->endless = [] { return chunk("x", 4); };
    EXPECT_EQ(Exchange("0100"), strError);
    EXPECT_LE(record->clockMs - before, 2 * 200 + 8) << "the drain and the reply each end at their bound";
}

// A babbling adapter can leave a megabyte behind a request: the log keeps
// the first few hundred characters of it and its length.
TEST_F(LinkTest, DrainOfABabblingAdapterLogsItsStartAndItsLength) {
    port->script << chunk("41 00") << silence();
    EXPECT_EQ(Exchange("0100"), strError);
    QByteArray babble;
    for (int i = 0; babble.size() < 200000; ++i) babble += QByteArray::number(i % 10) + ' ';
    port->script << chunk(babble) << chunk("\r>");
    port->endless = [this] { return lastCommand(*record) == "ATI" ? chunk("ELM323 v2.0\r>") : silence(); };
    EXPECT_EQ(Exchange("ATI"), "ELM323 v2.0");
    const QString line = logLines().filter(" - Discarded: ").value(0);
    EXPECT_TRUE(line.startsWith(" - Discarded: 0 1 2 3 4 5 6 7 8 9 0 1 ")) << line.toStdString();
    EXPECT_TRUE(line.endsWith(" ... (200002 bytes)")) << line.toStdString();
    EXPECT_LE(line.size(), 300);
}

TEST_F(LinkTest, FreshlyOpenedPortIsInStep) {
    port->script << chunk("41 00") << silence();
    Exchange("0100");
    ASSERT_TRUE(ComPort->OutOfStep);
    ComPort->Close();
    ComPort->Open();
    EXPECT_FALSE(ComPort->OutOfStep);
}
