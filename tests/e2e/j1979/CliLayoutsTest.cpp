// torqlyn-cli against the layouts the ECUs of each bus send and the chips
// that print them in lower case, through the real port: the pending codes of
// a K-line car in the layout of $03, the count form a few ECUs send, and
// clones in lower case, for dtc and read.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <memory>
#include <mutex>
#include <string>

#include "sim/Simulator.h"
#include "support/ProgramRun.h"
#include "support/TracedSimulator.h"

namespace {

struct TCar {
    const char* name;
    const char* chip;      // "elm327": the CAN car; "": the scenario's chip
    const char* file;      // a scenario of sim/scenarios, or nullptr
    const char* change;    // scenario lines applied after it
    const char* sentForm;  // what the chip's reply to 07 holds, as the trace prints it
};

elmsim::Options OptionsOf(const TCar& car) {
    elmsim::Options options;
    options.chip = car.chip;
    if (car.file != nullptr)
        options.scenarioFile = std::string(SIM_SCENARIO_DIR) + "/" + car.file;
    options.scenarioText = car.change;
    return options;
}

// Every line of expected must stand in out as a line of its own.
void ExpectLines(const QString& out, const QStringList& expected, const std::string& what) {
    for (const QString& pattern : expected) {
        const QRegularExpression re(pattern, QRegularExpression::MultilineOption);
        ASSERT_TRUE(re.isValid()) << pattern.toStdString();
        EXPECT_TRUE(re.match(out).hasMatch()) << pattern.toStdString() << " in\n" << what;
    }
}

const QStringList kDefaultCarCodes = {
    "^Stored trouble codes \\(4\\):$",
    "^  P0133  ",
    "^  P0300  ",
    "^  P0420  ",
    "^  P0442  ",
    "^Pending trouble codes \\(2\\):$",
    "^  P0171  System Too Lean",
    "^  P0456  ",
    "^Permanent trouble codes \\(2\\):$",
};

}  // namespace

// A real K-line car's pending codes come as its stored ones do, three a
// message without a count byte ("47 01 71 04 56 00 00"): P0171 and P0456,
// never "C3104", behind an ELM323 and an ELM327 on ISO 9141-2 and ISO 14230-4;
// the count form a few ECUs send still reads, as does the CAN car's.
TEST(CliLayouts, DtcShowsThePendingCodesOfEveryBus) {
    const TCar cars[] = {
        {"ELM323 on ISO 9141-2", "", nullptr, "", "47 01 71 04 56 00 00"},
        {"ELM327 on ISO 9141-2", "", nullptr, "[chip]\nfamily = elm327\n", "47 01 71 04 56 00 00"},
        {"ELM327 on ISO 14230-4", "", nullptr, "[chip]\nfamily = elm327\nprotocol = kwp-fast\n",
         "47 01 71 04 56 00 00"},
        {"ELM323, count form", "", "kline-count-form.ini", "", "47 02 01 71 04 56"},
        {"ELM327 on ISO 9141-2, count form", "", "kline-count-form.ini", "[chip]\nfamily = elm327\n",
         "47 02 01 71 04 56"},
        {"ELM327 on CAN", "elm327", nullptr, "", "47 02 01 71 04 56"},
    };
    for (const TCar& car : cars) {
        SCOPED_TRACE(car.name);
        TTracedSim watched(OptionsOf(car));
        std::string error;
        ASSERT_TRUE(watched.sim->start(&error)) << error;
        const TRun run = watched.Run({"dtc"});
        const std::string what = run.out.toStdString() + run.err.toStdString();
        EXPECT_EQ(run.exitCode, 0) << what;
        ExpectLines(run.out, kDefaultCarCodes, what);
        EXPECT_FALSE(run.out.contains("C3104")) << what;
        EXPECT_FALSE(run.out.contains("may be incomplete")) << what;
        // The car sent the form the case is about.
        EXPECT_TRUE(watched.Replies().join('\n').contains(QLatin1String(car.sentForm)))
            << watched.Replies().join('\n').toStdString();
    }
}

