// Requests typed by hand (the terminal, the companion's send): one in OBD
// form takes only its own answer, so that after a late answer every reply
// still stands beside its request; anything else is read as before.
#include "EcuFixture.h"
#include "j1979/TypedRequest.h"
#include "support/LogFile.h"

namespace {

TEST_F(ServiceTest, AfterALateAnswerEveryTypedRequestGetsItsOwn) {
    // "0101" gets nothing in time; its answer stands in the line before the
    // answer to "011C", and so on down the line as a late chip would have it.
    answer("011C", "41 01 84 07 6D 04\r\r>41 1C 06");
    answer("03", "43 01 33 00 00 00 00");
    answer("07", "47 01 71 04 56 00 00");
    answer("0902", "49 02 01 00 00 00 57");
    answer("0100", "41 00 BE 1F B8 10");
    struct TCase {
        const char* command;
        const char* line;
        bool failed;
    };
    const TCase cases[] = {
        {"0101", "0101  Error (no answer)", true},
        {"011C", "411C06", false},
        {"03", "43013300000000", false},
        {"07", "47017104560000", false},
        {"0902", "49020100000057", false},
        {"0100", "4100BE1FB810", false},
        {"ATZ", "Error", false},    // an AT command without an answer: as before
        {"01 0C", "Error", false},  // not OBD form (a blank): sent and read as typed
        {"0A", "0A  Error (no answer)", true},
    };
    for (const TCase& c : cases) {
        const TElmReply reply = ExchangeTyped(c.command);
        EXPECT_EQ(TypedReplyLine(c.command, reply), QString::fromLatin1(c.line)) << c.command;
        EXPECT_EQ(TypedRequestFailed(c.command, reply), c.failed) << c.command;
    }
    EXPECT_EQ(ReadLogEvents(dir.path()).filter(" - Discarded: 41 01 84 07 6D 04 > (").size(), 1)
        << "the late answer is logged once, where it was thrown away";
}

TEST_F(ServiceTest, ATypedRequestsChipWordsAreItsLine) {
    answer("0105", "NO DATA");
    answer("0902", "7F 09 12");
    EXPECT_EQ(TypedReplyLine("0105", ExchangeTyped("0105")), "NO DATA");
    EXPECT_EQ(TypedReplyLine("0902", ExchangeTyped("0902")), "7F 09 12");
}

// A typed ATH1 or ATS0 changes what the chip prints without the program
// knowing: an answer with headers, or without blanks, is still this request's
// own, while another request's late answer in the same forms is not.
TEST_F(ServiceTest, ATypedRequestsAnswerInAnotherPrintFormIsItsOwn) {
    struct TCase {
        const char* command;
        const char* reply;
        const char* line;
    };
    const TCase cases[] = {
        {"0902", "48 6B 10 49 02 01 00 00 00 57 66", "486B104902010000005766"},
        {"0902", "486B104902010000005766", "486B104902010000005766"},
        {"0100", "7E8 06 41 00 BE 1F B8 10", "7E8 06 41 00 BE 1F B8 10"},
        {"0100", "18 DA F1 10 06 41 00 BE 1F B8 10", "18 DA F1 10 06 41 00 BE 1F B8 10"},
        {"0105", "41 0C 1A F8\r\r>41 05 7B", "41057B"},
        {"0105", "7E8 04 41 0C 1A F8\r\r>7E8 03 41 05 7B", "7E8 03 41 05 7B"},
    };
    for (const TCase& c : cases) {
        answer(c.command, c.reply);
        EXPECT_EQ(TypedReplyLine(c.command, ExchangeTyped(c.command)), QString::fromLatin1(c.line))
            << c.reply;
    }
}

}  // namespace
