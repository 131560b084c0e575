// Cars whose ECUs give values of their own: the 29-bit CAN car's frames with and without headers,
// the order of the answers (the ECU with the shorter answer time first, also when nothing waits),
// and the K-line headers with their check byte behind an ELM327.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "PtyClient.h"
#include "sim/Chip.h"
#include "sim/Scenario.h"
#include "sim/Vehicle.h"

using simtest::Rig;
using simtest::runSession;
using simtest::Step;

namespace {

using Lines = std::vector<std::string>;

std::string carFile(const char* file) {
    return std::string(SIM_SCENARIO_DIR) + "/" + file;
}

elmsim::Options fileOptions(const char* file, std::string scenarioText = {}) {
    elmsim::Options o = Rig::fastOptions(std::move(scenarioText));
    o.scenarioFile = carFile(file);
    return o;
}

}  // namespace

TEST(SeveralEcus, TwentyNineBitFramesWithAndWithoutHeaders) {
    Rig rig(Rig::fastOptions("[chip]\nfamily = elm327\nprotocol = can29-500\n"));
    ASSERT_TRUE(rig.started) << rig.error;
    runSession(
        rig,
        {
            {"011C", {"SEARCHING...", "41 1C 06"}},
            {"ATDPN", {"A7"}},
            {"ATDP", {"AUTO, ISO 15765-4 (CAN 29/500)"}},
            {"0902", {"014", "0: 49 02 01 57 56 57", "1: 5A 5A 5A 31 4A 5A 33", "2: 57 33 38 36 37 35 32"}},
            {"ATH1", {"OK"}},
            {"011C", {"18 DA F1 10 03 41 1C 06"}},
            {"0100", {"18 DA F1 10 06 41 00 BF FF F9 90"}},
            {"0902",
             {"18 DA F1 10 10 14 49 02 01 57 56 57", "18 DA F1 10 21 5A 5A 5A 31 4A 5A 33",
              "18 DA F1 10 22 57 33 38 36 37 35 32"}},
            {"ATS0", {"OK"}},
            {"011C", {"18DAF11003411C06"}},
            {"0902", {"18DAF1101014490201575657", "18DAF110215A5A5A314A5A33", "18DAF1102257333836373532"}},
            {"ATH0", {"OK"}},
            {"0902", {"014", "0:490201575657", "1:5A5A5A314A5A33", "2:57333836373532"}},
            {"ATS1", {"OK"}},
            // Fixed to 11 bits at the same bit rate the ECUs acknowledge the request and do not
            // answer it; at 250 kbit/s nothing is acknowledged.
            {"ATSP6", {"OK"}},
            {"011C", {"NO DATA"}},
            {"ATSP8", {"OK"}},
            {"011C", {"CAN ERROR"}},
            {"ATSP7", {"OK"}},
            {"011C", {"41 1C 06"}},
            {"ATDPN", {"7"}},
            {"ATSPA6", {"OK"}},
            {"011C", {"SEARCHING...", "41 1C 06"}},
            {"ATDPN", {"A7"}},  // the protocol the search found, not the one it started from
        });
}

// Each car's transmission answers before its engine with values of its own; its lines come first
// whatever the protocol, and the headers name each sender as the chip prints them.
TEST(SeveralEcus, TheTransmissionAnswersFirstWithValuesOfItsOwn) {
    const std::vector<Step> values = {
        {"0100", {"41 00 88 18 00 00", "41 00 BF FF F9 90"}},
        {"0101", {"41 01 00 04 00 00", "41 01 84 07 6D 04"}},  // MIL off, no codes / MIL on, four
        {"0105", {"41 05 78", "41 05 7B"}},
        {"010C", {"41 0C 00 00", "41 0C 0B B8"}},
        {"010D", {"41 0D 33", "41 0D 32"}},
        {"020200", {"42 02 00 07 15", "42 02 00 01 33"}},
        {"020500", {"42 05 00 7A", "42 05 00 7D"}},
        {"020C00", {"42 0C 00 00 00", "42 0C 00 2E E0"}},
        {"020D00", {"42 0D 00 65", "42 0D 00 64"}},
    };
    struct Car {
        const char* file;
        Lines coolant;     // 0105 with headers
        Lines frameSpeed;  // 020C00 with headers
        Lines pending;     // 07 without: a count byte on CAN, the layout of $03 on the K-line
    };
    const Lines counted = {"47 01 07 15", "47 02 01 71 04 56"};
    const Car cars[] = {
        {"can-transmission-first.ini",
         {"7E9 03 41 05 78", "7E8 03 41 05 7B"},
         {"7E9 05 42 0C 00 00 00", "7E8 05 42 0C 00 2E E0"},
         counted},
        {"can29.ini",
         {"18 DA F1 18 03 41 05 78", "18 DA F1 10 03 41 05 7B"},
         {"18 DA F1 18 05 42 0C 00 00 00", "18 DA F1 10 05 42 0C 00 2E E0"},
         counted},
        {"kline-two-ecus.ini",
         {"48 6B 18 41 05 78 89", "48 6B 10 41 05 7B 84"},
         {"48 6B 18 42 0C 00 00 00 19", "48 6B 10 42 0C 00 2E E0 1F"},
         {"47 07 15 00 00 00 00", "47 01 71 04 56 00 00"}},
    };
    for (const Car& car : cars) {
        Rig rig(fileOptions(car.file));
        ASSERT_TRUE(rig.started) << rig.error;
        EXPECT_EQ(rig.ask("ATI"), Lines{"ELM327 v1.5"}) << car.file;
        EXPECT_EQ(rig.ask("0100").front(), "SEARCHING...") << car.file;
        runSession(rig, values, car.file);
        runSession(rig, {{"07", car.pending}}, car.file);
        runSession(rig, {{"ATH1", {"OK"}}, {"0105", car.coolant}, {"020C00", car.frameSpeed}}, car.file);
    }
}

