// The ELM327 personality on a CAN car: the protocol commands, the automatic search, single and
// multi-frame replies with headers off and on, and two ECUs at 7E8 and 7E9.
#include <gtest/gtest.h>

#include "PtyClient.h"
#include "sim/Scenario.h"

using simtest::Rig;
using simtest::runSession;
using simtest::Step;

namespace {

using namespace std::string_view_literals;

// The chip is set through the options, not the scenario text, so a test passes in only the part of
// the car it changes. The fast options also hold the drive time fixed, which keeps the replies
// repeatable.
elmsim::Options canOptions(std::string scenarioText = {}) {
    elmsim::Options o = Rig::fastOptions(std::move(scenarioText));
    o.chip = "elm327";
    return o;
}

// A second ECU that answers less than the engine, so a test can tell the two apart. Its only PID
// is 01, which gives the bitmap 80 00 00 00 for 0100, and without service 09 it stays out of the
// reply to 0902.
const char* const kTransmission =
    "[ecu transmission]\naddress = 18\ncan-id = 7E9\nservices = 01 03 04 07\npids = 01\n"
    "continuous = components\nstored = P0700\n";

}  // namespace

TEST(Elm327, FindsTheCanCarAndPrintsItsFrames) {
    Rig rig(canOptions());
    ASSERT_TRUE(rig.started) << rig.error;
    // The order matters, since each step runs with the settings left by the ones before. The rig
    // has already switched echo off, so the first ATZ is not echoed; the reset switches it on
    // again, and ATE0 then shows its own text. In the multi-frame replies the first line is the
    // length in hex: 00A is ten bytes, 43 04 and four codes of two bytes, six in frame 0 and four
    // in frame 1, where 55 fills the last three places.
    runSession(
        rig,
        {
            {"ATZ", {"ELM327 v1.5"}},
            {"ATE0", {"ATE0", "OK"}},
            {"ATL0", {"OK"}},
            {"ATSP0", {"OK"}},
            {"ATDPN", {"A0"}},
            {"ATDP", {"AUTO"}},
            {"0100", {"SEARCHING...", "41 00 BF FF F9 90"}},
            {"0100", {"41 00 BF FF F9 90"}},  // searched once only
            {"ATDPN", {"A6"}},
            {"ATDP", {"AUTO, ISO 15765-4 (CAN 11/500)"}},
            {"03", {"00A", "0: 43 04 01 33 03 00", "1: 04 20 04 42 55 55 55"}},
            {"07", {"47 02 01 71 04 56"}},
            {"0900", {"49 00 54 00 00 00"}},
            {"0902", {"014", "0: 49 02 01 57 56 57", "1: 5A 5A 5A 31 4A 5A 33", "2: 57 33 38 36 37 35 32"}},
            {"0906", {"00B", "0: 49 06 02 5C 1E 7A", "1: 93 0F 42 D1 B6 55 55"}},
            {"ATH1", {"OK"}},
            {"011C", {"7E8 03 41 1C 06"}},
            {"0902",
             {"7E8 10 14 49 02 01 57 56 57", "7E8 21 5A 5A 5A 31 4A 5A 33", "7E8 22 57 33 38 36 37 35 32"}},
            {"ATH0", {"OK"}},
            {"ATS0", {"OK"}},
            {"011C", {"411C06"}},
            {"ATSP3", {"OK"}},  // a protocol the car does not speak
            {"011C", {"BUS INIT: ...ERROR"}},
            {"ATSP6", {"OK"}},
            {"ATDPN", {"6"}},
            {"011C", {"411C06"}},  // a fixed protocol: no search
            {"ATZ", {"ELM327 v1.5"}},
            {"ATE0", {"ATE0", "OK"}},
            {"ATDPN", {"6"}},  // the protocol setting outlives the reset
        });
}

TEST(Elm327, TwoEcusAnswerInBusOrder) {
    Rig rig(canOptions(kTransmission));
    ASSERT_TRUE(rig.started) << rig.error;
    // The code counts agree across services: 84 and 01 in the replies to 0101 carry four codes and
    // one, as do 43 04 and 43 01. Headers go on before 04, so that the two otherwise equal answers
    // show who sent them.
    runSession(
        rig,
        {
            {"0101", {"SEARCHING...", "41 01 84 07 6D 04", "41 01 01 04 00 00"}},
            {"03", {"00A", "0: 43 04 01 33 03 00", "1: 04 20 04 42 55 55 55", "43 01 07 00"}},
            {"0902", {"014", "0: 49 02 01 57 56 57", "1: 5A 5A 5A 31 4A 5A 33", "2: 57 33 38 36 37 35 32"}},
            {"ATH1", {"OK"}},
            {"0100", {"7E8 06 41 00 BF FF F9 90", "7E9 06 41 00 80 00 00 00"}},
            {"04", {"7E8 01 44", "7E9 01 44"}},
            {"03", {"7E8 02 43 00", "7E9 02 43 00"}},
        });
}

