// The chip's status words: dropped in front of data, reported as what they
// are in place of data, and never left where a decoder could read a value.
#include "LinkFixture.h"
#include "link/ElmReply.h"
#include "link/LinkTexts.h"

namespace {

using S = TReplyStatus;

struct TStatusCase {
    const char* name;
    QByteArray raw;
    QString text;
    TReplyStatus status;
    QStringList lines;
};

const TStatusCase kStatusCases[] = {
    {"plain reply", "41 0C 1A F8\r\r>", "410C1AF8", S::Ok, {"41 0C 1A F8"}},
    {"searching in front", "SEARCHING...\r41 0C 1A F8\r\r>", "410C1AF8", S::Ok, {"41 0C 1A F8"}},
    {"bus init in front",
     "BUS INIT: ...OK\r41 00 BE 1F E8 11\r\r>",
     "4100BE1FE811",
     S::Ok,
     {"41 00 BE 1F E8 11"}},
    {"fast bus init in front", "BUS INIT: OK\r\n41 0D 32\r\n\r\n>", "410D32", S::Ok, {"41 0D 32"}},
    {"word and data on one line", "SEARCHING...41 0D 32\r>", "410D32", S::Ok, {"41 0D 32"}},
    {"two ECUs after searching",
     "SEARCHING...\r41 0D 32\r41 0C 1A F8\r\r>",
     "410D32410C1AF8",
     S::Ok,
     {"41 0D 32", "41 0C 1A F8"}},
    {"no data", "NO DATA\r\r>", "NO DATA", S::NoData, {}},
    {"no data after searching", "SEARCHING...\rNO DATA\r\r>", "NO DATA", S::NoData, {}},
    {"unable to connect", "SEARCHING...\rUNABLE TO CONNECT\r\r>", "UNABLE TO CONNECT", S::NoEcu, {}},
    {"bus init fails", "BUS INIT: ...ERROR\r\r>", "BUS INIT: ...ERROR", S::NoEcu, {}},
    {"fast bus init fails", "BUS INIT: ERROR\r>", "BUS INIT: ERROR", S::NoEcu, {}},
    {"stopped", "STOPPED\r\r>", "STOPPED", S::InterfaceError, {}},
    {"bus busy", "BUS BUSY\r\r>", "BUS BUSY", S::InterfaceError, {}},
    {"can error", "CAN ERROR\r\r>", "CAN ERROR", S::InterfaceError, {}},
    {"buffer full after data", "41 0C 1A F8\rBUFFER FULL\r\r>", "BUFFER FULL", S::InterfaceError, {}},
    {"data error", "DATA ERROR\r\r>", "DATA ERROR", S::InterfaceError, {}},
    {"checksum error on the line",
     "41 0C 1A F8 <DATA ERROR\r\r>",
     "41 0C 1A F8 <DATA ERROR",
     S::InterfaceError,
     {}},
    {"checksum error alone", "<DATA ERROR\r\r>", "<DATA ERROR", S::InterfaceError, {}},
    {"interface error outweighs a good line", "41 0D 32\rCAN ERROR\r\r>", "CAN ERROR", S::InterfaceError, {}},
    {"not understood", "?\r\r>", "?", S::NotUnderstood, {}},
    {"a replay without the request", "0A\r\nNOT RECORDED\r\n\r\n>", "NOT RECORDED", S::NotRecorded, {}},
    {"echo then not understood", "ATWS\r?\r\r>", "?", S::NotUnderstood, {}},
    {"clone in lower case", "searching...\r\nunable to connect\r\n>", "unable to connect", S::NoEcu, {}},
    // A clone's data in lower case reads as the ELM chips print it; its
    // words are still words, kept as printed.
    {"lower-case data", "41 0c 1a f8\r\r>", "410C1AF8", S::Ok, {"41 0C 1A F8"}},
    {"lower-case data after searching",
     "searching...\r7e8 03 41 05 7b\r\r>",
     "7E8 03 41 05 7B",
     S::Ok,
     {"7E8 03 41 05 7B"}},
    {"lower-case headers of two ECUs",
     "7e9 03 41 05 78\r\n7e8 03 41 05 7b\r\n\r\n>",
     "7E9 03 41 05 78 7E8 03 41 05 7B",
     S::Ok,
     {"7E9 03 41 05 78", "7E8 03 41 05 7B"}},
    {"lower-case CAN frames",
     "00b\r0: 49 06 02 5c 1e 7a\r1: 93 0f 42 d1 b6 55 55\r\r>",
     "00B 0: 49 06 02 5C 1E 7A 1: 93 0F 42 D1 B6 55 55",
     S::Ok,
     {"00B", "0: 49 06 02 5C 1E 7A", "1: 93 0F 42 D1 B6 55 55"}},
    {"lower-case no data", "no data\r\r>", "no data", S::NoData, {}},
    {"lower-case stopped after data", "41 0c 1a f8\rstopped\r\r>", "stopped", S::InterfaceError, {}},
    {"lower-case checksum error",
     "41 0c 1a f8 <data error\r\r>",
     "41 0c 1a f8 <data error",
     S::InterfaceError,
     {}},
    {"lower-case bus init", "bus init: ...ok\r41 0d 32\r\r>", "410D32", S::Ok, {"41 0D 32"}},
    {"lower-case not understood after an echo", "atws\r?\r\r>", "?", S::NotUnderstood, {}},
    {"banner is no status word", "\r\rELM327 v1.5\r\r>", "ELM327 v1.5", S::Ok, {"ELM327 v1.5"}},
    {"negative response is data", "7F 01 12\r\r>", "7F 01 12", S::Ok, {"7F 01 12"}},
    {"no prompt", "SEARCHING...\r41 0C", strError, S::NoPrompt, {}},
};

}  // namespace

