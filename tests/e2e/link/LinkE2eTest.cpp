// The link through the real QSerialPort against the simulator's pseudo-terminal,
// and torqlyn-cli against it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include "link/ActivityLog.h"
#include "link/LinkState.h"
#include "link/LinkTexts.h"
#include "link/OBD_ComPort.h"
#include "link/OBD_ELM.h"
#include "link/PortErrors.h"
#include "sim/Simulator.h"
#include "support/LogFile.h"
#include "support/QtPrinters.h"
#include "support/SimulatorLink.h"

namespace {

// Tests call startSim themselves, since some need their own options, such as a device that
// disappears. TearDown closes the link for all of them.
class LinkE2eTest : public ::testing::Test {
  protected:
    void startSim(elmsim::Options options = {}) {
        ASSERT_TRUE(dir.isValid());
        // Waits short enough that a fault does not stall the test, long enough
        // for a loaded machine.
        ASSERT_NO_FATAL_FAILURE(
            OpenSimulatorLink(sim, std::move(options), dir.path(), {.waitMs = 1500, .maxWaits = 20}));
    }
    void TearDown() override { CloseSimulatorLink(sim); }
    QStringList logEvents() const { return ReadLogEvents(dir.path(), kLogStartLines); }

    // Destruction runs from the bottom up: the directory with the log and settings goes first, the
    // link state is restored last.
    TRestoreLinkState restoreLink;
    std::unique_ptr<elmsim::Simulator> sim;
    QTemporaryDir dir;
};

}  // namespace

TEST_F(LinkE2eTest, ChipSetUpAndFirstRequest) {
    startSim();
    // ElmReset reduces the chip's answer to "OK"; the raw reply to ATZ holds the version text, as
    // the next test shows.
    EXPECT_EQ(ElmReset(), "OK");
    EXPECT_EQ(ElmEcho(false), "OK");
    EXPECT_EQ(ElmLinefeeds(false), "OK");
    EXPECT_EQ(ElmVersion(), "ELM323 v1.1");
    const QString bitmap = Exchange("0100");
    EXPECT_TRUE(bitmap.startsWith("4100")) << bitmap.toStdString();
    // "4100" is 4 characters and four data bytes are 8 more, which makes 12. An answer from a
    // second ECU would make the text longer.
    EXPECT_EQ(bitmap.size(), 12) << "one ECU, four data bytes, no blanks";
    EXPECT_EQ(Exchange("ATXYZ"), "?");

    const QStringList events = logEvents();
    const QStringList sent = events.filter(" - S: ");
    // The whole list is compared in order, so a command added to the set-up or to opening the port
    // fails here.
    EXPECT_EQ(sent, QStringList(
                        {" - S: ATZ", " - S: ATE0", " - S: ATL0", " - S: ATI", " - S: 0100", " - S: ATXYZ"}));
    // One reply is logged for each of the six requests, the refused ATXYZ included.
    EXPECT_EQ(events.filter(" - R: ").size(), 6);
    EXPECT_TRUE(events.contains(" - R: ELM323 v1.1"));
    EXPECT_TRUE(events.contains(" - R: " + bitmap));
}

TEST_F(LinkE2eTest, EchoAfterResetIsPartOfTheReply) {
    startSim();
    // Echo is left on here, so the request itself comes back in front of the answer.
    const QString reset = Exchange("ATZ");
    EXPECT_TRUE(reset.contains("ELM323 v1.1")) << reset.toStdString();
    const QString echoed = Exchange("0100");
    // With echo on the first character is no "4", so the blanks stay.
    EXPECT_TRUE(echoed.startsWith("0100 ")) << echoed.toStdString();
    EXPECT_TRUE(echoed.contains(" 41 00 ")) << echoed.toStdString();
}

TEST_F(LinkE2eTest, StoredSettingsNameThePseudoTerminal) {
    startSim();
    QSettings key(dir.path() + "/settings.ini", QSettings::IniFormat);
    ComPort->StoreSettings(key);
    EXPECT_EQ(key.value("Port").toString().toStdString(), sim->slavePath());
    EXPECT_EQ(key.value("BaudRate").toString(), "9600");
    EXPECT_EQ(key.value("FlowControl").toString(), "Custom");
    ComPort->Close();
    // The wrong name makes sure that the port can open again only if LoadSettings has put the
    // stored one back.
    ComPort->SetPort("elsewhere");
    ComPort->LoadSettings(key);
    ComPort->Open();
    EXPECT_TRUE(ComPort->Connected());
    // Echo was not switched off in this test, so the version is looked for within the reply.
    EXPECT_TRUE(ElmVersion().contains("ELM323 v1.1"));
}

