// The initialisation against the simulator over a real pseudo-terminal and the
// real serial port: the whole run succeeds and the pages get the car's data.
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTemporaryDir>

#include "ShellFixture.h"
#include "SimulatorWindow.h"
#include "j1979/CodeList.h"
#include "j1979/TroubleCodes.h"
#include "link/LogList.h"
#include "link/OBD_ComPort.h"
#include "pages/DtcPage.h"
#include "pages/FreezeFramesPage.h"
#include "pages/StatusOverview.h"
#include "shell/StartPage.h"
#include "sim/TcpBridge.h"
#include "support/QtPrinters.h"
#include "widgets/Dialogs.h"
#include "widgets/TVandrelLed.h"

TEST_F(ShellTest, InitialisationAgainstTheSimulatorSucceeds) {
    elmsim::Simulator sim(FastSimulator());
    TMainOptions options;
    ASSERT_NO_FATAL_FAILURE(StartSimulatorFor(sim, options));
    TfMain& w = Open(options);
    PressUpdate();

    const QStringList texts = LogListTexts();
    ASSERT_EQ(texts.size(), 14) << texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(texts[0], QStringLiteral("Port: ") + options.port + QStringLiteral(" ready"));
    EXPECT_TRUE(texts[4].startsWith(QStringLiteral("Chip Version: ELM323"))) << texts[4].toStdString();
    EXPECT_EQ(texts[13], QStringLiteral("Mode 09 Init, Vehicle Information"));
    EXPECT_EQ(LogListPictures(), QStringList(14, QStringLiteral("BMP_OK")));
    // An ELM323 gets the requests in the order it always got them.
    const QStringList sent = SentCommands();
    EXPECT_EQ(sent.mid(0, 8), QStringList({"ATZ", "ATE0", "ATL0", "ATI", "0100", "0100", "0101", "011C"}))
        << sent.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(sent.contains(QStringLiteral("ATSP0")) || sent.contains(QStringLiteral("ATDPN")));
    EXPECT_TRUE(w.COM_Led->LedOn());
    EXPECT_TRUE(w.ELM_Led->LedOn());
    EXPECT_TRUE(w.ECU_Led->LedOn());
    EXPECT_EQ(w.COM_Label->text(), options.port);
    EXPECT_EQ(w.InterfaceLabel->text(), QStringLiteral("Interface: ") + w.ChipVersion());
    EXPECT_FALSE(LinkFailed);
    EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join(QLatin1Char('\n')).toStdString();

    // The car's stored codes, shown sorted.
    const elmsim::CarState car = sim.carState();
    ASSERT_FALSE(car.ecus.empty());
    QStringList stored;
    for (const std::string& code : car.ecus[0].storedCodes) stored << QString::fromStdString(code);
    stored.sort();
    QStringList shown;
    for (int i = 0; i < w.DtcPage->DTC_ListBox->count(); ++i)
        shown << w.DtcPage->DTC_ListBox->item(i)->text();
    EXPECT_EQ(shown, stored);
    // Filled behind the Start page: nothing chosen, nothing described.
    EXPECT_EQ(w.DtcPage->DTC_ListBox->currentRow(), -1);
    EXPECT_TRUE(w.DtcPage->DTC_Memo->toPlainText().isEmpty());
    EXPECT_EQ(w.StartPage->StatusOverview->edVIN->text().size(), 17);
    EXPECT_EQ(w.StartPage->StatusOverview->labMIL_Status->text(),
              car.ecus[0].milOn ? QStringLiteral("On") : QStringLiteral("Off"));

    if (!stored.isEmpty()) {
        // On the DTC page a fill chooses the first code and describes it.
        w.Notebook->setCurrentWidget(w.DtcPage);
        w.DtcPage->FillStoredDTCList();
        EXPECT_EQ(w.DtcPage->DTC_ListBox->currentRow(), 0);
        EXPECT_EQ(w.DtcPage->DTC_Memo->toPlainText(),
                  TroubleCodeDescriptions(stored.first()).join(QLatin1Char('\n')));
        EXPECT_FALSE(w.DtcPage->DTC_Memo->toPlainText().isEmpty()) << stored.first().toStdString();
        w.Notebook->setCurrentWidget(w.StartPage);
    }

    // The picture of the window after a good run, for the documentation.
    if (const QByteArray shot = qgetenv("TORQLYN_SCREENSHOT"); !shot.isEmpty()) {
        // Labels that changed size are laid out again by the event loop.
        QCoreApplication::processEvents();
        EXPECT_TRUE(w.grab().save(QString::fromLocal8Bit(shot)));
    }
}

