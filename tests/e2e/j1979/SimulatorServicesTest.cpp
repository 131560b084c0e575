// The services as the initialisation runs them, over the real serial port,
// against the simulator's default car on its pseudo-terminal.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <cmath>

#include "j1979/OBD_J1979.h"
#include "link/ActivityLog.h"
#include "link/LinkState.h"
#include "link/OBD_ComPort.h"
#include "link/OBD_ELM.h"
#include "sim/Simulator.h"
#include "support/QtPrinters.h"
#include "support/SimulatorLink.h"

namespace {

// Time into the drive cycle at which the car is held, so its values stand still.
constexpr double kDriveTime = 200.0;

}  // namespace

// A fresh simulator, port and set of service objects is built for each test, so faults, cleared
// codes or a moved drive time do not carry over.
class SimulatorServices : public ::testing::Test {
  protected:
    // Scenario() is called here and not in the constructor, so the override of a derived fixture
    // is reached. A fatal failure inside a helper only returns from that helper;
    // ASSERT_NO_FATAL_FAILURE is what stops the rest of the set-up from running on a link that did
    // not open.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        elmsim::Options options;
        options.driveTime = kDriveTime;
        options.scenarioText = Scenario();
        CreateServiceObjects();
        ASSERT_NO_FATAL_FAILURE(OpenSimulatorLink(sim, options, dir.path()));
        ASSERT_NO_FATAL_FAILURE(ResetChipAsTheInitialisationDoes());
        ASSERT_TRUE(CheckEcuPresent());
    }
    // GoogleTest runs this even after a fatal failure in SetUp, so it has to cope with a set-up
    // that stopped half way, for example with sim still empty.
    void TearDown() override {
        ReleaseServiceObjects();
        CloseSimulatorLink(sim);
    }

    virtual std::string Scenario() const { return {}; }

    // Declared first, so C++ destroys it last, after sim and dir are gone.
    TRestoreLinkState restoreLink;
    QTemporaryDir dir;
    std::unique_ptr<elmsim::Simulator> sim;
};

// The same car with service $09 in the one-message layout, and with a second
// ECU answering beside the engine.
class SimulatorVariants : public SimulatorServices, public ::testing::WithParamInterface<const char*> {
  protected:
    std::string Scenario() const override { return GetParam(); }
};

// The expected values are those of the default car. Neither the other message layout nor a second
// ECU may change what is reported for the engine.
TEST_P(SimulatorVariants, ReadTheEngineEcu) {
    ASSERT_TRUE(Mode01->Init());
    EXPECT_TRUE(Mode01->Status.MilOn);
    EXPECT_EQ(Mode01->Status.DtcCount, 4);
    EXPECT_EQ(Mode03->ReadStoredDtcs().Codes, QStringList({"P0133", "P0300", "P0420", "P0442"}));
    ASSERT_TRUE(Mode09->Init());
    EXPECT_EQ(Mode09->VIN, "WVWZZZ1JZ3W386752");
    EXPECT_EQ(Mode09->CalIDs, QStringList({"06A906032HN 3579", "06A906032HN D021"}));
    EXPECT_EQ(Mode09->CVNs, QStringList({"5C1E7A93", "0F42D1B6"}));
}

// Each string is a scenario text and becomes one test instance. The last two differ only in the
// negative-responses line, which separates a silent second ECU from one that refuses.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, SimulatorVariants,
    ::testing::Values("[ecu engine]\ninfo-layout = joined\n",
                      "[ecu transmission]\naddress = 18\nservices = 01 03 04 07\npids = 01\n"
                      "continuous = components\n",
                      // refuses service $09 after each numbered answer of the engine
                      "[ecu transmission]\naddress = 18\nservices = 01 03 04 07\npids = 01\n"
                      "continuous = components\nnegative-responses = on\n"));

