// Every reply the chip can give to a code request ends in one of three
// outcomes: codes, a confirmed "none", or "not read" with the reason. A failed
// read never comes back as an empty list.
#include <gtest/gtest.h>

#include "EcuFixture.h"

namespace {

struct TCase {
    const char* name;
    const char* service;  // "03" or "07"
    const char* raw;      // what the chip printed before its prompt
    const char* kLine;    // the outcome from an ELM323 (or an ELM327 on the K-line)
    const char* can;      // the outcome from an ELM327 on CAN
};

const TCase kCases[] = {
    // What the interface says in place of the codes.
    {"buffer full", "03", "BUFFER FULL", "not read (interface error: BUFFER FULL)",
     "not read (interface error: BUFFER FULL)"},
    {"stopped", "07", "STOPPED", "not read (interface error: STOPPED)",
     "not read (interface error: STOPPED)"},
    {"CAN error", "03", "CAN ERROR", "not read (interface error: CAN ERROR)",
     "not read (interface error: CAN ERROR)"},
    {"receive error", "03", "<RX ERROR", "not read (interface error: <RX ERROR)",
     "not read (interface error: <RX ERROR)"},
    {"not understood", "03", "?", "not read (interface error: ?)", "not read (interface error: ?)"},
    {"bus init", "03", "BUS INIT: ...ERROR", "not read (no answer: BUS INIT: ...ERROR)",
     "not read (no answer: BUS INIT: ...ERROR)"},
    {"no ECU", "07", "SEARCHING...\rUNABLE TO CONNECT", "not read (no answer: UNABLE TO CONNECT)",
     "not read (no answer: UNABLE TO CONNECT)"},
    {"no data", "03", "NO DATA", "not read (no answer: NO DATA)", "not read (no answer: NO DATA)"},
    {"empty", "03", "", "not read (no answer)", "not read (no answer)"},
    // A replay whose file does not hold the request: nothing is known, not even "none".
    {"not in the recording", "07", "NOT RECORDED", "not read (not in the recording)",
     "not read (not in the recording)"},
    // What the ECUs say that is no list of codes.
    {"refused", "03", "7F 03 11", "not read (negative response: 7F 03 11)",
     "not read (negative response: 7F 03 11)"},
    {"refused by one, none from the other", "07", "47 00\r7F 07 22", "not read (negative response: 7F 07 22)",
     "not read (negative response: 7F 07 22)"},
    // (On CAN the same bytes are a whole message: a count of 1 and its code.)
    {"K-line line cut short", "03", "43 01 33 00", "not read (not a code message: 43 01 33 00)", "P3300"},
    {"headers the layout does not expect", "03", "7E8 06 43 01 01 33",
     "not read (not a code message: 7E8 06 43 01 01 33)",
     "not read (not a code message: 7E8 06 43 01 01 33)"},
    {"an answer to another request", "03", "41 05 7B", "not read (not a code message: 41 05 7B)",
     "not read (not a code message: 41 05 7B)"},
    // (On the K-line a count form is read only whole: these bytes may as
    // well be a block cut short, "47 03 01 71 ..." with P0301.)
    {"count with too few codes", "07", "47 03 01 71", "not read (not a code message: 47 03 01 71)",
     "P0171 may be incomplete (not a code message: 47 03 01 71)"},
    {"count without its codes", "07", "47 02", "not read (not a code message: 47 02)",
     "not read (not a code message: 47 02)"},
    {"count not hex", "07", "47 0G 01 71", "not read (not a code message: 47 0G 01 71)",
     "not read (not a code message: 47 0G 01 71)"},
    // Codes whole before a status word are kept, with the warning.
    {"pending before STOPPED", "07", "47 01 04 42\rSTOPPED",
     "P0442 may be incomplete (interface error: STOPPED)",
     "P0442 may be incomplete (interface error: STOPPED)"},
    {"stored before BUFFER FULL", "03", "43 01 33 03 00 00 00\rBUFFER FULL",
     "P0133 P0300 may be incomplete (interface error: BUFFER FULL)",
     "P3303 may be incomplete (interface error: BUFFER FULL)"},
    {"codes beside an answer for something else", "07", "47 01 01 71\r41 05 7B",
     "P0171 may be incomplete (not a code message: 41 05 7B)",
     "P0171 may be incomplete (not a code message: 41 05 7B)"},
    // The good cases keep their codes; "none" only from a code message.
    {"stored codes", "03", "43 01 33 03 00 00 00", "P0133 P0300", "P3303"},
    {"stored codes, CAN count", "03", "43 02 01 33 03 00", "not read (not a code message: 43 02 01 33 03 00)",
     "P0133 P0300"},
    {"no stored codes", "03", "43 00 00 00 00 00 00", "", ""},
    {"no stored codes, CAN", "03", "43 00", "not read (not a code message: 43 00)", ""},
    {"no pending codes", "07", "47 00", "", ""},
    {"two ECUs' codes", "07", "47 01 01 71\r47 01 07 05", "P0171 P0705", "P0171 P0705"},
};

}  // namespace

TEST(CodeListOfReply, EveryReplyIsCodesNoneOrNotReadWithItsReason) {
    for (const TCase& c : kCases) {
        const TElmReply reply = ParseElmReply(QByteArray(c.raw) + "\r\r>");
        const QString service = QString::fromLatin1(c.service);
        const auto outcome = [&](TReplyLayout layout) {
            return CodesText(service == QLatin1String("03") ? StoredCodesOfReply(reply, layout)
                                                            : PendingCodesOfReply(reply, layout));
        };
        EXPECT_EQ(outcome(TReplyLayout::KLine), QString::fromLatin1(c.kLine)) << c.name << ", K-line";
        EXPECT_EQ(outcome(TReplyLayout::Can), QString::fromLatin1(c.can)) << c.name << ", CAN";
    }
}