// A clone that prints its replies in lower case ("7e8 03 41 05 7b", "no
// data"): on the K-line and on CAN, with one ECU and with a transmission that
// answers first, dtc shows the car's codes and read the engine's values.
TEST(CliLayouts, ALowerCaseCloneReadsAsTheElmChipsDo) {
    // Codes with hex letters, so that their case matters.
    const TCar cars[] = {
        {"ELM323", "", nullptr, "[chip]\nlower-case = on\n[ecu engine]\npending = P0171 P045B\n",
         "47 01 71 04 5b 00 00"},
        {"ELM327 on ISO 9141-2", "", nullptr,
         "[chip]\nfamily = elm327\nlower-case = on\n[ecu engine]\npending = P0171 P045B\n",
         "47 01 71 04 5b 00 00"},
        {"ELM327 on CAN", "elm327", nullptr, "[chip]\nlower-case = on\n[ecu engine]\npending = P0171 P045B\n",
         "47 02 01 71 04 5b"},
    };
    QStringList codes = kDefaultCarCodes;
    codes.replace(codes.indexOf("^  P0456  "), "^  P045B  ");
    for (const TCar& car : cars) {
        SCOPED_TRACE(car.name);
        TTracedSim watched(OptionsOf(car));
        std::string error;
        ASSERT_TRUE(watched.sim->start(&error)) << error;
        const TRun dtc = watched.Run({"dtc"});
        std::string what = dtc.out.toStdString() + dtc.err.toStdString();
        EXPECT_EQ(dtc.exitCode, 0) << what;
        ExpectLines(dtc.out, codes, what);
        EXPECT_TRUE(watched.Replies().join('\n').contains(QLatin1String(car.sentForm)))
            << watched.Replies().join('\n').toStdString();
        const TRun read = watched.Run({"read", "0C", "0D", "05"});
        what = read.out.toStdString() + read.err.toStdString();
        EXPECT_EQ(read.exitCode, 0) << what;
        ExpectLines(read.out,
                    {"^0C  Engine RPM: \\d+ U/min$", "^0D  Vehicle Speed: \\d+ km/h$",
                     "^05  Engine Coolant Temperature: -?\\d+ \u00B0C$"},
                    what);
        // The chip did answer in lower case: hex letters of the bitmap.
        EXPECT_TRUE(watched.Replies().join('\n').contains(QLatin1String("41 00 bf ff f9 90")))
            << watched.Replies().join('\n').toStdString();
    }
    // The engine's values when the transmission answers first, its header in
    // lower case; with `all` its AT replies too ("elm327 v1.5", "ok", "a6"),
    // and the chip is an ELM327 with its headers on all the same.
    for (const char* lowerCase : {"on", "all"}) {
        SCOPED_TRACE(lowerCase);
        elmsim::Options options;
        options.scenarioFile = std::string(SIM_SCENARIO_DIR) + "/can-transmission-first.ini";
        options.scenarioText = std::string("[chip]\nlower-case = ") + lowerCase + "\n";
        TTracedSim watched(options);
        std::string error;
        ASSERT_TRUE(watched.sim->start(&error)) << error;
        const TRun read = watched.Run({"read", "05", "0C", "0D"});
        const std::string what = read.out.toStdString() + read.err.toStdString();
        EXPECT_EQ(read.exitCode, 0) << what;
        ExpectLines(read.out,
                    {"^05  Engine Coolant Temperature: 83 \u00B0C$", "^0C  Engine RPM: 750 U/min$",
                     "^0D  Vehicle Speed: 50 km/h$"},
                    what);
        const QString replies = watched.Replies().join('\n');
        EXPECT_TRUE(replies.contains(QLatin1String("7e8 03 41 05 7b"))) << replies.toStdString();
        EXPECT_EQ(replies.contains(QLatin1String("elm327 v1.5")), std::string(lowerCase) == "all")
            << replies.toStdString();
        // A PID the car does not have: "no data" is no answer, never a value.
        const TRun missing = watched.Run({"read", "16"});
        ExpectLines(missing.out, {"^16  O2 Sensor Bank 1 Sensor 3: Error$"},
                    missing.out.toStdString() + missing.err.toStdString());
        EXPECT_TRUE(watched.Replies().join('\n').contains(QLatin1String("no data")))
            << watched.Replies().join('\n').toStdString();
    }
}
