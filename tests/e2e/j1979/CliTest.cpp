// torqlyn-cli's service commands as a user runs them: in demo mode, against a
// silent interface and a car with the ignition off, and stopped by Ctrl+C.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

#include "sim/Simulator.h"

namespace {

struct TRun {
    int exitCode = -1;
    QString out;
    QString err;
};

TRun RunCli(const QStringList& args, const QByteArray& input = {}) {
    QProcess cli;
    cli.start(QStringLiteral(TORQLYN_CLI_PATH), args);
    EXPECT_TRUE(cli.waitForStarted());
    if (!input.isEmpty()) {
        cli.write(input);
    }
    cli.closeWriteChannel();
    EXPECT_TRUE(cli.waitForFinished(60000)) << args.join(' ').toStdString();
    return {cli.exitCode(), QString::fromUtf8(cli.readAllStandardOutput()),
            QString::fromUtf8(cli.readAllStandardError())};
}

}  // namespace

TEST(CliDemo, ServiceCommandsShowTheDemoCar) {
    struct Case {
        QStringList args;
        QStringList expected;
    };
    const Case cases[] = {
        {{"status"},
         {"MIL: Off", "Stored trouble codes: 0", "Misfire:               Yes        Yes",
          "Oxygen sensor heater:  Yes        Yes", "OBD type: OBD II (California ARB)"}},
        {{"dtc"}, {"Stored trouble codes (15):", "  P0125", "  C1954", "Pending trouble codes: none"}},
        {{"vin"},
         {"VIN: 1G1JC5444R7252367", "\"JMB*36761500    \"", "\"JMB*47872611    \"", "1791BC82", "16E062BE"}},
        {{"read", "05", "0E", "12"},
         {"05  Engine Coolant Temperature: 40 \u00B0C",
          "0E  Ignition Timing Advance for #1 Cylinder: 11 \u00B0",
          "12  Commanded Secondary Air Status: Error"}},
        {{"clear", "--yes"}, {"Trouble codes cleared successfully"}},
        {{"freeze"}, {"Freeze frame code: none"}},
        {{"watch", "--", "05", "0D", "--count", "2"},
         {"Engine Coolant Temperature: 40 \u00B0C | Vehicle Speed: 0 km/h"}},
        {{"watch", "--", "05", "1C", "--csv", "--count", "1"},
         {"time,Engine Coolant Temperature [\u00B0C],OBD type\n", ",40,OBD II (California ARB)\n"}},
    };
    for (const Case& c : cases) {
        const TRun run = RunCli(QStringList{"--demo"} + c.args);
        EXPECT_EQ(run.exitCode, 0) << c.args.join(' ').toStdString() << "\n" << run.err.toStdString();
        for (const QString& text : c.expected) {
            EXPECT_TRUE(run.out.contains(text)) << text.toStdString() << " in\n" << run.out.toStdString();
        }
    }
}

TEST(CliDemo, ClearAsksFirstAndKeepsTheCodesOnNo) {
    const TRun no = RunCli({"--demo", "clear"}, "n\n");
    EXPECT_NE(no.exitCode, 0);
    EXPECT_TRUE(no.out.contains("Clear the trouble codes? [y/N]"));
    EXPECT_TRUE(no.out.contains("Nothing was cleared."));
    EXPECT_FALSE(no.out.contains("cleared successfully"));

    const TRun yes = RunCli({"--demo", "clear"}, "y\n");
    EXPECT_EQ(yes.exitCode, 0);
    EXPECT_TRUE(yes.out.contains("Trouble codes cleared successfully"));
}

TEST(CliDemo, WrongPidsAreUsageErrors) {
    for (const QStringList& args :
         {QStringList{"read"}, QStringList{"read", "21"}, QStringList{"read", "XY"}}) {
        const TRun run = RunCli(QStringList{"--demo"} + args);
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_FALSE(run.err.isEmpty());
    }
}

TEST(CliDemo, CtrlCEndsWatchAfterAWholeLine) {
    QProcess cli;
    cli.start(QStringLiteral(TORQLYN_CLI_PATH), {"--demo", "watch", "0C", "05"});
    ASSERT_TRUE(cli.waitForStarted());
    QByteArray out;
    while (out.count('\n') < 2) {
        ASSERT_TRUE(cli.waitForReadyRead(10000));
        out += cli.readAllStandardOutput();
    }
    ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
    ASSERT_TRUE(cli.waitForFinished(10000));
    out += cli.readAllStandardOutput();
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), 0);
    EXPECT_TRUE(out.endsWith('\n'));
    for (const QByteArray& line : out.trimmed().split('\n')) {
        EXPECT_TRUE(line.contains("Engine RPM:") && line.contains("Engine Coolant Temperature: 40"))
            << line.toStdString();
    }
}

TEST(CliLink, SaysPlainlyWhenTheInterfaceOrTheEcuDoesNotAnswer) {
    struct Case {
        std::string scenario;
        bool silentChip;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {"", true, 3, "Interface is not responding"},
        {"[drive]\nignition = off\n", false, 4, "ECU is not responding"},
    };
    for (const Case& c : cases) {
        elmsim::Options options;
        options.fast = true;
        options.scenarioText = c.scenario;
        if (c.silentChip) {
            options.faults.push_back({.kind = elmsim::FaultKind::Silence, .command = "ATZ"});
        }
        elmsim::Simulator sim(options);
        std::string error;
        ASSERT_TRUE(sim.start(&error)) << error;
        for (const char* command : {"status", "vin"}) {
            const TRun run =
                RunCli({"--port", QString::fromStdString(sim.slavePath()), "--timeout", "300", command});
            EXPECT_EQ(run.exitCode, c.exitCode) << command << "\n"
                                                << run.out.toStdString() << run.err.toStdString();
            EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
            EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        }
    }
}