TEST(CodeListOfReply, NoPromptIsAnInterfaceErrorAndNeverNone) {
    const TCodeList list = StoredCodesOfReply(ParseElmReply("43 01 33 00 00 00 00"), TReplyLayout::KLine);
    EXPECT_FALSE(list.Read);
    EXPECT_TRUE(list.Codes.isEmpty());
    EXPECT_FALSE(list.IsNone());
    EXPECT_EQ(NotReadText(list), "not read (interface error: no prompt)");
}

// Pending ($07) and permanent ($0A) codes off CAN come in the layout of $03,
// three a message; a message with an odd number of bytes after the service
// byte is the count form. With headers (an ELM327 after ATH1) the header and
// the check byte come off first, and several ECUs' codes are joined, the
// engine's first. On CAN the count byte comes first, whatever follows.
TEST(CodeListOfReply, PendingAndPermanentCodesInTheLayoutOfTheirBus) {
    using L = TReplyLayout;
    using H = THeaderForm;
    struct TBusCase {
        const char* name;
        L layout;
        H headers;
        const char* service;  // "07" or "0A"
        const char* raw;
        const char* outcome;
    };
    const TBusCase cases[] = {
        {"K-line", L::KLine, H::None, "07", "47 01 71 04 56 00 00", "P0171 P0456"},
        {"K-line, headers", L::KLine, H::KLine, "07", "48 6B 10 47 01 71 04 56 00 00 D6", "P0171 P0456"},
        {"K-line, two ECUs, transmission first", L::KLine, H::KLine, "07",
         "48 6B 18 47 07 15 00 00 00 00 2E\r48 6B 10 47 01 71 04 56 00 00 D6", "P0171 P0456 P0715"},
        {"KWP, headers", L::KLine, H::KLine, "07", "87 F1 10 47 01 71 04 56 00 00 9B", "P0171 P0456"},
        {"KWP, count form, headers", L::KLine, H::KLine, "07", "84 F1 10 47 01 01 71 3F", "P0171"},
        {"J1850, headers", L::KLine, H::J1850, "07", "48 6B 10 47 01 71 04 56 00 00 76", "P0171 P0456"},
        {"J1850, count form, headers", L::KLine, H::J1850, "07", "48 6B 10 47 02 01 71 04 56 4C",
         "P0171 P0456"},
        {"J1850, wrong check byte", L::KLine, H::J1850, "07", "48 6B 10 47 01 71 04 56 00 00 D6",
         "not read (not a code message: 48 6B 10 47 01 71 04 56 00 00 D6)"},
        {"K-line, headers in lower case", L::KLine, H::KLine, "07", "48 6b 10 47 01 71 04 56 00 00 d6",
         "P0171 P0456"},
        {"K-line, count form in lower case", L::KLine, H::None, "07", "47 02 01 7a 04 5b", "P017A P045B"},
        {"K-line, neither form", L::KLine, H::None, "07", "47 01 71 04 56 00",
         "not read (not a code message: 47 01 71 04 56 00)"},
        {"permanent, K-line", L::KLine, H::None, "0A", "4A 01 33 04 20 00 00", "P0133 P0420"},
        {"permanent, K-line, two lines", L::KLine, H::None, "0A",
         "4A 01 33 04 20 03 00\r4A 04 42 00 00 00 00", "P0133 P0420 P0300 P0442"},
        {"permanent, J1850, headers", L::KLine, H::J1850, "0A", "48 6B 10 4A 01 33 04 20 00 00 96",
         "P0133 P0420"},
        {"permanent, K-line, count form", L::KLine, H::None, "0A", "4A 02 01 33 04 20", "P0133 P0420"},
        {"permanent, K-line, count form, padded", L::KLine, H::None, "0A", "4A 01 01 33 00 00", "P0133"},
        {"permanent, K-line, count form, none", L::KLine, H::None, "0A", "4A 00", ""},
        {"permanent, K-line, block cut short", L::KLine, H::None, "0A", "4A 01 33 04 20 00",
         "not read (not a code message: 4A 01 33 04 20 00)"},
        {"protocol unknown, block", L::Unknown, H::None, "07", "47 01 71 04 56 00 00", "P0171 P0456"},
        {"protocol unknown, count", L::Unknown, H::None, "07", "47 02 01 71 04 56", "P0171 P0456"},
        {"CAN", L::Can, H::Can11, "07", "7E8 06 47 02 01 71 04 56", "P0171 P0456"},
        {"CAN, in lower case", L::Can, H::Can11, "07", "7e8 06 47 02 01 7a 04 5b", "P017A P045B"},
        {"CAN, a count byte first", L::Can, H::None, "07", "47 01 71 04 56 00 00", "C3104"},
        {"permanent, CAN", L::Can, H::None, "0A", "4A 02 01 33 04 20", "P0133 P0420"},
    };
    for (const TBusCase& c : cases) {
        const TElmReply reply = ParseElmReply(QByteArray(c.raw) + "\r\r>");
        const TReplyLayout layout = c.layout;
        const TCodeList list = QLatin1String(c.service) == QLatin1String("07")
                                   ? PendingCodesOfReply(reply, layout, c.headers)
                                   : CodeListOfReply(
                                         reply, layout, QStringLiteral("0A"),
                                         [layout](const QString& message, QStringList& codes) {
                                             return DecodePermanentDtcs(message, layout, codes);
                                         },
                                         c.headers);
        EXPECT_EQ(CodesText(list), QString::fromLatin1(c.outcome)) << c.name;
    }
}