// A Wi-Fi adapter, the simulator listening on TCP: the same run over the
// network as over the serial port, the port label naming the address.
TEST_F(ShellTest, InitialisationOverAWifiAdapterSucceeds) {
    elmsim::Simulator sim(FastSimulator());
    TMainOptions options;
    ASSERT_NO_FATAL_FAILURE(StartSimulatorFor(sim, options));
    elmsim::TcpBridge bridge(sim.slavePath(), 9600);
    std::string error;
    ASSERT_TRUE(bridge.start("127.0.0.1", 0, &error)) << error;
    options.port = QStringLiteral("socket://127.0.0.1:%1").arg(bridge.port());
    TfMain& w = Open(options);
    PressUpdate();

    const QStringList texts = LogListTexts();
    ASSERT_EQ(texts.size(), 14) << texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(texts[0], QStringLiteral("Port: ") + options.port + QStringLiteral(" ready"));
    EXPECT_EQ(LogListPictures(), QStringList(14, QStringLiteral("BMP_OK")));
    EXPECT_EQ(SentCommands().mid(0, 4), QStringList({"ATZ", "ATE0", "ATL0", "ATI"}));
    EXPECT_EQ(w.COM_Label->text(), options.port);
    EXPECT_TRUE(w.ECU_Led->LedOn());
    EXPECT_FALSE(LinkFailed);
    EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(w.StartPage->StatusOverview->edVIN->text().size(), 17);

    // The adapter switched off: the next run says it does not answer, and why.
    bridge.stop();
    PressUpdate();
    EXPECT_TRUE(LinkFailed);
    ASSERT_FALSE(DialogTexts().isEmpty());
    EXPECT_TRUE(DialogTexts().last().startsWith(options.port +
                                                QStringLiteral(" could not be opened!\n\nthe adapter at ") +
                                                options.port + QStringLiteral(" does not answer (")))
        << DialogTexts().last().toStdString();
}

// An interface unplugged while the program runs: the action that meets it
// shows the port's error, the lamps go dark and the link counts as failed, so
// the next page action gets the communication message instead of more port
// errors; "Update" tells that the port cannot be opened.
TEST_F(ShellTest, UnpluggedInterfaceLeavesTheLinkFailedAndTheLampsDark) {
    // The port is a link that goes with the device: the pseudo-terminal's own
    // name is free once it is gone, and a test running beside this one may
    // get it for its own simulator, which "Update" would then open.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    elmsim::Options simOptions = FastSimulator();
    simOptions.linkPath = dir.filePath(QStringLiteral("elm")).toStdString();
    elmsim::Simulator sim(simOptions);
    TMainOptions options;
    ASSERT_NO_FATAL_FAILURE(StartSimulatorFor(sim, options, 300));
    options.port = QString::fromStdString(sim.linkPath());
    TfMain& w = Open(options);
    PressUpdate();
    ASSERT_FALSE(LinkFailed);
    ASSERT_TRUE(DialogTexts().isEmpty());

    elmsim::FaultRule unplug;
    unplug.kind = elmsim::FaultKind::Disappear;
    sim.injectFault(unplug);
    // What a page action does; the first request after the unplug may still
    // get its reply's bytes, so ask until the port fails.
    for (int i = 0; i < 5 && DialogTexts().isEmpty(); ++i)
        RunAction([&w] { w.DtcPage->FillStoredDTCList(); });
    ASSERT_EQ(DialogTexts().size(), 1);
    // What happened and what to do, not the port library's call nor a number
    // that means nothing here.
    EXPECT_TRUE(
        DialogTexts()[0].startsWith(
            QStringLiteral("the adapter at ") + options.port +
            QStringLiteral(" is gone: plug it in again, then press \"Update\" on the \"Start\" page")) &&
        !DialogTexts()[0].contains(QStringLiteral(" failed")))
        << DialogTexts()[0].toStdString();
    EXPECT_TRUE(LinkFailed);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.COM_Led->LedOn());
    EXPECT_FALSE(w.ELM_Led->LedOn());
    EXPECT_FALSE(w.ECU_Led->LedOn());
    EXPECT_EQ(w.COM_Label->text(), QStringLiteral("COM?"));

    EXPECT_TRUE(LinkLost());
    ASSERT_EQ(DialogTexts().size(), 2);
    EXPECT_EQ(DialogTexts()[1], strLinkLostMessage);

    PressUpdate();
    EXPECT_TRUE(LinkFailed);
    // The box names the port that is missing, and what to do.
    EXPECT_EQ(DialogTexts().last(), options.port + QStringLiteral(" could not be opened!\n\nthere is no ") +
                                        options.port +
                                        QStringLiteral(": plug the adapter in, or choose the port it is at"));
}