TEST_F(SimulatorServices, StatusCodesAndVehicleInformationOfTheDefaultCar) {
    ASSERT_TRUE(Mode01->Init());
    // PID n sits at index n - 1, so 0x0C is looked up at index 11.
    for (int pid : {0x01, 0x03, 0x0C, 0x15, 0x18, 0x19, 0x1C}) {
        EXPECT_TRUE(Mode01->SupportedPids[pid - 1]) << pid;
    }
    // 0x20 is the last bit of the 32-bit bitmap, index 31, so both ends of the range are covered.
    for (int pid : {0x02, 0x16, 0x1A, 0x1D, 0x20}) {
        EXPECT_FALSE(Mode01->SupportedPids[pid - 1]) << pid;
    }
    EXPECT_TRUE(Mode01->Status.MilOn);
    EXPECT_EQ(Mode01->Status.DtcCount, 4);
    for (const TMonitorInfo& m : Monitors) {
        EXPECT_TRUE(MonitorSupported(Mode01->Status, m)) << m.Label;
        // evap is the one incomplete monitor of the scenario
        EXPECT_EQ(MonitorComplete(Mode01->Status, m), QString::fromLatin1(m.Label) != "Evaporative system:")
            << m.Label;
    }

    EXPECT_EQ(Mode03->ReadStoredDtcs().Codes, QStringList({"P0133", "P0300", "P0420", "P0442"}));
    // Pending and stored codes have none in common, so a mix-up of the two services shows up here.
    EXPECT_EQ(Mode07->ReadPendingDtcs().Codes, QStringList({"P0171", "P0456"}));

    ASSERT_TRUE(Mode09->Init());
    EXPECT_EQ(Mode09->VIN, "WVWZZZ1JZ3W386752");
    EXPECT_EQ(Mode09->CalIDs, QStringList({"06A906032HN 3579", "06A906032HN D021"}));
    EXPECT_EQ(Mode09->CVNs, QStringList({"5C1E7A93", "0F42D1B6"}));
}

// The drive time is held, so the state taken here still applies when the replies arrive. The
// values are read without a call to Init in this test.
TEST_F(SimulatorServices, CurrentDataMatchesTheSimulatedCar) {
    const elmsim::CarState car = sim->carState();
    QString rpm, speed, coolant;
    Mode01->ReadCurrentData("01", "0C", rpm);
    Mode01->ReadCurrentData("01", "0D", speed);
    Mode01->ReadCurrentData("01", "05", coolant);
    // The ECU sends whole quarter revolutions, km/h and degrees.
    EXPECT_NEAR(rpm.toDouble(), car.rpm, 1.0) << rpm.toStdString();
    EXPECT_NEAR(speed.toDouble(), car.speedKmh, 1.0) << speed.toStdString();
    EXPECT_NEAR(coolant.toDouble(), car.coolantC, 1.0) << coolant.toStdString();
    QString obdType;
    Mode01->ReadCurrentData("01", "1C", obdType);
    EXPECT_NE(obdType, "Error");
    // Not supported by the car: the chip says NO DATA.
    QString absent;
    Mode01->ReadCurrentData("01", "1D", absent);
    EXPECT_EQ(absent, "Error");
}

TEST_F(SimulatorServices, EverySupportedItemOfTheGridHasAValue) {
    ASSERT_TRUE(Mode01->Init());
    int read = 0;
    for (const TSensorData& row : *SensorTable) {
        // Listed is tested first, so PID - 1 is not used as an index for rows outside the grid.
        if (row.Listed && Mode01->SupportedPids[row.PID - 1]) {
            QString value;
            Mode01->ReadCurrentData("01", row.PIDText, value);
            EXPECT_NE(value, "Error") << row.PIDText.toStdString();
            ++read;
        }
    }
    // 0x03 to 0x15 are 19 PIDs, and 0x18 and 0x19 make 21. The count also keeps the test from
    // passing when the loop has read nothing. 0x01 and 0x1C are supported too but are not counted
    // among the rows read.
    EXPECT_EQ(read, 21);  // $03 to $15, $18, $19 of the scenario
}

// The scenario stores the frame 150 s into the drive cycle.
TEST_F(SimulatorServices, FreezeFrameHoldsTheCarOfTheMomentTheCodeWasStored) {
    // The expected state is taken at 150 s and the car is then moved back to 200 s. Live data
    // returned in place of the frame would therefore be that of another moment.
    sim->setDriveTime(150.0);
    const elmsim::CarState car = sim->carState();
    sim->setDriveTime(kDriveTime);
    ASSERT_TRUE(Mode02->Init());
    QString rpm, speed, coolant;
    // The arguments are service, PID and frame number; "00" is the first frame.
    Mode02->ReadFreezeFrameData("02", "0C", "00", rpm);
    Mode02->ReadFreezeFrameData("02", "0D", "00", speed);
    Mode02->ReadFreezeFrameData("02", "05", "00", coolant);
    EXPECT_NEAR(rpm.toDouble(), car.rpm, 1.0) << rpm.toStdString();
    EXPECT_NEAR(speed.toDouble(), car.speedKmh, 1.0) << speed.toStdString();
    EXPECT_NEAR(coolant.toDouble(), car.coolantC, 1.0) << coolant.toStdString();
}

