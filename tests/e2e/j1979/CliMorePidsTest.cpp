// torqlyn-cli and the PIDs from $1E on through the real port: read, watch and
// freeze on a K-line car behind an ELM323 and on a CAN car behind an ELM327,
// whose bitmaps ($00, $20 ...) are followed as far as each says the next
// exists, and the start-up requests of a car whose first bitmap lists no more.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>

#include "sim/Simulator.h"
#include "support/ProgramRun.h"
#include "support/TracedSimulator.h"

namespace {

// A car of sim/scenarios (none: the simulator's own) behind a chip ("": the simulator's default).
elmsim::Options CarOptions(const char* chip, const char* file) {
    elmsim::Options options;
    options.chip = chip;
    if (file != nullptr)
        options.scenarioFile = std::string(SIM_SCENARIO_DIR) + "/" + file;
    return options;
}

void ExpectLines(const TRun& run, const QStringList& expected) {
    for (const QString& pattern : expected) {
        const QRegularExpression re(pattern, QRegularExpression::MultilineOption);
        ASSERT_TRUE(re.isValid()) << pattern.toStdString();
        EXPECT_TRUE(re.match(run.out).hasMatch()) << pattern.toStdString() << " in\n"
                                                  << run.out.toStdString() << run.err.toStdString();
    }
}

struct TCar {
    const char* name;
    const char* chip;
    const char* file;
    QStringList bitmaps;  // the bitmap requests of services $01 and $02, in order
};

const TCar kCars[] = {
    {"K-line, ELM323", "", "more-pids.ini", {"0100", "0120", "0140"}},
    {"CAN, ELM327", "elm327", "can-more-pids.ini", {"0100", "0120", "0140", "0160", "0180", "01A0"}},
};

}  // namespace

TEST(CliMorePids, ReadWatchAndFreezeThePidsAboveTheFirstBitmap) {
    for (const TCar& car : kCars) {
        SCOPED_TRACE(car.name);
        {
            TTracedSim sim(CarOptions(car.chip, car.file));
            ASSERT_TRUE(sim.Start()) << sim.error;
            const TRun run = sim.Run({"read", "1F", "24", "2F", "31", "34", "42", "45", "46", "5C", "20"});
            EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
            ExpectLines(
                run,
                {"^1F  Time Since Engine Start: 200 s$",
                 "^24  O2 Sensor 1 Equivalence Ratio and Voltage: lambda \\d\\.\\d{3}, voltage "
                 "\\d\\.\\d{3} V$",
                 "^2F  Fuel Tank Level Input: 60\\.\\d %$",
                 "^31  Distance Traveled since Codes Cleared: 1237 km$",
                 "^34  O2 Sensor 1 Equivalence Ratio and Current: lambda \\d\\.\\d{3}, current "
                 "-?\\d\\.\\d{3} mA$",
                 "^42  Control Module Voltage: 14\\.200 V$", "^45  Relative Throttle Position: \\d+\\.\\d %$",
                 "^46  Ambient Air Temperature: 20 \u00B0C$", "^5C  Engine Oil Temperature: -?\\d+ \u00B0C$",
                 "^20  PIDs Supported 33-63\\(SAE J2190\\): 24 2F 31 34 40$"});
        }
        {
            TTracedSim sim(CarOptions(car.chip, car.file));
            ASSERT_TRUE(sim.Start()) << sim.error;
            const TRun run = sim.Run({"watch", "2F", "46", "0C", "--count", "3"});
            EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
            ExpectLines(
                run, {"(^\\d\\d:\\d\\d:\\d\\d\\.\\d{3}  Fuel Tank Level Input: \\d+\\.\\d % \\| Ambient Air "
                      "Temperature: 20 \u00B0C \\| Engine RPM: +\\d+ U/min\\n){3}"});
            EXPECT_TRUE(sim.ObdRequests().contains("012F")) << sim.ObdRequests().join(' ').toStdString();
            // Behind the ELM327 the ECU count learnt in the first cycle goes with the later requests,
            // on CAN all three PIDs in one, those above the first bitmap as the others.
            if (QLatin1String(car.chip) == QLatin1String("elm327")) {
                EXPECT_TRUE(sim.ObdRequests().contains("012F460C1"))
                    << sim.ObdRequests().join(' ').toStdString();
            }
        }
        {
            TTracedSim sim(CarOptions(car.chip, car.file));
            ASSERT_TRUE(sim.Start()) << sim.error;
            const TRun run = sim.Run({"freeze"});
            EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
            ExpectLines(run,
                        {"^  0C  Engine RPM: +\\d+ U/min$", "^  2F  Fuel Tank Level Input: \\d+\\.\\d %$",
                         "^  46  Ambient Air Temperature: 20 \u00B0C$",
                         "^  5C  Engine Oil Temperature: -?\\d+ \u00B0C$"});
            // The freeze frame's bitmaps too, each asked for only when the one before lists it.
            QStringList bitmaps;
            for (const QString& r : sim.ObdRequests())
                if (r.startsWith(QLatin1String("02")) && r.size() == 6 &&
                    r.mid(2, 2).toInt(nullptr, 16) % 0x20 == 0)
                    bitmaps << r;
            EXPECT_EQ(bitmaps, (QStringList{"020000", "022000", "024000"}));
        }
    }
}