namespace {

QStringList ListTexts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

QStringList ComboTexts(const QComboBox* box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
    return texts;
}

}  // namespace

// An ELM327 on a CAN car, with the engine alone and with a transmission
// controller beside it: the protocol line after the chip's version, and every
// page filled from both ECUs.
class CanInitTest : public ShellTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CanInitTest, InitialisationAgainstAnElm327OnCan) {
    const bool two = GetParam();
    elmsim::Options simOptions = FastSimulator();
    simOptions.chip = "elm327";
    if (two) {
        simOptions.scenarioText =
            "[ecu transmission]\naddress = 18\ncan-id = 7E9\nservices = 01 03 04 07\npids = 01\n"
            "continuous = components\nstored = P0700\npending = P0715\n";
    }
    elmsim::Simulator sim(simOptions);
    TMainOptions options;
    ASSERT_NO_FATAL_FAILURE(StartSimulatorFor(sim, options));
    TfMain& w = Open(options);
    PressUpdate();

    const QStringList texts = LogListTexts();
    ASSERT_EQ(texts.size(), 15) << texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(texts[4], QStringLiteral("Chip Version: ELM327 v1.5"));
    EXPECT_EQ(texts[5], QStringLiteral("Protocol: ISO 15765-4 (CAN 11/500)"));
    EXPECT_EQ(texts[6], QStringLiteral("Interface is ready"));
    // The chip finds the protocol, then shows the headers, before the ECU check.
    EXPECT_EQ(SentCommands().mid(0, 9),
              QStringList({"ATZ", "ATE0", "ATL0", "ATI", "ATSP0", "0100", "ATDPN", "ATH1", "0100"}));
    EXPECT_EQ(LogListPictures(), QStringList(15, QStringLiteral("BMP_OK")));
    EXPECT_FALSE(LinkFailed);
    EXPECT_TRUE(w.ECU_Led->LedOn());

    QStringList stored{"P0133", "P0300", "P0420", "P0442"};
    QStringList pending{"P0171", "P0456"};
    if (two) {
        stored << "P0700";
        pending << "P0715";
    }
    stored.sort();
    pending.sort();
    EXPECT_EQ(ListTexts(w.DtcPage->DTC_ListBox), stored);
    EXPECT_EQ(ListTexts(w.DtcPage->PDTC_ListBox), pending);
    const TStatusOverview* status = w.StartPage->StatusOverview;
    EXPECT_EQ(status->labMIL_Status->text(), QStringLiteral("On"));
    EXPECT_EQ(status->DTCCountLabel->text(), two ? QStringLiteral("5") : QStringLiteral("4"));
    EXPECT_EQ(status->edVIN->text(), QStringLiteral("WVWZZZ1JZ3W386752"));
    EXPECT_EQ(ComboTexts(status->cbCIN), QStringList({"06A906032HN 3579", "06A906032HN D021"}));
    EXPECT_EQ(ComboTexts(status->cbCVN), QStringList({"5C1E7A93", "0F42D1B6"}));
    EXPECT_EQ(status->edOBDType->text(), QStringLiteral("EOBD"));
    EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join(QLatin1Char('\n')).toStdString();
    sim.stop();
}

