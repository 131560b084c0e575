// torqlyn-cli --simulate: the companion starts the simulator in its own
// process and talks to it over the real serial port, so every command shows
// the simulator's default car without anything else running.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

#include "support/ProgramRun.h"

namespace {

TRun RunCli(const QStringList& args) {
    return RunProgram(QStringLiteral(TORQLYN_CLI_PATH), args);
}

}  // namespace

TEST(CliSimulate, EveryCommandShowsTheSimulatedCar) {
    struct Case {
        QStringList args;
        QStringList expected;  // regular expressions, each matched against the whole output
    };
    const Case cases[] = {
        // Paced like a real line, as the user gets it without --fast.
        {{"--simulate", "status"},
         {"^MIL: On$", "^Stored trouble codes: 4$", "^Evaporative system:    Yes        No$",
          // the monitors past the seven, a spark ignition engine's
          "^Oxygen sensor heater:  Yes        Yes\nHeated catalyst:       No         Yes\nSecondary air:     "
          "    Yes        "
          "Yes\nA/C refrigerant:       No         Yes\nEGR/VVT:               No         Yes$",
          "^OBD type: EOBD$"}},
        {{"--simulate", "--fast", "dtc"},
         {"^Stored trouble codes \\(4\\):$",
          "^  P0133  O2 Sensor Circuit Slow Response \\(Bank 1 Sensor 1\\)$",
          "^Pending trouble codes \\(2\\):$", "^  P0171  System Too Lean \\(Bank 1\\)$"}},
        {{"--simulate", "--fast", "vin"},
         {"^VIN: WVWZZZ1JZ3W386752$", "^  \"06A906032HN 3579\"$", "^  5C1E7A93$"}},
        {{"--simulate", "--fast", "freeze"},
         {"^Freeze frame code: P0133  O2 Sensor Circuit Slow Response", "^  0C  Engine RPM: 2944 U/min$",
          "^  0D  Vehicle Speed: 100 km/h$"}},
        {{"--simulate", "--fast", "read", "0C", "05"},
         {"^0C  Engine RPM: \\d+ U/min$", "^05  Engine Coolant Temperature: -?\\d+ \u00B0C$"}},
        {{"--simulate", "--fast", "watch", "0C", "0D", "--count", "3"},
         {"(^\\d\\d:\\d\\d:\\d\\d\\.\\d{3}  Engine RPM: \\d+ U/min \\| Vehicle Speed: \\d+ km/h\\n){3}"}},
        // send sets nothing up: the chip echoes until told not to.
        {{"--simulate", "--fast", "send", "ATE0", "ATI", "0100"},
         {"^ATE0  OK$", "^ELM323 v1.1$", "^4100BFFFF990$"}},
    };
    for (const Case& c : cases) {
        const TRun run = RunCli(c.args);
        EXPECT_EQ(run.exitCode, 0) << c.args.join(' ').toStdString() << "\n" << run.err.toStdString();
        for (const QString& pattern : c.expected) {
            const QRegularExpression re(pattern, QRegularExpression::MultilineOption);
            ASSERT_TRUE(re.isValid()) << pattern.toStdString();
            EXPECT_TRUE(re.match(run.out).hasMatch()) << pattern.toStdString() << " in\n"
                                                      << run.out.toStdString();
        }
    }
}

TEST(CliSimulate, TakesTheSimulatorInsteadOfAPortOrTheDemo) {
    for (const QStringList& args : {QStringList{"--simulate", "--demo", "status"},
                                    QStringList{"--simulate", "--port", "ttyS0", "status"}}) {
        const TRun run = RunCli(args);
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains("give one of --port PORT, --simulate, --replay FILE or --demo"))
            << run.err.toStdString();
    }
}