// `status` runs the bring-up and the service $01 start: on a car whose first
// bitmap lists no more PIDs ($20 clear) nothing is asked beyond it, and on one
// that lists them every bitmap is asked for until one says no further.
TEST(CliMorePids, TheBitmapsAreFollowedAsFarAsTheyGo) {
    struct TCase {
        const char* chip;
        const char* file;
        QStringList requests;
    };
    const TCase cases[] = {
        {"", nullptr, {"0100", "0100", "0101", "011C"}},
        {"", "more-pids.ini", {"0100", "0100", "0120", "0140", "0101", "011C"}},
        // the ELM327's protocol search asks "0100" once more
        {"elm327",
         "can-more-pids.ini",
         {"0100", "0100", "0100", "0120", "0140", "0160", "0180", "01A0", "0101", "011C"}},
        // only the third ECU's bitmap at $00 lists $20, and its own lead on to $A0
        {"elm327",
         "can-three-ecus.ini",
         {"0100", "0100", "0100", "0120", "0140", "0160", "0180", "01A0", "0101", "011C"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.file == nullptr ? "default car" : c.file);
        TTracedSim sim(CarOptions(c.chip, c.file));
        ASSERT_TRUE(sim.Start()) << sim.error;
        const TRun run = sim.Run({"status"});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(sim.ObdRequests(), c.requests);
    }
}

// A third ECU that answers PIDs the engine and the transmission do not have
// ($5B, $A6), found through its own bitmaps: read and watch give its values,
// and for the vehicle speed it answers beside the engine the engine's value
// is shown, not its own 51 km/h.
TEST(CliMorePids, AThirdEcusPidsAreReadFromItAndTheEnginesValueStaysTheEngines) {
    {
        TTracedSim sim(CarOptions("elm327", "can-three-ecus.ini"));
        ASSERT_TRUE(sim.Start()) << sim.error;
        const TRun run = sim.Run({"read", "5B", "A6", "0D"});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        // The engine drives 20 km/h 200 s into the drive cycle.
        ExpectLines(run, {"^5B  Hybrid Battery Pack Remaining Life: 60\\.0 %$",
                          "^A6  Odometer: 12345\\.6 km$", "^0D  Vehicle Speed: 20 km/h$"});
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    }
    {
        TTracedSim sim(CarOptions("elm327", "can-three-ecus.ini"));
        ASSERT_TRUE(sim.Start()) << sim.error;
        const TRun run = sim.Run({"watch", "5B", "A6", "0D", "--count", "3"});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        ExpectLines(run, {"(^\\d\\d:\\d\\d:\\d\\d\\.\\d{3}  Hybrid Battery Pack Remaining Life: 60\\.0 % \\| "
                          "Odometer: 12345\\.6 km \\| Vehicle Speed: 20 km/h\\n){3}"});
        // The later cycles were learnt (a count digit, several PIDs a request) and
        // still gave each value from its own ECU.
        const QStringList requests = sim.Requests();
        EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const QString& r) {
            return r.startsWith(QLatin1String("01")) && r.size() > 4;
        })) << requests.join(' ').toStdString();
    }
}

// An ECU that answers PIDs with another length than their layouts ($42 with
// one byte, $66 with support bits for both sensors and the bytes of one):
// read and watch give "Error" with the reason and exit status 1, the learnt
// requests of watch included, and the PIDs beside them keep their values.
TEST(CliMorePids, AnswersOfTheWrongLengthAreErrorsWithTheirReason) {
    elmsim::Options options = CarOptions("elm327", "can-more-pids.ini");
    options.scenarioText =
        "[ecu engine]\npids = 01 03-15 18 19 1C 1F 24 2F 31 34 42 45 46 5C 66\n"
        "pid.42 = 30\npid.66 = 03 01 40\n";
    TTracedSim sim(options);
    ASSERT_TRUE(sim.Start()) << sim.error;
    const TRun read = sim.Run({"read", "42", "66", "46"});
    EXPECT_EQ(read.exitCode, 1);
    ExpectLines(read, {"^42  Control Module Voltage: Error$", "^66  Mass Air Flow Sensor: Error$",
                       "^46  Ambient Air Temperature: 20 \u00B0C$"});
    EXPECT_TRUE(
        read.err.contains("read: 42 Control Module Voltage: the answer carries 1 data bytes, PID 42 has 2"))
        << read.err.toStdString();
    EXPECT_TRUE(
        read.err.contains("read: 66 Mass Air Flow Sensor: the answer carries 3 data bytes, PID 66 has 5"))
        << read.err.toStdString();
    const TRun watch = sim.Run({"watch", "42", "46", "66", "--count", "4"});
    EXPECT_EQ(watch.exitCode, 1);
    ExpectLines(watch, {"(^\\d\\d:\\d\\d:\\d\\d\\.\\d{3}  Control Module Voltage: Error \\| Ambient Air "
                        "Temperature: 20 \u00B0C \\| Mass Air Flow Sensor: Error\\n){4}"});
}
