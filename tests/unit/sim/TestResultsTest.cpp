// The car's test results: service $05 for each O2 sensor of PID $13 on the K-line, service $06 in
// the K-line form and in the CAN form of MIDs with records, and the permanent codes of service
// $0A that a clear leaves.
#include <gtest/gtest.h>

#include "PtyClient.h"

using simtest::Rig;
using simtest::runSession;
using simtest::Step;

namespace {

using Lines = std::vector<std::string>;

elmsim::Options canOptions() {
    elmsim::Options o = Rig::fastOptions();
    o.chip = "elm327";
    return o;
}

}  // namespace

TEST(TestResults, KLineCarAnswersServiceFiveSixAndTen) {
    Rig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    runSession(rig, {
                        {"0113", {"41 13 33"}},  // sensors 1 and 2 of both banks
                        {"050001", {"45 00 01 CF 80 00 00"}},
                        {"050002", {"45 00 02 03 00 00 00"}},  // behind the catalyst: its voltages only
                        {"050003", {"NO DATA"}},               // no such sensor
                        {"050005", {"45 00 05 CF 80 00 00"}},
                        {"050501", {"45 05 01 12 00 19"}},
                        {"050802", {"45 08 02 B4 8C FF"}},
                        {"050502", {"NO DATA"}},
                        {"0500", {"NO DATA"}},  // the sensor byte is part of the request
                        {"0600", {"46 00 E8 20 00 00"}},
                        {"0603", {"46 03 81 00 C8 01 2C"}},  // catalyst: 200 under its minimum 300
                        {"060B", {"46 0B 03 00 25 00 FF"}},
                        {"0A", {"4A 01 33 04 20 00 00"}},
                        {"04", {"44"}},
                        {"0A", {"4A 01 33 04 20 00 00"}},  // a clear does not take them
                        {"0603", {"46 03 00 00 00 00 00"}},
                        {"050501", {"45 05 01 00 00 00"}},
                        {"050101", {"45 01 01 5A 00 FF"}},  // a threshold is not a result
                    });
}

TEST(TestResults, CanCarAnswersServiceSixByMidsAndTenWithACount) {
    Rig rig(canOptions());
    ASSERT_TRUE(rig.started) << rig.error;
    runSession(
        rig,
        {
            {"ATZ", {"ELM327 v1.5"}},
            {"ATE0", {"ATE0", "OK"}},
            {"ATL0", {"OK"}},
            {"0600", {"SEARCHING...", "46 00 C0 00 00 01"}},
            {"0620", {"46 20 80 00 80 01"}},
            {"0640", {"46 40 00 00 00 01"}},
            {"0660", {"46 60 00 00 00 01"}},
            {"0680", {"46 80 00 00 00 01"}},
            {"06A0", {"46 A0 78 00 00 00"}},
            {"06C0", {"NO DATA"}},
            // Every test a record of nine bytes with its MID (SAE J1979); the catalyst's index fails.
            {"0621", {"013", "0: 46 21 80 20 00 C0", "1: 00 00 00 80 21 81 10", "2: 01 F4 00 64 03 E8 55"}},
            {"0601",
             {"01C", "0: 46 01 01 0A 0D AC", "1: 0C E4 0E 74 01 05 10", "2: 00 48 00 00 00 64 01",
              "3: 06 10 00 50 00 00 00", "4: 64 55 55 55 55 55 55"}},
            {"06A4", {"013", "0: 46 A4 0B 24 00 25", "1: 00 00 FF FF A4 0C 24", "2: 00 07 00 00 FF FF 55"}},
            {"06A2", {"013", "0: 46 A2 0B 24 00 00", "1: 00 00 FF FF A2 0C 24", "2: 00 00 00 00 FF FF 55"}},
            {"0631", {"00A", "0: 46 31 81 AF FF 38", "1: FC 18 03 E8 55 55 55"}},
            {"0611", {"NO DATA"}},
            {"050101", {"NO DATA"}},  // no service $05 on CAN
            {"0A", {"4A 02 01 33 04 20"}},
            // After a clear value, minimum and maximum are zero until the test runs again.
            {"04", {"44"}},
            {"0621", {"013", "0: 46 21 80 20 00 00", "1: 00 00 00 00 21 81 10", "2: 00 00 00 00 00 00 55"}},
        });
}

// A second ECU with tests of its own: with headers each frame names its sender, and the
// transmission's three tests come under a MID the maker defines, after the bitmaps that lead there.
TEST(TestResults, SecondCanEcuAnswersItsOwnMids) {
    elmsim::Options o = canOptions();
    o.scenarioFile = SIM_SCENARIO_DIR "/can-two-ecus.ini";
    Rig rig(o);
    ASSERT_TRUE(rig.started) << rig.error;
    runSession(
        rig,
        {
            {"ATZ", {"ELM327 v1.5"}},
            {"ATE0", {"ATE0", "OK"}},
            {"ATL0", {"OK"}},
            {"ATH1", {"OK"}},
            {"0600", {"SEARCHING...", "7E8 06 46 00 C0 00 00 01", "7E9 06 46 00 00 00 00 01"}},
            {"06C0", {"7E9 06 46 C0 00 00 00 01"}},
            {"06E0", {"7E9 06 46 E0 80 00 00 00"}},
            {"06E1",
             {"7E9 10 1C 46 E1 81 10 01 C2", "7E9 21 00 00 02 58 E1 82 AF", "7E9 22 FF 6A FE 0C 01 F4 E1",
              "7E9 23 83 9C 00 00 00 00 00", "7E9 24 00 55 55 55 55 55 55"}},
            {"0621",
             {"7E8 10 13 46 21 80 20 00 C0", "7E8 21 00 00 00 80 21 81 10", "7E8 22 01 F4 00 64 03 E8 55"}},
        });
}