// The answer times as the chip schedules them (no clock involved): on CAN each ECU answers its own
// time after the request; on the K-line each waits its P2 after the bus went quiet, so the engine's
// P2 counts from the end of the transmission's message.
TEST(SeveralEcus, AnswersComeAtTheirEcusAnswerTimes) {
    struct Case {
        const char* file;
        std::vector<std::pair<std::string, int>> linesAtMs;
    };
    const Case cases[] = {
        {"can-transmission-first.ini", {{"41 05 78", 4}, {"41 05 7B", 12}}},
        {"can29.ini", {{"41 05 78", 4}, {"41 05 7B", 12}}},
        {"kline-two-ecus.ini", {{"41 05 78", 25}, {"41 05 7B", 25 + 40}}},
    };
    for (const Case& c : cases) {
        elmsim::Scenario scenario = elmsim::defaultScenario();
        std::string error;
        ASSERT_TRUE(elmsim::applyScenarioFile(carFile(c.file), scenario, &error)) << error;
        elmsim::Vehicle car(scenario);
        // A line this fast takes no time of its own, so only the chip's and the ECUs' waits count.
        elmsim::Chip chip(scenario.chip, car, elmsim::ChipTiming{false, -1, 1000000});
        chip.execute("ATL0", 100, 0);
        std::vector<std::pair<std::string, int>> seen;
        int t = 0;
        for (const elmsim::Segment& s : chip.execute("0105", 100, 0)) {
            t = std::max(t, s.atMs) + s.delayMs;
            if (s.bytes.rfind("41", 0) == 0)
                seen.emplace_back(s.bytes.substr(0, s.bytes.find('\r')), t);
        }
        EXPECT_EQ(seen, c.linesAtMs) << c.file;
    }
}

// The K-line headers an ELM327 prints: ISO 9141-2 "48 6B <sender>", ISO 14230-4 the format byte
// with the data length, the tester F1 and the sender, each line ended by the byte sum; the ELM323
// prints the same.
TEST(SeveralEcus, KLineHeadersEndWithTheCheckByte) {
    struct Case {
        const char* scenarioText;
        Lines coolant;      // 0105
        Lines engineSpeed;  // 010C
    };
    const Case cases[] = {
        {"",
         {"48 6B 18 41 05 78 89", "48 6B 10 41 05 7B 84"},
         {"48 6B 18 41 0C 00 00 18", "48 6B 10 41 0C 0B B8 D3"}},
        {"[chip]\nprotocol = kwp-slow\n",
         {"83 F1 18 41 05 78 4A", "83 F1 10 41 05 7B 45"},
         {"84 F1 18 41 0C 00 00 DA", "84 F1 10 41 0C 0B B8 95"}},
        {"[chip]\nprotocol = kwp-fast\n",
         {"83 F1 18 41 05 78 4A", "83 F1 10 41 05 7B 45"},
         {"84 F1 18 41 0C 00 00 DA", "84 F1 10 41 0C 0B B8 95"}},
        {"[chip]\nfamily = elm323\n",
         {"48 6B 18 41 05 78 89", "48 6B 10 41 05 7B 84"},
         {"48 6B 18 41 0C 00 00 18", "48 6B 10 41 0C 0B B8 D3"}},
    };
    for (const Case& c : cases) {
        Rig rig(fileOptions("kline-two-ecus.ini", c.scenarioText));
        ASSERT_TRUE(rig.started) << rig.error;
        rig.ask("0100");  // the search, on the ELM327
        runSession(rig, {{"ATH1", {"OK"}}, {"0105", c.coolant}, {"010C", c.engineSpeed}}, c.scenarioText);
    }
    Rig rig(fileOptions("kline-two-ecus.ini"));
    ASSERT_TRUE(rig.started) << rig.error;
    runSession(
        rig,
        {{"ATH1", {"OK"}}, {"ATS0", {"OK"}}, {"0105", {"SEARCHING...", "486B1841057889", "486B1041057B84"}}});
}
