// The service layer over the real serial port against the simulator as an
// ELM327 on a CAN car, with the engine alone and with a transmission
// controller beside it, and the request order kept for an ELM323.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "j1979/OBD_J1979.h"
#include "link/ActivityLog.h"
#include "link/LinkState.h"
#include "link/OBD_ComPort.h"
#include "link/OBD_ELM.h"
#include "sim/Simulator.h"
#include "support/QtPrinters.h"
#include "support/SimulatorLink.h"

namespace {

constexpr double kDriveTime = 200.0;

// Scenario text that puts a second ECU beside the engine. It adds one stored and one pending code,
// so the expected lists grow by P0700 and P0715 and the stored count goes from 4 to 5.
const char* const kTransmission =
    "[ecu transmission]\naddress = 18\ncan-id = 7E9\nservices = 01 03 04 07\npids = 01\n"
    "continuous = components\nstored = P0700\npending = P0715\n";

// The requests of the log file, in order.
QStringList SentCommands(const QString& folder) {
    QFile log(folder + QStringLiteral("/LogFile.txt"));
    // EXPECT, because ASSERT can't be used in a function that returns a value. If the log does not
    // open, the list stays empty and the caller's comparison fails too.
    EXPECT_TRUE(log.open(QIODevice::ReadOnly));
    QStringList sent;
    static const QRegularExpression send(QStringLiteral(" - S: (.*)$"));
    for (const QByteArray& line : log.readAll().split('\n')) {
        // Trimming removes a carriage return left by the split at '\n', so a line ending in " - S:
        // 0100" gives exactly "0100". Replies are logged with " - R: " and do not match.
        const QRegularExpressionMatch m = send.match(QString::fromLatin1(line).trimmed());
        if (m.hasMatch()) {
            sent << m.captured(1);
        }
    }
    return sent;
}

}  // namespace

// The parameter says whether the transmission controller is there: false runs the engine alone,
// true runs both.
class CanServices : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        elmsim::Options options;
        options.driveTime = kDriveTime;
        options.chip = "elm327";
        options.scenarioText = TwoEcus() ? kTransmission : "";
        CreateServiceObjects();
        // An ASSERT that fails inside a helper returns only from that helper; the macro makes it
        // end SetUp as well.
        ASSERT_NO_FATAL_FAILURE(OpenSimulatorLink(sim, options, dir.path()));
        ASSERT_NO_FATAL_FAILURE(ResetChipAsTheInitialisationDoes());
        // The chip has to be identified before SetUpProtocol(), which sends protocol commands to
        // an ELM327 but none to an ELM323.
        IdentifyChip(ElmVersion());
        ASSERT_EQ(ChipFamily, TChipFamily::Elm327);
        const TProtocolStep protocol = SetUpProtocol();
        EXPECT_TRUE(protocol.Known);
        EXPECT_EQ(protocol.Line, "Protocol: ISO 15765-4 (CAN 11/500)");
        ASSERT_EQ(ReplyLayout(), TReplyLayout::Can);
        ASSERT_TRUE(CheckEcuPresent());
    }
    // GoogleTest calls this even after a fatal failure in SetUp, so it can meet a fixture that is
    // only partly set up.
    void TearDown() override {
        ReleaseServiceObjects();
        CloseSimulatorLink(sim);
    }
    static bool TwoEcus() { return GetParam(); }

    // Members are destroyed in reverse order: the simulator first, then the log folder, and the
    // link state is restored last.
    TRestoreLinkState restoreLink;
    QTemporaryDir dir;
    std::unique_ptr<elmsim::Simulator> sim;
};