TEST(ElmReplyTest, StatusWords) {
    for (const TStatusCase& c : kStatusCases) {
        SCOPED_TRACE(c.name);
        const TElmReply reply = ParseElmReply(c.raw);
        EXPECT_EQ(reply.Text, c.text);
        EXPECT_EQ(reply.Status, c.status);
        EXPECT_EQ(reply.Lines, c.lines);
    }
}

TEST(ElmReplyTest, WordInFrontIsKeptAsAStatusWord) {
    EXPECT_EQ(ParseElmReply("SEARCHING...\r41 0D 32\r>").StatusWords, QStringList{"SEARCHING..."});
    EXPECT_EQ(ParseElmReply("SEARCHING...\rUNABLE TO CONNECT\r>").StatusWords,
              QStringList({"SEARCHING...", "UNABLE TO CONNECT"}));
}

// The log says what a word in place of the data means, unless the word says it
// itself; the default car's replies are logged as they always were.
TEST_F(LinkTest, LogSaysWhatAStatusWordMeans) {
    port->script << chunk("SEARCHING...\rUNABLE TO CONNECT\r\r>");
    EXPECT_EQ(ExchangeElm("0100").Status, TReplyStatus::NoEcu);
    port->script << chunk("STOPPED\r\r>");
    EXPECT_EQ(ExchangeElm("0100").Status, TReplyStatus::InterfaceError);
    port->script << chunk("NO DATA\r\r>");
    EXPECT_EQ(ExchangeElm("0116").Status, TReplyStatus::NoData);
    port->script << chunk("?\r\r>");
    EXPECT_EQ(ExchangeElm("ATWS").Status, TReplyStatus::NotUnderstood);
    port->script << chunk("SEARCHING...\r41 0D 32\r\r>");
    EXPECT_EQ(ExchangeElm("010D").Lines, QStringList{"41 0D 32"});
    EXPECT_EQ(logLines(), QStringList({" - S: 0100", " - R: UNABLE TO CONNECT (no ECU)", " - S: 0100",
                                       " - R: STOPPED (interface error)", " - S: 0116", " - R: NO DATA",
                                       " - S: ATWS", " - R: ?", " - S: 010D", " - R: 410D32"}));
}