INSTANTIATE_TEST_SUITE_P(Ecus, CanInitTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("EngineAndTransmission") : std::string("Engine");
                         });

// The engine's answer to 0101 garbled beside the transmission's whole one:
// the Start page shows what the transmission said, and the step's cross says
// that an ECU's answer is missing from it.
TEST_F(ShellTest, AGarbledEngineStatusBesideAWholeOneIsSaid) {
    elmsim::Options simOptions = FastSimulator();
    simOptions.chip = "elm327";
    simOptions.scenarioText =
        "[ecu transmission]\naddress = 18\ncan-id = 7E9\nservices = 01 03 04 07\npids = 01\n"
        "continuous = components\nstored = P0700\npending = P0715\n"
        "[faults]\nfault = cut-line,cmd=0101,ecu=10,count=1\n";
    elmsim::Simulator sim(simOptions);
    TMainOptions options;
    ASSERT_NO_FATAL_FAILURE(StartSimulatorFor(sim, options));
    TfMain& w = Open(options);
    PressUpdate();

    const QStringList texts = LogListTexts();
    const QString step =
        QStringLiteral("Mode 01 Init, Current Diagnostic Data: an ECU's answer to 0101 was not read (");
    const qsizetype at =
        texts.indexOf(QRegularExpression(QRegularExpression::escape(step) + QStringLiteral(".*")));
    ASSERT_GE(at, 0) << texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(texts[at].contains(QStringLiteral("7E8"))) << texts[at].toStdString();
    EXPECT_EQ(LogListPictures()[at], QStringLiteral("BMP_ERROR"));
    // The transmission's own status: its one code, not the engine's four.
    EXPECT_EQ(w.StartPage->StatusOverview->DTCCountLabel->text(), QStringLiteral("1"));
    EXPECT_FALSE(LinkFailed);
    sim.stop();
}

// Ignition off behind an ELM327: the search finds no car, the chip itself is
// fine, and the ECU step says what the chip said.
TEST_F(ShellTest, Elm327WithoutACarSaysUnableToConnect) {
    elmsim::Options simOptions = FastSimulator();
    simOptions.chip = "elm327";
    simOptions.scenarioText = "[drive]\nignition = off\n";
    elmsim::Simulator sim(simOptions);
    TMainOptions options;
    ASSERT_NO_FATAL_FAILURE(StartSimulatorFor(sim, options));
    TfMain& w = Open(options);
    PressUpdate();

    const QStringList texts = LogListTexts();
    ASSERT_EQ(texts.size(), 8) << texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(texts.mid(4), QStringList({"Chip Version: ELM327 v1.5", "Protocol: UNABLE TO CONNECT",
                                         "Interface is ready", "UNABLE TO CONNECT"}));
    EXPECT_EQ(LogListPictures().mid(4), QStringList({"BMP_OK", "BMP_ERROR", "BMP_OK", "BMP_ERROR"}));
    EXPECT_TRUE(w.ELM_Led->LedOn());
    EXPECT_FALSE(w.ECU_Led->LedOn());
    EXPECT_TRUE(LinkFailed);
}