TEST_P(CanServices, ReadEveryServiceOfTheCar) {
    ASSERT_TRUE(Mode01->Init());
    EXPECT_TRUE(Mode01->Status.MilOn);
    // The transmission's stored code counts too.
    EXPECT_EQ(Mode01->Status.DtcCount, TwoEcus() ? 5 : 4);
    // PID n is at index n - 1. The engine's bitmap ends in 90, binary 10010000, for $19 to $20:
    // $19 and $1C are supported, $1D is not.
    EXPECT_TRUE(Mode01->SupportedPids[0x0C - 1]);
    EXPECT_FALSE(Mode01->SupportedPids[0x1D - 1]);
    EXPECT_EQ(Mode01->OBDType, "EOBD");

    // The comparison depends on order: the engine's codes come first, the transmission's after
    // them.
    QStringList stored{"P0133", "P0300", "P0420", "P0442"};
    QStringList pending{"P0171", "P0456"};
    if (TwoEcus()) {
        stored << "P0700";
        pending << "P0715";
    }
    EXPECT_EQ(Mode03->ReadStoredDtcs().Codes, stored);
    EXPECT_EQ(Mode07->ReadPendingDtcs().Codes, pending);

    ASSERT_TRUE(Mode02->Init());
    // The transmission's scenario does not list services 02 and 09, so the freeze frame code and
    // the vehicle information are the same for both parameters.
    EXPECT_EQ(Mode02->ReadFreezeFrameDtc().Codes, QStringList({"P0133"}));

    ASSERT_TRUE(Mode09->Init());
    EXPECT_EQ(Mode09->VIN, "WVWZZZ1JZ3W386752");
    EXPECT_EQ(Mode09->CalIDs, QStringList({"06A906032HN 3579", "06A906032HN D021"}));
    EXPECT_EQ(Mode09->CVNs, QStringList({"5C1E7A93", "0F42D1B6"}));

    // Taken before the three requests, so each reading may differ from it by up to 1.0. Text that
    // is not a number converts to 0.
    const elmsim::CarState car = sim->carState();
    QString rpm, speed, coolant;
    Mode01->ReadCurrentData("01", "0C", rpm);
    Mode01->ReadCurrentData("01", "0D", speed);
    Mode01->ReadCurrentData("01", "05", coolant);
    EXPECT_NEAR(rpm.toDouble(), car.rpm, 1.0) << rpm.toStdString();
    EXPECT_NEAR(speed.toDouble(), car.speedKmh, 1.0) << speed.toStdString();
    EXPECT_NEAR(coolant.toDouble(), car.coolantC, 1.0) << coolant.toStdString();

    // Every ECU that answers confirms the clear.
    EXPECT_TRUE(ClearDtcs());
    EXPECT_TRUE(Mode03->ReadStoredDtcs().IsNone());
    // Mode01->Status was filled before the clear, so the status is read again into a new record.
    TMonitorStatus after;
    Mode01->ReadMonitorStatus(after);
    EXPECT_FALSE(after.MilOn);
    EXPECT_EQ(after.DtcCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Ecus, CanServices, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("EngineAndTransmission") : std::string("Engine");
                         });

// An ELM327 on a K-line car finds ISO 9141-2 and reads it as an ELM323 does.
TEST(Elm327Services, ReadAKLineCarAsAnElm323Does) {
    TRestoreLinkState restoreLink;
    QTemporaryDir dir;
    elmsim::Options options;
    options.driveTime = kDriveTime;
    // No protocol is named here, and the chip is chosen in the scenario text instead of
    // options.chip.
    options.scenarioText = "[chip]\nfamily = elm327\n[ecu transmission]\naddress = 18\nstored = P0700\n";
    std::unique_ptr<elmsim::Simulator> sim;
    CreateServiceObjects();
    ASSERT_NO_FATAL_FAILURE(OpenSimulatorLink(sim, options, dir.path()));
    ASSERT_NO_FATAL_FAILURE(ResetChipAsTheInitialisationDoes());
    IdentifyChip(ElmVersion());
    EXPECT_EQ(SetUpProtocol().Line, "Protocol: ISO 9141-2");
    EXPECT_EQ(ReplyLayout(), TReplyLayout::KLine);
    ASSERT_TRUE(CheckEcuPresent());
    Mode01->Init();
    EXPECT_TRUE(Mode01->Status.MilOn);
    EXPECT_EQ(Mode01->Status.DtcCount, 5);
    EXPECT_EQ(Mode03->ReadStoredDtcs().Codes, QStringList({"P0133", "P0300", "P0420", "P0442", "P0700"}));
    Mode09->Init();
    EXPECT_EQ(Mode09->VIN, "WVWZZZ1JZ3W386752");
    EXPECT_EQ(Mode09->CVNs, QStringList({"5C1E7A93", "0F42D1B6"}));
    ReleaseServiceObjects();
    CloseSimulatorLink(sim);
}

// An ELM323 gets no protocol commands: the requests stay as they were.
TEST(Elm323Services, KeepTheRequestsAndTheirOrder) {
    TRestoreLinkState restoreLink;
    QTemporaryDir dir;
    elmsim::Options options;
    options.driveTime = kDriveTime;
    std::unique_ptr<elmsim::Simulator> sim;
    CreateServiceObjects();
    ASSERT_NO_FATAL_FAILURE(OpenSimulatorLink(sim, options, dir.path()));
    ASSERT_NO_FATAL_FAILURE(ResetChipAsTheInitialisationDoes());
    IdentifyChip(ElmVersion());
    // An empty line means that no protocol was set up; the reply layout is then the K-line one.
    EXPECT_TRUE(SetUpProtocol().Line.isEmpty());
    EXPECT_EQ(ReplyLayout(), TReplyLayout::KLine);
    ASSERT_TRUE(CheckEcuPresent());
    Mode01->Init();
    EXPECT_EQ(Mode03->ReadStoredDtcs().Codes, QStringList({"P0133", "P0300", "P0420", "P0442"}));
    Mode09->Init();
    EXPECT_EQ(Mode09->VIN, "WVWZZZ1JZ3W386752");
    ReleaseServiceObjects();
    CloseSimulatorLink(sim);
    // ATZ to ATI are the set-up, the first 0100 is the ECU check, and 0100, 0101 and 011C come
    // from Mode01->Init(). Then follow the stored codes and Mode09->Init(). No ATSP0, ATDPN or
    // ATH1 may appear.
    EXPECT_EQ(SentCommands(dir.path()), QStringList({"ATZ", "ATE0", "ATL0", "ATI", "0100", "0100", "0101",
                                                     "011C", "03", "0900", "0901", "0902", "0904", "0906"}));
}
