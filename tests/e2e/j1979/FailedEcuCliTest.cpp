// The companion through the real port against the simulator, with an ECU that answers "7F xx 78"
// (response pending) and one whose line comes garbled: on CAN and on the K-line, with a second ECU
// beside the engine, behind an ELM327 (which prints headers) and an ELM323 (which does not). A
// pending ECU's own answer is shown; one that never comes, or a garbled line, is an error with its
// reason and exit status 1, never the other ECU's value.
#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "sim/Simulator.h"
#include "support/ProgramRun.h"

namespace {

struct TCase {
    const char* name;
    const char* scenario;  // a file of sim/scenarios; "" the default car behind an ELM323
    const char* fault;
    QStringList args;
    int exitCode;
    QStringList out;     // texts standard output holds
    QStringList err;     // texts standard error holds; none: it is empty
    QStringList notOut;  // texts it must not hold: the other ECU's values
};

void PrintTo(const TCase& c, std::ostream* os) {
    *os << c.name;
}

const QString kCoolant = QStringLiteral("05  Engine Coolant Temperature: ");

const TCase kCases[] = {
    // CAN, the transmission answering before the engine (80 °C, 0 rpm; the engine 83 °C, 750 rpm).
    {"CanReadPending",
     "can-transmission-first.ini",
     "pending,cmd=0105,delay=300",
     {"read", "05", "0C"},
     0,
     {kCoolant + "83 \u00B0C", "0C  Engine RPM: 750"},
     {},
     {}},
    {"CanReadPendingNeverAnswered",
     "can-transmission-first.ini",
     "pending-only,cmd=0105",
     {"read", "05", "0C"},
     1,
     {kCoolant + "Error", "0C  Engine RPM: 750"},
     {"read: 05 Engine Coolant Temperature: no answer after response pending"},
     {"80 \u00B0C"}},
    {"CanReadGarbled",
     "can-transmission-first.ini",
     "cut-line,cmd=010C",
     {"read", "05", "0C"},
     1,
     {kCoolant + "83 \u00B0C", "0C  Engine RPM: Error"},
     {"read: 0C Engine RPM: the answer \"7E8 04 41 0C 0B\" is cut short or garbled"},
     {"RPM: 0"}},
    {"CanStatusPending",
     "can-transmission-first.ini",
     "pending,cmd=0101",
     {"status"},
     0,
     {"MIL: On", "Stored trouble codes: 4"},
     {},
     {}},
    {"CanStatusPendingNeverAnswered",
     "can-transmission-first.ini",
     "pending-only,cmd=0101",
     {"status"},
     1,
     {"MIL: Off"},
     {"no answer after response pending"},
     {}},
    {"CanStatusGarbled",
     "can-transmission-first.ini",
     "cut-line,cmd=0101",
     {"status"},
     1,
     {"MIL: Off"},
     {"is cut short or garbled"},
     {}},
    {"CanDtcPending",
     "can-transmission-first.ini",
     "pending,cmd=03",
     {"dtc"},
     0,
     {"Stored trouble codes (4):", "  P0133", "  P0442", "Pending trouble codes (3):"},
     {},
     {}},
    {"CanDtcPendingNeverAnswered",
     "can-transmission-first.ini",
     "pending-only,cmd=07",
     {"dtc"},
     1,
     {"Stored trouble codes (4):", "  P0715"},
     {"Pending trouble codes: may be incomplete (no answer after response pending)"},
     {}},
    {"CanVinPending",
     "can-transmission-first.ini",
     "pending,cmd=0902",
     {"vin"},
     0,
     {"VIN: WVWZZZ1JZ3W386752\n"},
     {},
     {}},
    // Live polling learns how many ECUs answer for the ELM327's count digit: the pending engine is one
    // of them, or the chip would stop after the transmission's answer.
    {"CanWatchPendingNeverAnswered",
     "can-transmission-first.ini",
     "pending-only,cmd=0105*,count=2",
     {"watch", "--", "05", "0C", "--count", "3"},
     1,
     {"Engine Coolant Temperature: 83 \u00B0C"},
     {"watch: 05 Engine Coolant Temperature: no answer after response pending"},
     {"80 \u00B0C", "RPM: 0 "}},
    {"CanWatchGarbled",
     "can-transmission-first.ini",
     "cut-line,cmd=0105*,count=2",
     {"watch", "--", "05", "0C", "--count", "3"},
     1,
     {"Engine Coolant Temperature: 83 \u00B0C"},
     // While polling the blanks are off: the line as the chip printed it.
     {"watch: 05 Engine Coolant Temperature: the answer \"7E8034105\" is cut short or garbled"},
     {"80 \u00B0C", "RPM: 0 "}},
    // ISO 9141-2 behind an ELM327, the transmission first.
    {"KLineReadPending",
     "kline-two-ecus.ini",
     "pending,cmd=0105,delay=300",
     {"read", "05"},
     0,
     {kCoolant + "83 \u00B0C"},
     {},
     {}},
    {"KLineReadPendingNeverAnswered",
     "kline-two-ecus.ini",
     "pending-only,cmd=0105",
     {"read", "05"},
     1,
     {kCoolant + "Error"},
     {"read: 05 Engine Coolant Temperature: no answer after response pending"},
     {"80 \u00B0C"}},
    {"KLineReadBadCheck",
     "kline-two-ecus.ini",
     "bad-check,cmd=0105",
     {"read", "05"},
     1,
     {kCoolant + "Error"},
     {"read: 05 Engine Coolant Temperature: the answer \"48 6B 10 41 05 7B 85\" is cut short or garbled"},
     {"80 \u00B0C"}},
    {"KLineStatusBadCheck",
     "kline-two-ecus.ini",
     "bad-check,cmd=0101",
     {"status"},
     1,
     {"MIL: Off"},
     {"status: an ECU's answer to \"0101\" was not read (the answer \"48 6B 10 41 01 84 07 6D 04 02\" is cut "
      "short or garbled)"},
     {}},
    {"KLineVinPending",
     "kline-two-ecus.ini",
     "pending,cmd=0902,delay=300",
     {"vin"},
     0,
     {"VIN: WVWZZZ1JZ3W386752\n"},
     {},
     {}},
    {"KLineDtcPending",
     "kline-two-ecus.ini",
     "pending,cmd=07,delay=300",
     {"dtc"},
     0,
     {"Pending trouble codes (3):", "  P0171", "  P0715"},
     {},
     {}},
    // The default K-line car behind an ELM323, which gives its prompt after the 7F xx 78 and prints
    // the answer after it.
    {"Elm323VinPending", "", "pending,cmd=0902,delay=300", {"vin"}, 0, {"VIN: WVWZZZ1JZ3W386752\n"}, {}, {}},
    {"Elm323VinPendingNeverAnswered",
     "",
     "pending-only,cmd=0902",
     {"vin"},
     1,
     {},
     {"no answer after response pending"},
     {"VIN: W"}},
    {"Elm323ReadPending", "", "pending,cmd=0105,delay=300", {"read", "05"}, 0, {kCoolant}, {}, {"Error"}},
    {"Elm323ReadPendingNeverAnswered",
     "",
     "pending-only,cmd=0105",
     {"read", "05"},
     1,
     {kCoolant + "Error"},
     {"read: 05 Engine Coolant Temperature: no answer after response pending"},
     {}},
    {"Elm323DtcPendingNeverAnswered",
     "",
     "pending-only,cmd=03",
     {"dtc"},
     1,
     {"Pending trouble codes (2):"},
     {"Stored trouble codes: not read (no answer after response pending)"},
     {"Stored trouble codes: none"}},
    {"Elm323DtcPending",
     "",
     "pending,cmd=03,delay=300",
     {"dtc"},
     0,
     {"Stored trouble codes (4):", "  P0133", "  P0300", "  P0420", "  P0442"},
     {},
     {}},
};

class FailedEcuCli : public ::testing::TestWithParam<TCase> {};

TEST_P(FailedEcuCli, ShowsTheTruthOrTheFailure) {
    const TCase& c = GetParam();
    elmsim::Options options;
    options.fast = true;
    options.driveTime = 200.0;
    if (*c.scenario)
        options.scenarioFile = std::string(SIM_SCENARIO_DIR) + "/" + c.scenario;
    elmsim::FaultRule rule;
    std::string error;
    ASSERT_TRUE(elmsim::parseFault(c.fault, rule, &error)) << error;
    options.faults.push_back(rule);
    elmsim::Simulator sim(options);
    ASSERT_TRUE(sim.start(&error)) << error;
    const TRun run = RunProgram(QStringLiteral(TORQLYN_CLI_PATH),
                                QStringList{"--port", QString::fromStdString(sim.slavePath()), "--timeout",
                                            "2000", "--pending-wait", "2000"} +
                                    c.args);
    const std::string what =
        c.args.join(' ').toStdString() + "\n" + run.out.toStdString() + run.err.toStdString();
    EXPECT_EQ(run.exitCode, c.exitCode) << what;
    for (const QString& text : c.out)
        EXPECT_TRUE(run.out.contains(text)) << text.toStdString() << " in\n" << what;
    for (const QString& text : c.notOut)
        EXPECT_FALSE(run.out.contains(text)) << text.toStdString() << " in\n" << what;
    if (c.err.isEmpty()) {
        EXPECT_EQ(run.err, QString()) << what;
    }
    for (const QString& text : c.err)
        EXPECT_TRUE(run.err.contains(text)) << text.toStdString() << " in\n" << what;
}

INSTANTIATE_TEST_SUITE_P(Cars, FailedEcuCli, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