// A start-up that stops at a reply it cannot read, over the real port: the
// car's "0101" a byte pair short ("41 01 84 07": MIL on, 4 codes, but no
// monitor bytes). Nothing the run did not read may look like a clean car: the
// Start page, the code lists and the freeze frame say "not read" and why, the
// ECU lamp shows the failure, and the box names the step and the reply. The
// next run, with the reply whole, shows the car and a plain lamp again.
TEST_F(ShellTest, StartUpThatStopsAtAShortStatusReplySaysNotReadAndShowsTheFailure) {
    elmsim::Options simOptions = FastSimulator();
    simOptions.scenarioText = "[faults]\nfault = short,cmd=0101,bytes=11,count=1\n";
    elmsim::Simulator sim(simOptions);
    TMainOptions options;
    ASSERT_NO_FATAL_FAILURE(StartSimulatorFor(sim, options));
    TfMain& w = Open(options);
    PressUpdate();

    const QString step = QStringLiteral("Mode 01 Init, Current Diagnostic Data");
    EXPECT_TRUE(LinkFailed);
    ASSERT_EQ(DialogTexts().size(), 1);
    const QString box = DialogTexts()[0];
    EXPECT_TRUE(box.startsWith(step + QStringLiteral(": ")) &&
                box.contains(QStringLiteral("\"41 01 84 07\"")) && box.contains(QStringLiteral("0101")))
        << box.toStdString();
    // The log list ends with the step's cross.
    ASSERT_FALSE(LogListTexts().isEmpty());
    EXPECT_TRUE(LogListTexts().last().startsWith(step + QStringLiteral(": reply \"41 01 84 07\"")))
        << LogListTexts().last().toStdString();
    EXPECT_EQ(LogListPictures().last(), QStringLiteral("BMP_ERROR"));

    TStatusOverview* overview = w.StartPage->StatusOverview;
    EXPECT_TRUE(overview->labMIL_Status->text().startsWith(QStringLiteral("not read (") + step))
        << overview->labMIL_Status->text().toStdString();
    EXPECT_NE(overview->labMIL_Status->text(), QStringLiteral("Off"));
    EXPECT_EQ(overview->DTCCountLabel->text(), QStringLiteral("not read"));
    for (QLabel* label : overview->MonitorLabels) {
        EXPECT_EQ(label->text(), QStringLiteral("not read")) << label->objectName().toStdString();
        EXPECT_TRUE(label->toolTip().contains(QStringLiteral("41 01 84 07")))
            << label->toolTip().toStdString();
    }
    EXPECT_FALSE(overview->ShownStatus().has_value());

    // The steps the run never reached say where it stopped.
    const QString stopped = QStringLiteral("not read (initialisation stopped at ") + step + QLatin1Char(')');
    EXPECT_EQ(w.DtcPage->DTC_Memo->toPlainText(), QStringLiteral("Stored trouble codes: ") + stopped);
    EXPECT_EQ(w.DtcPage->PDTC_Memo->toPlainText(), QStringLiteral("Pending trouble codes: ") + stopped);
    EXPECT_EQ(CodeListRemark(w.DtcPage->StoredOutcome()), stopped);
    EXPECT_EQ(w.FreezeFramesPage->memoDTCDescriptionFreezeFrames->toPlainText(),
              QStringLiteral("Freeze frame code: ") + stopped);
    EXPECT_EQ(overview->edVIN->text(), stopped);

    // The chip answered, the ECU's reply could not be used: the ECU lamp is
    // off in red, with the reason for the pointer and a screen reader.
    EXPECT_TRUE(w.COM_Led->LedOn());
    EXPECT_TRUE(w.ELM_Led->LedOn());
    EXPECT_FALSE(w.ECU_Led->LedOn());
    EXPECT_EQ(w.ECU_Led->ShownColor(), QColor(255, 0, 0));
    EXPECT_TRUE(w.ECU_Led->toolTip().startsWith(QStringLiteral("ECU: ") + step))
        << w.ECU_Led->toolTip().toStdString();
    EXPECT_EQ(w.ECU_Led->accessibleDescription(), w.ECU_Led->toolTip());
    // The picture of the Start page after such a run, for the documentation.
    if (const QByteArray dir = qgetenv("TORQLYN_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(w.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/start-page-stopped.png")));
    }

    // The fault was for one request: the next run reads the car whole.
    PressUpdate();
    EXPECT_FALSE(LinkFailed);
    EXPECT_EQ(DialogTexts().size(), 1);
    EXPECT_EQ(overview->labMIL_Status->text(), QStringLiteral("On"));
    EXPECT_EQ(overview->DTCCountLabel->text(), QStringLiteral("4"));
    for (QLabel* label : overview->MonitorLabels) {
        EXPECT_NE(label->text(), QStringLiteral("not read"));
        EXPECT_TRUE(label->toolTip().isEmpty());
    }
    EXPECT_TRUE(w.ECU_Led->LedOn());
    EXPECT_TRUE(w.ECU_Led->toolTip().isEmpty());
    EXPECT_EQ(w.DtcPage->DTC_ListBox->count(), 4);
    EXPECT_EQ(w.FreezeFramesPage->listboxDTCFreezeFrames->count(), 1);
}