TEST(Elm327, NoCarMeansUnableToConnectAndTheElm323KeepsItsCommands) {
    Rig off(canOptions("[drive]\nignition = off\n"));
    ASSERT_TRUE(off.started) << off.error;
    // The failed search must leave the protocol undecided, so ATDPN still gives A0 afterwards.
    EXPECT_EQ(off.ask("0100"), (std::vector<std::string>{"SEARCHING...", "UNABLE TO CONNECT"}));
    EXPECT_EQ(off.ask("ATDPN"), std::vector<std::string>{"A0"});

    // A rig without options has the ELM323, which must refuse these protocol and spacing commands.
    Rig elm323;
    ASSERT_TRUE(elm323.started) << elm323.error;
    for (const char* command : {"ATSP0", "ATDPN", "ATDP", "ATS0"}) {
        EXPECT_EQ(elm323.ask(command), std::vector<std::string>{"?"}) << command;
    }
}

TEST(Elm327, ScenariosChooseTheChipAndTheCanIdentifiers) {
    std::string error;
    elmsim::Scenario sc = elmsim::defaultScenario();
    EXPECT_FALSE(elmsim::applyScenario("[chip]\nprotocol = can11-500\n", "t", sc, &error));
    EXPECT_NE(error.find("ELM323 has no CAN"), std::string::npos) << error;
    ASSERT_TRUE(elmsim::applyScenario("[chip]\nfamily = elm327\nprotocol = can11-500\n", "t", sc, &error))
        << error;
    EXPECT_EQ(sc.chip.id, "ELM327 v1.5");
    // Identifiers are read as hex: 800 is one above 7FF, the highest that fits in 11 bits.
    EXPECT_FALSE(elmsim::applyScenario("[ecu engine]\ncan-id = 800\n", "t", sc, &error));
    for (const char* file : {"can.ini", "can-two-ecus.ini"}) {
        // A fresh default for each file, so that the ELM327 family can only have come from that
        // file.
        elmsim::Scenario fromFile = elmsim::defaultScenario();
        EXPECT_TRUE(elmsim::applyScenarioFile(std::string(SIM_SCENARIO_DIR) + "/" + file, fromFile, &error))
            << error;
        EXPECT_EQ(fromFile.chip.family, elmsim::ChipFamily::Elm327) << file;
    }
}

// The clones that leave headers off, and the chip's ways to hear the engine alone: the receive
// filter (ATCRA) and a request to the engine (ATSH), on 11-bit and 29-bit CAN.
TEST(Elm327, ClonesAndTheWaysToHearTheEngineAlone) {
    const std::vector<std::string> both{"41 01 84 07 6D 04", "41 01 01 04 00 00"};
    const std::vector<std::string> engine{"41 01 84 07 6D 04"};
    const std::vector<std::string> transmission{"41 01 01 04 00 00"};
    Rig refuses(canOptions(std::string(kTransmission) + "[chip]\nrefuses-headers = on\n"));
    ASSERT_TRUE(refuses.started) << refuses.error;
    runSession(refuses, {
                            {"ATH1", {"?"}},
                            {"0101", {"SEARCHING...", both[0], both[1]}},
                            {"ATCRA7E8", {"OK"}},
                            {"0101", engine},
                            {"ATCRA7E9", {"OK"}},
                            {"0101", transmission},
                            {"ATCRA", {"OK"}},
                            {"0101", both},
                            {"ATCRA7E", {"?"}},
                            {"ATSH7E0", {"OK"}},
                            {"0101", engine},
                            {"ATSH7E1", {"OK"}},
                            {"0101", transmission},
                            {"ATSH7DF", {"OK"}},
                            {"0101", both},
                            {"ATSH7E0", {"OK"}},
                            {"ATZ", {"ELM327 v1.5"}},
                            {"ATE0", {"ATE0", "OK"}},
                            {"0101", {"SEARCHING...", both[0], both[1]}},  // the reset restores both
                        });

    Rig echoing(canOptions("[chip]\nkeeps-echo = on\n"));
    ASSERT_TRUE(echoing.started) << echoing.error;
    runSession(echoing, {
                            {"ATZ", {"ATZ", "ELM327 v1.5"}},
                            {"ATE0", {"ATE0", "OK"}},
                            {"ATI", {"ATI", "ELM327 v1.5"}},
                            {"0101", {"0101", "SEARCHING...", engine[0]}},
                            {"ATH1", {"ATH1", "OK"}},
                            {"0101", {"0101", "7E8 06 41 01 84 07 6D 04"}},
                        });

    Rig searching(canOptions("[chip]\nfirst-search-fails = on\n"));
    ASSERT_TRUE(searching.started) << searching.error;
    runSession(searching, {
                              {"ATSP0", {"OK"}},
                              {"0100", {"SEARCHING...", "UNABLE TO CONNECT"}},
                              {"ATDPN", {"A0"}},
                              {"0100", {"SEARCHING...", "41 00 BF FF F9 90"}},
                              {"ATDPN", {"A6"}},
                              {"ATZ", {"ELM327 v1.5"}},
                              {"ATE0", {"ATE0", "OK"}},
                              {"0100", {"SEARCHING...", "UNABLE TO CONNECT"}},  // after each reset
                          });

    Rig can29(canOptions(std::string("[chip]\nfamily = elm327\nprotocol = can29-500\n") + kTransmission));
    ASSERT_TRUE(can29.started) << can29.error;
    runSession(can29, {
                          {"0101", {"SEARCHING...", both[0], both[1]}},
                          {"ATCRA18DAF110", {"OK"}},
                          {"0101", engine},
                          {"ATCRA", {"OK"}},
                          {"ATCRA7E8", {"?"}},
                          {"ATSHDA10F1", {"OK"}},
                          {"0101", engine},
                          {"ATSHDB33F1", {"OK"}},
                          {"0101", both},
                      });

    Rig kline(Rig::fastOptions("[chip]\nfamily = elm327\nrefuses-headers = on\n"));
    ASSERT_TRUE(kline.started) << kline.error;
    for (const char* command : {"ATCRA7E8", "ATSH7E0", "ATH1"})
        EXPECT_EQ(kline.ask(command), std::vector<std::string>{"?"}) << command;

    // The keys are the ELM327's: the ELM323 keeps its own ATH1 and ATE0.
    Rig elm323(Rig::fastOptions("[chip]\nrefuses-headers = on\nkeeps-echo = on\n"));
    ASSERT_TRUE(elm323.started) << elm323.error;
    EXPECT_EQ(elm323.ask("ATH1"), std::vector<std::string>{"OK"});
}

