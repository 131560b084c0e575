// The ELM323 side: reset, echo and line feeds, AT commands, the input rules of the chip, request
// syntax, headers and the bus initialisation line.
#include <gtest/gtest.h>

#include "PtyClient.h"

using simtest::PtyClient;
using simtest::Rig;

namespace {

using namespace std::string_view_literals;

struct Step {
    std::string_view send;  // sent as is (the CR is part of it)
    const char* reply;
};

// Blanks are not part of a command however many there are, so the X still makes it a wrong one.
const std::string kBlankPaddedCommand = "ATI" + std::string(80, ' ') + "X\r";

// One session from reset on: the settings carry from step to step, as on the chip.
const Step kSession[] = {
    {"ATZ\r"sv, "ATZ\r\n\r\nELM323 v1.1\r\n\r\n>"},
    {"ATI\r"sv, "ATI\r\nELM323 v1.1\r\n\r\n>"},
    {"ATE0\r"sv, "ATE0\r\nOK\r\n\r\n>"},  // the echo of the command itself still comes
    {"ATI\r"sv, "ELM323 v1.1\r\n\r\n>"},
    {"ATL0\r"sv, "OK\r\r>"},
    {"ATI\r"sv, "ELM323 v1.1\r\r>"},
    {"ati\r"sv, "ELM323 v1.1\r\r>"},
    {"A t  I\r"sv, "ELM323 v1.1\r\r>"},
    {kBlankPaddedCommand, "?\r\r>"},
    {"\nAT\0I\n\r"sv, "ELM323 v1.1\r\r>"},  // LF and NUL are ignored
    {"\r"sv, "ELM323 v1.1\r\r>"},           // a bare CR repeats the last command
    {"ATWS\r"sv, "?\r\r>"},                 // ELM327 commands the ELM323 does not have
    {"ATSP0\r"sv, "?\r\r>"},
    {"ATAT1\r"sv, "?\r\r>"},
    {"ATS0\r"sv, "?\r\r>"},
    {"ATH2\r"sv, "?\r\r>"},
    {"ATST\r"sv, "?\r\r>"},
    {"ATST19\r"sv, "OK\r\r>"},
    {"ATSW00\r"sv, "OK\r\r>"},
    {"ATSI\r"sv, "OK\r\r>"},
    {"ATD\r"sv, "OK\r\n\r\n>"},  // defaults: line feeds back on, echo too
    {"ATI\r"sv, "ATI\r\nELM323 v1.1\r\n\r\n>"},
    {"ATE0\r"sv, "ATE0\r\nOK\r\n\r\n>"},
    {"ATL1\r"sv, "OK\r\n\r\n>"},
    {"ATE1\r"sv, "OK\r\n\r\n>"},
    {"ATE0\r"sv, "ATE0\r\nOK\r\n\r\n>"},
    {"ATZ\r"sv, "\r\nELM323 v1.1\r\n\r\n>"},  // no echo of ATZ itself, but after it echo is on
    {"ATI\r"sv, "ATI\r\nELM323 v1.1\r\n\r\n>"},
    {"0100\r"sv, "0100\r\n41 00 BF FF F9 90\r\n\r\n>"},
};

TEST(Chip, SessionFromReset) {
    elmsim::Simulator sim(simtest::fastOptions());
    ASSERT_TRUE(sim.start());
    PtyClient client(sim.slavePath());
    for (const Step& s : kSession) {
        client.send(s.send);
        EXPECT_EQ(client.readPrompt(), s.reply)
            << "after sending " << testing::PrintToString(std::string(s.send));
    }
}

TEST(Chip, IdComesFromScenario) {
    Rig rig(Rig::fastOptions("[chip]\nid = ELM323 v2.0\n"));
    ASSERT_TRUE(rig.started) << rig.error;
    EXPECT_EQ(rig.client->command("ATZ"), "\r\nELM323 v2.0\r\n\r\n>");  // echo was off before the reset
    EXPECT_EQ(rig.client->command("ATI"), "ATI\r\nELM323 v2.0\r\n\r\n>");
}

TEST(Chip, LinefeedPinLowMeansCrOnly) {
    Rig rig(Rig::fastOptions("[chip]\nlinefeeds = off\n"));
    ASSERT_TRUE(rig.started) << rig.error;
    EXPECT_EQ(rig.client->command("ATZ"), "\rELM323 v1.1\r\r>");
}

TEST(Chip, RequestsThatAreNotHexPairsGetQuestionMark) {
    Rig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    for (const char* bad : {"010", "0", "01GG", "0100000000000000", "01 0C X"}) {
        EXPECT_EQ(rig.ask(bad), std::vector<std::string>{"?"}) << bad;
    }
    EXPECT_EQ(rig.ask("01 0c"), rig.ask("010C")) << "blanks and case do not matter in requests";
    EXPECT_EQ(rig.sim.carState().ecus[0].storedCodes.size(), 4u);
}

TEST(Chip, UnansweredRequestGivesNoData) {
    Rig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    EXPECT_EQ(rig.ask("0116"), std::vector<std::string>{"NO DATA"});    // not in the bitmap
    EXPECT_EQ(rig.ask("05"), std::vector<std::string>{"NO DATA"});      // a service the ECU lacks
    EXPECT_EQ(rig.ask("020C01"), std::vector<std::string>{"NO DATA"});  // only frame 0 exists
}

// A clone that prints its replies to OBD requests in lower case, data and words; what it says to AT
// commands stays as the ELM chips print it.
TEST(Chip, LowerCaseCloneLowersItsOBDReplies) {
    Rig rig(Rig::fastOptions("[chip]\nfamily = elm327\nprotocol = can11-500\nlower-case = on\n"));
    ASSERT_TRUE(rig.started) << rig.error;
    EXPECT_EQ(rig.ask("ATI"), std::vector<std::string>{"ELM327 v1.5"});
    EXPECT_EQ(rig.ask("0100"), (std::vector<std::string>{"searching...", "41 00 bf ff f9 90"}));
    EXPECT_EQ(rig.ask("0116"), std::vector<std::string>{"no data"});
    EXPECT_EQ(rig.ask("ATH1"), std::vector<std::string>{"OK"});
    EXPECT_EQ(rig.ask("0100"), std::vector<std::string>{"7e8 06 41 00 bf ff f9 90"});
}

// `lower-case = all`: the replies to AT commands in lower case too.
TEST(Chip, LowerCaseAllLowersItsATRepliesToo) {
    Rig rig(Rig::fastOptions("[chip]\nfamily = elm327\nprotocol = can11-500\nlower-case = all\n"));
    ASSERT_TRUE(rig.started) << rig.error;
    EXPECT_EQ(rig.ask("ATI"), std::vector<std::string>{"elm327 v1.5"});
    EXPECT_EQ(rig.ask("0100"), (std::vector<std::string>{"searching...", "41 00 bf ff f9 90"}));
    EXPECT_EQ(rig.ask("ATDPN"), std::vector<std::string>{"a6"});
    EXPECT_EQ(rig.ask("ATH1"), std::vector<std::string>{"ok"});
    EXPECT_EQ(rig.ask("0100"), std::vector<std::string>{"7e8 06 41 00 bf ff f9 90"});
}

TEST(Chip, HeadersShowAddressesAndChecksum) {
    struct Case {
        const char* scenario;
        unsigned first, second, sender;
    };
    const Case cases[] = {
        {"", 0x48, 0x6B, 0x10},                                   // ISO 9141-2
        {"[chip]\nprotocol = kwp-slow\n", 0x80 + 6, 0xF1, 0x10},  // KWP: format byte with the length
        {"[chip]\nprotocol = kwp-fast\n[ecu engine]\naddress = 11\n", 0x86, 0xF1, 0x11},
    };
    for (const Case& c : cases) {
        Rig rig(Rig::fastOptions(c.scenario));
        ASSERT_TRUE(rig.started) << rig.error;
        rig.ask("ATH1");
        auto lines = rig.ask("0100");
        ASSERT_EQ(lines.size(), 1u) << c.scenario;
        auto b = simtest::hexBytes(lines[0]);
        ASSERT_EQ(b.size(), 3u + 6u + 1u) << lines[0];
        EXPECT_EQ(b[0], c.first);
        EXPECT_EQ(b[1], c.second);
        EXPECT_EQ(b[2], c.sender);
        unsigned sum = 0;
        for (std::size_t i = 0; i + 1 < b.size(); ++i) sum += b[i];
        EXPECT_EQ(b.back(), sum & 0xFF) << "checksum is the byte sum";
        rig.ask("ATH0");
        EXPECT_EQ(rig.ask("0100"), std::vector<std::string>{"41 00 BF FF F9 90"});
    }
}

TEST(Chip, BusInitLineBeforeFirstRequestOnlyWhenAskedFor) {
    {
        Rig rig;
        ASSERT_TRUE(rig.started) << rig.error;
        EXPECT_EQ(rig.ask("010D").size(), 1u);
    }
    elmsim::Options o = Rig::fastOptions();
    o.busInitMessage = 1;
    Rig rig(o);
    ASSERT_TRUE(rig.started) << rig.error;
    EXPECT_EQ(rig.ask("ATI"), std::vector<std::string>{"ELM323 v1.1"});  // AT commands do not open the bus
    auto first = rig.ask("010D");
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0], "BUS INIT: ...OK");
    EXPECT_EQ(rig.ask("010D").size(), 1u);
    rig.client->command("ATZ");
    rig.client->command("ATE0");
    EXPECT_EQ(rig.ask("010D").front(), "BUS INIT: ...OK") << "a reset closes the bus";
}