TEST_F(SimulatorServices, FreezeFrameAndClearing) {
    ASSERT_TRUE(Mode02->Init());
    EXPECT_TRUE(Mode02->SupportedPids[0x0C - 1]);
    EXPECT_FALSE(Mode02->SupportedPids[0x0A - 1]);
    EXPECT_EQ(Mode02->ReadFreezeFrameDtc().Codes, QStringList({"P0133"}));
    QString rpm;
    Mode02->ReadFreezeFrameData("02", "0C", "00", rpm);
    EXPECT_NE(rpm, "Error");

    // The reads above show that there was a code and a frame to clear; without them the empty
    // results below would prove nothing.
    EXPECT_TRUE(ClearDtcs());
    EXPECT_TRUE(Mode03->ReadStoredDtcs().IsNone());
    EXPECT_EQ(Mode02->ReadFreezeFrameDtc().Codes, QStringList());
}

TEST_F(SimulatorServices, FaultsOnTheLineGiveTheNamedResults) {
    ExchangeTiming = {.waitMs = 300, .maxWaits = 20};
    ASSERT_TRUE(Mode09->Init());
    // Split chunks are large enough for the reply to arrive within the
    // exchange's 20 waits.
    const auto fault = [&](elmsim::FaultKind kind, const char* command) {
        sim->clearFaults();
        sim->injectFault({.kind = kind, .command = command, .count = 1, .chunk = 16, .gapMs = 20});
    };
    struct Case {
        elmsim::FaultKind kind;
        const char* vin;
    };
    const Case cases[] = {
        {elmsim::FaultKind::Split, "WVWZZZ1JZ3W386752"},
        // Asked for and not read: never the "N/A" of an item the car lacks.
        {elmsim::FaultKind::Silence, "not read (interface error: no prompt)"},
        {elmsim::FaultKind::NoPrompt, "not read (interface error: no prompt)"},
        {elmsim::FaultKind::Truncate, "not read (interface error: no prompt)"},
        {elmsim::FaultKind::Unknown, "not read (interface error: ?)"},
        {elmsim::FaultKind::Garbage, "not read (not a VIN message)"},
    };
    for (const Case& c : cases) {
        fault(c.kind, "0902");
        Mode09->Init();
        EXPECT_EQ(Mode09->VIN, c.vin) << elmsim::faultName(c.kind);
        // what arrives after a fault does not leak into the next request
        ASSERT_TRUE(CheckEcuPresent());
    }
    fault(elmsim::FaultKind::Garbage, "03");
    EXPECT_FALSE(Mode03->ReadStoredDtcs().Read);
    fault(elmsim::FaultKind::Unknown, "0101");
    TMonitorStatus status;
    Mode01->ReadMonitorStatus(status);
    EXPECT_EQ(status, TMonitorStatus{});
    fault(elmsim::FaultKind::Truncate, "010C");
    QString rpm;
    Mode01->ReadCurrentData("01", "0C", rpm);
    EXPECT_EQ(rpm, "Error");
}

// The companion program against the same car: its own port, set-up and check.
TEST_F(SimulatorServices, CompanionReadsTheVinAndTheCodes) {
    CloseComPort();  // the program opens the pty itself
    struct Case {
        QStringList args;
        QStringList expected;
    };
    // The expected texts are fragments looked for anywhere in the output, so their order and the
    // text between them are not checked.
    const Case cases[] = {
        {{"vin"}, {"VIN: WVWZZZ1JZ3W386752", "\"06A906032HN D021\"", "0F42D1B6"}},
        {{"dtc"}, {"Stored trouble codes (4):", "P0442", "Pending trouble codes (2):", "P0456"}},
        {{"status"}, {"MIL: On", "Stored trouble codes: 4"}},
        {{"read", "0C", "05"}, {"Engine RPM:", "Engine Coolant Temperature:"}},
    };
    for (const Case& c : cases) {
        QProcess cli;
        cli.start(QStringLiteral(TORQLYN_CLI_PATH),
                  QStringList{"--port", QString::fromStdString(sim->slavePath())} + c.args);
        // On a timeout the test returns here, and the destructor of QProcess kills the program
        // that is still running.
        ASSERT_TRUE(cli.waitForFinished(60000));
        const QString output = QString::fromUtf8(cli.readAllStandardOutput());
        EXPECT_EQ(cli.exitCode(), 0) << output.toStdString() << cli.readAllStandardError().toStdString();
        for (const QString& text : c.expected) {
            EXPECT_TRUE(output.contains(text)) << text.toStdString() << " in\n" << output.toStdString();
        }
    }
}