TEST_F(LinkE2eTest, FaultsEndAsErrorNeverAsAHang) {
    startSim();
    // Set after startSim, which hands over its own, longer timing.
    ExchangeTiming = {.waitMs = 300, .maxWaits = 20};
    ElmEcho(false);
    ElmLinefeeds(false);
    // Garbage is no error at this level: Exchange passes on the text it received, and rejecting it
    // is left to the code that decodes it.
    const struct {
        elmsim::FaultKind kind;
        bool error;
    } cases[] = {
        {elmsim::FaultKind::Silence, true},  {elmsim::FaultKind::NoPrompt, true},
        {elmsim::FaultKind::Truncate, true}, {elmsim::FaultKind::Garbage, false},
        {elmsim::FaultKind::Split, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(elmsim::faultName(c.kind));
        elmsim::FaultRule rule;
        rule.kind = c.kind;
        rule.command = "0100";
        rule.count = 1;
        rule.gapMs = 20;
        sim->injectFault(rule);
        const QString reply = Exchange("0100");
        EXPECT_EQ(reply == strError, c.error) << reply.toStdString();
        if (c.kind == elmsim::FaultKind::Split) {
            EXPECT_TRUE(reply.startsWith("4100")) << "the chunks are joined: " << reply.toStdString();
        }
        // The link recovers at once: the next request is answered again.
        EXPECT_TRUE(Exchange("0100").startsWith("4100"));
    }
}

TEST_F(LinkE2eTest, DeviceThatDisappearsGivesErrorOrThePortsError) {
    elmsim::Options options;
    options.disappearAfter = 2;
    startSim(std::move(options));
    ExchangeTiming = {.waitMs = 300, .maxWaits = 20};
    EXPECT_TRUE(Exchange("ATI").contains("ELM323"));
    int failures = 0;
    for (int i = 0; i < 3; ++i) {
        try {
            if (Exchange("0100") == strError)
                ++failures;
        } catch (const EComPortError& e) {
            ++failures;
            EXPECT_TRUE(QString(e.what()).contains(" is gone: plug it in again, then run the command again"))
                << e.what();
            EXPECT_TRUE(e.detail().contains(" failed: ")) << e.detail().toStdString();
        }
    }
    EXPECT_GE(failures, 2) << "after the second request the device is gone";
}

TEST_F(LinkE2eTest, CompanionSendsThroughTheSimulator) {
    startSim();
    CloseComPort();  // the companion needs the port for itself
    const QString cli = QStringLiteral(TORQLYN_CLI_PATH);
    QProcess process;
    process.start(cli, {"--port", QString::fromStdString(sim->slavePath()), "--timeout", "2000", "send",
                        "ATZ", "ATE0", "ATL0", "ATI", "0100"});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QStringList lines = QString::fromLatin1(process.readAllStandardOutput()).split('\n');
    // Fatal, because the lines are indexed below.
    ASSERT_GE(lines.size(), 5);
    // Echo is still on for ATZ and for ATE0 itself, so these two replies are searched. From ATL0
    // on the text can be compared exactly.
    EXPECT_TRUE(lines[0].contains("ELM323 v1.1"));
    EXPECT_TRUE(lines[1].contains("OK"));
    EXPECT_EQ(lines[2], "OK");
    EXPECT_EQ(lines[3], "ELM323 v1.1");
    EXPECT_TRUE(lines[4].startsWith("4100"));
}

TEST(CompanionE2e, PortThatCannotBeOpenedNamesThePort) {
    QProcess process;
    process.start(QStringLiteral(TORQLYN_CLI_PATH), {"--port", "/dev/no-such-adapter", "send", "ATZ"});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_NE(process.exitCode(), 0);
    const QString message = QString::fromLatin1(process.readAllStandardError()).trimmed();
    EXPECT_TRUE(message.contains("/dev/no-such-adapter")) << message.toStdString();
    // trimmed() has taken off the final line end, so a newline found here lies inside the message.
    EXPECT_FALSE(message.contains('\n')) << "one line";
}

TEST(CompanionE2e, DemoSendPrintsEachReply) {
    QProcess process;
    process.start(QStringLiteral(TORQLYN_CLI_PATH), {"--demo", "send", "0105", "ATI", "XYZ"});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    // Demo mode needs no port. 0x50 is 80, less the offset of 40 a coolant temperature of 40
    // degrees. XYZ, which is no request, gets "DEMO" and does not change the exit code.
    EXPECT_EQ(QString::fromLatin1(process.readAllStandardOutput()), "410550\nELM323 v1.1\nDEMO\n");
}