TEST(Chip, BusInitOutcomes) {
    struct Case {
        const char* scenario;
        const char* atCommand;
        const char* firstLine;
        const char* secondLine;
    };
    const Case cases[] = {
        {"[chip]\nprotocol = kwp-fast\nbus-init-message = on\n", "ATFI", "BUS INIT: OK", "41 00 BF FF F9 90"},
        {"[chip]\nprotocol = kwp-fast\nbus-init-message = on\n", "ATSI", "BUS INIT: ...ERROR", nullptr},
        {"[chip]\nprotocol = iso9141\n", "ATFI", "BUS INIT: ERROR", nullptr},
        {"[drive]\nignition = off\n", "ATD", "BUS INIT: ...ERROR", nullptr},
    };
    for (const Case& c : cases) {
        Rig rig(Rig::fastOptions(c.scenario));
        ASSERT_TRUE(rig.started) << rig.error;
        rig.ask(c.atCommand);
        rig.ask("ATE0");
        rig.ask("ATL0");
        auto lines = rig.ask("0100");
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], c.firstLine) << c.scenario << c.atCommand;
        if (c.secondLine) {
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_EQ(lines[1], c.secondLine);
        } else {
            EXPECT_EQ(lines.size(), 1u) << "a failed init sends nothing to the car";
        }
    }
}

TEST(Chip, MonitorRunsUntilACharacterArrives) {
    Rig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    rig.client->send("ATMA\r");
    rig.client->send("x");
    EXPECT_EQ(rig.client->readPrompt(), "\r>");
    EXPECT_EQ(rig.ask("ATI"), std::vector<std::string>{"ELM323 v1.1"});
}

TEST(Chip, PackedDataIsLengthAndBytes) {
    Rig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    rig.ask("ATPD");
    EXPECT_EQ(rig.client->command("011C"), std::string("\x03\x41\x1C\x06\x3E", 5));
    EXPECT_EQ(rig.client->command("0116"), std::string(1, '\0') + ">");
    rig.ask("ATFD");
    EXPECT_EQ(rig.ask("011C"), std::vector<std::string>{"41 1C 06"});
}

}  // namespace
