// Scenario files: the shipped ones load, default.ini is the built-in car, and mistakes are named
// with their line.
#include <gtest/gtest.h>

#include <filesystem>

#include "sim/Scenario.h"

namespace {

// Only the ECU list is reset: the engine starts as newEcu() makes it, so the comparison passes
// only if the file brings it to the values of the built-in one.
TEST(Scenario, DefaultIniIsTheBuiltInCar) {
    elmsim::Scenario fromFile = elmsim::defaultScenario();
    fromFile.ecus.clear();
    fromFile.ecus.push_back(elmsim::newEcu("engine", 0x10));
    std::string error;
    // The two strings are joined by the compiler, so SIM_SCENARIO_DIR has to be defined as a
    // string literal.
    ASSERT_TRUE(elmsim::applyScenarioFile(SIM_SCENARIO_DIR "/default.ini", fromFile, &error)) << error;
    EXPECT_TRUE(fromFile == elmsim::defaultScenario())
        << "sim/scenarios/default.ini and defaultScenario() differ";
}

TEST(Scenario, ShippedScenariosLoad) {
    int n = 0;
    // Every entry of the directory is loaded, so whatever is put there has to be a valid scenario.
    // Each one is applied to a fresh default car and can't lean on an earlier file.
    for (const auto& entry : std::filesystem::directory_iterator(SIM_SCENARIO_DIR)) {
        elmsim::Scenario sc = elmsim::defaultScenario();
        std::string error;
        EXPECT_TRUE(elmsim::applyScenarioFile(entry.path().string(), sc, &error)) << error;
        ++n;
    }
    // Without this an empty directory would pass, as the loop would check nothing.
    EXPECT_GE(n, 2);
}

TEST(Scenario, AddsEcusAndChangesTheDefaultCar) {
    elmsim::Scenario sc = elmsim::defaultScenario();
    std::string error;
    // A section named after an existing ECU edits that one; a new name appends an ECU, in the
    // order of the text.
    ASSERT_TRUE(
        elmsim::applyScenario("[ecu engine]\nstored = none ; nothing stored\nmil = off\n"
                              "[ecu abs]\n[ecu gearbox]\naddress = 1A\n",
                              "t", sc, &error))
        << error;
    ASSERT_EQ(sc.ecus.size(), 3u);
    EXPECT_TRUE(sc.ecus[0].storedCodes.empty());
    EXPECT_EQ(sc.ecus[0].pendingCodes.size(), 2u) << "keys not given stay as they were";
    EXPECT_EQ(sc.ecus[1].address, 0x18) << "the next free address";
    EXPECT_EQ(sc.ecus[2].address, 0x1A);
}

TEST(Scenario, MistakesAreNamedWithTheirLine) {
    struct Case {
        const char* text;
        const char* where;
        const char* says;
    };
    const Case cases[] = {
        {"[chip]\nspeed = 3\n", "t:2", "unknown key"},
        {"[chip]\nlinefeeds = maybe\n", "t:2", "on or off"},
        {"key = 1\n", "t:1", "outside a section"},
        {"[garage]\n", "t:1", "unknown section"},
        {"[ecu]\n", "t:1", "[ecu NAME]"},
        {"[ecu engine]\npids = 01 2E\n", "t:", "$2E has no model"},
        {"[ecu engine]\npids = 01 00\n", "t:", "bitmap PIDs"},
        {"[ecu engine]\npids = 13 14 1D\n", "t:", "exclude each other"},
        {"[ecu engine]\n\n\nvin = 1234\n", "t:4", "17 characters"},
        {"[ecu engine]\nvin = WVWZZZ1JZ3W38675O\n", "t:2", "17 characters"},
        {"[ecu engine]\nstored = P0133 X0133\n", "t:2", "trouble code"},
        {"[ecu engine]\ncvns = 1234\n", "t:2", "8 hex digits"},
        {"[ecu engine]\ncalids = 0123456789ABCDEFG\n", "t:2", "16 characters"},
        {"[ecu engine]\nnon-continuous = catalyst radio\n", "t:2", "unknown monitor"},
        {"[ecu b]\naddress = 10\n", "t:", "one address"},
        {"[faults]\nfault = sometimes\n", "t:2", "unknown fault"},
        {"[drive]\ntime = soon\n", "t:2", "seconds"},
        {"[chip]\nprotocol = can29-500\n", "t:", "ELM323 has no CAN"},
        {"[chip]\nprotocol = can29-250\n", "t:2", "can29-500"},
        {"[ecu engine]\nframe.1F = 00 10\n", "t:", "frame.1F is for a PID that freeze-pids does not list"},
        {"[ecu engine]\nframe.0C = 0\n", "t:2", "hex bytes"},
        {"[ecu engine]\npending-layout = can\n", "t:2", "pending-layout is count or blocks"},
        {"[ecu engine]\npermanent-layout = 1\n", "t:2", "permanent-layout is count or blocks"},
        {"[chip]\nlower-case = maybe\n", "t:2", "lower-case is on, off or all"},
        // Numbers past what their field holds (a cast of them was undefined).
        {"[drive]\nseed = 1e94\n", "t:2", "bad seed"},
        {"[drive]\nseed = 4294967296\n", "t:2", "bad seed"},
        {"[chip]\nbus-init-ms = 3e9\n", "t:2", "bad bus-init-ms"},
        {"[faults]\ndisappear-after = 1e20\n", "t:2", "bad disappear-after"},
    };
    for (const Case& c : cases) {
        elmsim::Scenario sc = elmsim::defaultScenario();
        const elmsim::Scenario before = sc;
        std::string error;
        EXPECT_FALSE(elmsim::applyScenario(c.text, "t", sc, &error)) << c.text;
        EXPECT_EQ(error.rfind(c.where, 0), 0u) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_TRUE(sc == before) << "a failed scenario changes nothing";
    }
}

TEST(Scenario, TroubleCodesAsSaeJ2012PacksThem) {
    struct Case {
        const char* text;
        std::uint16_t code;
    };
    // The letter fills the top two bits (P 0, C 1, B 2, U 3), the first digit the next two, and
    // three hex digits the rest. B1A27 is binary 10 and 01, so 9, then A27.
    const Case cases[] = {{"P0133", 0x0133}, {"C0123", 0x4123}, {"B1A27", 0x9A27}, {"U01A2", 0xC1A2},
                          {"U30FF", 0xF0FF}, {"P0000", 0x0000}, {"P3FFF", 0x3FFF}};
    for (const Case& c : cases) {
        // Starts at a value no case expects, so that P0000 passes only if parseDtc really writes
        // the 0.
        std::uint16_t code = 0xFFFF;
        ASSERT_TRUE(elmsim::parseDtc(c.text, code)) << c.text;
        EXPECT_EQ(code, c.code) << c.text;
        EXPECT_EQ(elmsim::dtcText(code), c.text);
    }
    std::uint16_t code = 0;
    // P4133 fails because the first digit has only two bits, so 3 is its highest value; the others
    // have a wrong length or a character that is not a hex digit.
    for (const char* bad : {"P4133", "X0133", "P013", "P01333", "P01G3", "P0-13"})
        EXPECT_FALSE(elmsim::parseDtc(bad, code)) << bad;
}

}  // namespace
