// torqlyn-cli's vin through the real port against the simulator's cars whose
// service $09 answers are not the textbook's, and read 01, which is no value.
#include <gtest/gtest.h>

#include <QString>
#include <mutex>

#include "sim/Simulator.h"
#include "support/ProgramRun.h"
#include "support/TracedSimulator.h"

namespace {

bool HasControlCharacter(const QString& text) {
    for (QChar c : text)
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\n'))
            return true;
    return false;
}

}  // namespace

// The VIN is the 17 characters whatever the layout, or "not read (reason)" on
// standard error with exit status 1; an item "0900" did not list is asked for
// once when there is no bitmap.
TEST(CliVin, ReadsTheSeventeenCharactersOrSaysWhyNot) {
    struct Case {
        const char* car;
        const char* chip;
        const char* change;  // scenario lines after the file's
        int exitCode;
        QString out;  // the VIN line on standard output, or empty
        QString err;  // the VIN line on standard error, or empty
    };
    const QString vin = QStringLiteral("VIN: WVWZZZ1JZ3W386752\n");
    const Case cases[] = {
        {"can-padded-vin.ini", "elm327", "", 0, vin, ""},
        {"kline-vin-out-of-order.ini", "elm323", "", 0, vin, ""},
        {"no-info-bitmap.ini", "elm323", "", 0, vin, ""},
        {"no-info-bitmap.ini", "elm327", "", 0, vin, ""},
        {"kline-vin-lost-message.ini", "elm323", "", 1, "", "VIN: not read (message 3 missing)\n"},
        {"no-info-bitmap.ini", "elm327", "vin = none\n", 1, "", "VIN: not read (no answer: NO DATA)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.car) + " " + c.chip + " " + c.change);
        elmsim::Options options;
        options.chip = c.chip;
        options.scenarioFile = std::string(SIM_SCENARIO_DIR) + "/" + c.car;
        options.scenarioText = std::string("[ecu engine]\n") + c.change;
        TTracedSim traced(options);
        std::string error;
        ASSERT_TRUE(traced.sim->start(&error)) << error;
        const TRun run = traced.Run({"vin"});
        const std::string what = run.out.toStdString() + "--\n" + run.err.toStdString();
        EXPECT_EQ(run.exitCode, c.exitCode) << what;
        if (!c.out.isEmpty()) {
            EXPECT_TRUE(run.out.startsWith(c.out)) << what;
        }
        if (!c.err.isEmpty()) {
            EXPECT_TRUE(run.err.contains(c.err)) << what;
        }
        EXPECT_FALSE(run.out.contains(QStringLiteral("VIN: N/A")) ||
                     run.out.contains(QStringLiteral("not read")))
            << what;
        EXPECT_FALSE(HasControlCharacter(run.out) || HasControlCharacter(run.err)) << what;
        // The calibration IDs and CVNs of every car here are read.
        EXPECT_TRUE(run.out.contains(QStringLiteral("  \"06A906032HN 3579\"\n  \"06A906032HN D021\"\n")))
            << what;
        EXPECT_TRUE(run.out.contains(QStringLiteral("CVNs:\n  5C1E7A93\n  0F42D1B6\n"))) << what;
        const QStringList requests = traced.Requests();
        EXPECT_EQ(requests.count(QStringLiteral("0902")), 1) << requests.join(' ').toStdString();
        EXPECT_EQ(requests.count(QStringLiteral("0904")), 1) << requests.join(' ').toStdString();
        EXPECT_EQ(requests.count(QStringLiteral("0906")), 1) << requests.join(' ').toStdString();
    }
}

// PID 01 is the monitor status: read and watch send nothing for it and point
// to status, as a usage error.
TEST(CliVin, Pid01IsRefusedWithAPointerToStatus) {
    for (const QStringList& args : {QStringList{"read", "01"}, QStringList{"read", "0C", "01"},
                                    QStringList{"watch", "01", "--count", "1"}}) {
        elmsim::Options options;
        TTracedSim traced(options);
        std::string error;
        ASSERT_TRUE(traced.sim->start(&error)) << error;
        const TRun run = traced.Run(args);
        const std::string what =
            args.join(' ').toStdString() + "\n" + run.out.toStdString() + run.err.toStdString();
        EXPECT_EQ(run.exitCode, 2) << what;
        EXPECT_TRUE(run.err.contains(QStringLiteral("use \"torqlyn-cli status\""))) << what;
        EXPECT_FALSE(run.out.contains(QStringLiteral("Error"))) << what;
        EXPECT_FALSE(traced.Requests().contains(QStringLiteral("0101"))) << what;
    }
    elmsim::Options options;
    TTracedSim traced(options);
    std::string error;
    ASSERT_TRUE(traced.sim->start(&error)) << error;
    const TRun status = traced.Run({"status"});
    EXPECT_EQ(status.exitCode, 0) << status.err.toStdString();
    EXPECT_TRUE(status.out.contains(QStringLiteral("MIL: On"))) << status.out.toStdString();
}