// The faults of an ECU and a chip that live polling meets: a transmission whose bitmap lists PIDs it
// never answers, an ECU that leaves a PID out or stops answering, a clone that takes the count digit
// and waits all the same, an answer a byte short with the blanks off.
TEST(Elm327, ListsMoreThanItAnswersLeavesOutAndIgnoresTheCountDigit) {
    const std::string listsMore =
        "[ecu transmission]\naddress = 18\ncan-id = 7E9\nservices = 01\npids = 01 05 0D\n"
        "listed-only = 04 0C 11\npid.05 = 78\npid.0D = 33\n";
    {
        elmsim::Options o = canOptions(listsMore);
        // One rule a request, the first that matches.
        o.faults.push_back({.kind = elmsim::FaultKind::Short, .command = "010D", .count = 1});
        o.faults.push_back({.kind = elmsim::FaultKind::LeaveOut,
                            .command = "01*",
                            .count = 1,
                            .ecu = 0x18,
                            .pid = 0x0D,
                            .after = 2});
        o.faults.push_back({.kind = elmsim::FaultKind::LeaveOut, .command = "01*", .ecu = 0x18, .after = 2});
        Rig rig(o);
        ASSERT_TRUE(rig.started) << rig.error;
        runSession(rig,
                   {
                       {"ATH1", {"OK"}},
                       // Its bitmap lists 04, 05, 0C, 0D and 11; it answers 05 and 0D only.
                       {"0100", {"SEARCHING...", "7E8 06 41 00 BF FF F9 90", "7E9 06 41 00 98 18 80 00"}},
                       {"010D051", {"7E8 05 41 0D 31 05 6C"}},
                       // Once without 0D, then not at all.
                       {"010D05", {"7E8 05 41 0D 31 05 6C", "7E9 03 41 05 78"}},
                       {"010D05", {"7E8 05 41 0D 31 05 6C"}},
                       {"ATS0", {"OK"}},
                       {"010D", {"7E803410D", "7E903410D33"}},  // a byte short without the blanks too
                   });
    }
    {
        Rig rig(canOptions(listsMore + "[chip]\ncount-digit = ignored\n"));
        ASSERT_TRUE(rig.started) << rig.error;
        runSession(rig,
                   {{"ATH1", {"OK"}}, {"010D1", {"SEARCHING...", "7E8 03 41 0D 31", "7E9 03 41 0D 33"}}});
    }
    elmsim::Scenario scenario = elmsim::defaultScenario();
    std::string why;
    EXPECT_FALSE(elmsim::applyScenario("[ecu engine]\nlisted-only = 0C\n", "test", scenario, &why));
    EXPECT_NE(why.find("listed-only"), std::string::npos) << why;
}
