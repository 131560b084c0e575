// The interface initialisation: its log list, LEDs, labels and LinkFailed for
// each outcome, the requests of a full run, demo mode and "Update".
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <thread>

#include "ChipScript.h"
#include "ShellFixture.h"
#include "j1979/CodeList.h"
#include "link/LogList.h"
#include "link/OBD_ComPort.h"
#include "link/PortErrors.h"
#include "pages/DtcPage.h"
#include "pages/FreezeFramesPage.h"
#include "pages/SensorDataPage.h"
#include "pages/StatusOverview.h"
#include "shell/LogListBox.h"
#include "shell/StartPage.h"
#include "text/Windows1252.h"
#include "widgets/TVandrelLed.h"

namespace {

const QString kOk = QStringLiteral("BMP_OK");
const QString kCross = QStringLiteral("BMP_ERROR");

// Puts a script behind the port under test. The factory gives each device it makes a copy of the
// script, but state a script holds through a shared pointer is common to the copies: a chip that
// fell silent stays silent when the port is made anew.
TMainOptions scripted(TPortScript script, const QString& port = QStringLiteral("COM5")) {
    TMainOptions options;
    options.port = port;
    options.portDevice = [script = std::move(script)] { return std::make_unique<TAnsweringPort>(script); };
    return options;
}

// The fourteen lines of a run in which everything answered.
QStringList fullRunLines(const QString& port) {
    // Positions matter: codesNotReadLines and codesNotReadPictures address entries 9 (Mode 03) and
    // 11 (Mode 07), counted from 0, so a line inserted before them must move those indices too.
    return {QStringLiteral("Port: ") + port + QStringLiteral(" ready"),
            QStringLiteral("Chip Reset: OK"),
            QStringLiteral("Echo off: OK"),
            QStringLiteral("LF off: OK"),
            QStringLiteral("Chip Version: ELM323 v1.1"),
            QStringLiteral("Interface is ready"),
            QStringLiteral("Connection to ECU: OK"),
            QStringLiteral("Mode 01 Init, Current Diagnostic Data"),
            QStringLiteral("Mode 02 Init, Freeze Frame Data"),
            QStringLiteral("Mode 03 Init, Diagnostic Trouble Codes"),
            QStringLiteral("Mode 06 Init, On-Board Monitoring Test Results"),
            QStringLiteral("Mode 07 Init, Pending Diagnostic Trouble Codes"),
            QStringLiteral("Mode 08 Init, Control of On-Board System"),
            QStringLiteral("Mode 09 Init, Vehicle Information")};
}

// The same run where the code lists could not be read: their lines say why,
// with a cross.
QStringList codesNotReadLines(const QString& port, const QString& stored, const QString& pending) {
    QStringList lines = fullRunLines(port);
    // An empty reason means that the stored codes were read, so the Mode 03 line stays plain. The
    // pending line has no such case: both callers expect it to fail.
    if (!stored.isEmpty())
        lines[9] += QStringLiteral(": ") + stored;
    lines[11] += QStringLiteral(": ") + pending;
    return lines;
}

QStringList codesNotReadPictures(bool storedRead) {
    // One picture per line of fullRunLines, so the 14 must change together with that list.
    QStringList pictures(14, kOk);
    if (!storedRead)
        pictures[9] = kCross;
    pictures[11] = kCross;
    return pictures;
}

// The cases fill this by position, so the order of the members is part of each table row: three
// LEDs, two labels, then the link flag.
struct TStatusBar {
    bool com, elm, ecu;
    QString comLabel, interfaceLabel;
    bool linkFailed;
};

// Uses EXPECT throughout, so one wrong LED does not hide the other values. A failure is reported
// at a line in here; in the table tests the SCOPED_TRACE of the caller tells which case it was.
void expectStatusBar(const TfMain& w, const TStatusBar& s) {
    EXPECT_EQ(w.COM_Led->LedOn(), s.com);
    EXPECT_EQ(w.ELM_Led->LedOn(), s.elm);
    EXPECT_EQ(w.ECU_Led->LedOn(), s.ecu);
    EXPECT_EQ(w.COM_Label->text(), s.comLabel);
    EXPECT_EQ(w.InterfaceLabel->text(), s.interfaceLabel);
    EXPECT_EQ(LinkFailed.load(), s.linkFailed);
}

}  // namespace

TEST_F(ShellTest, PortThatCannotBeOpenedFailsAtThePortStep) {
    TMainOptions options;
    options.port = Folder() + QStringLiteral("/ttyNone");
    TfMain& w = Open(options);
    PressUpdate();

    ASSERT_EQ(dialogs_->Dialogs().size(), 1);
    const TRecordedDialog& box = dialogs_->Dialogs()[0];
    EXPECT_EQ(box.text, options.port + QStringLiteral(" could not be opened!\n\nthere is no ") +
                            options.port +
                            QStringLiteral(": plug the adapter in, or choose the port it is at"));
    EXPECT_EQ(box.kind, TMsgKind::Error);
    EXPECT_EQ(box.buttons, (QList<TMsgButton>{TMsgButton::Yes, TMsgButton::No}));

    EXPECT_EQ(LogListTexts(),
              (QStringList{QStringLiteral("Port: ") + options.port + QStringLiteral(" could not be opened!"),
                           QStringLiteral("Interface is not responding")}));
    EXPECT_EQ(LogListPictures(), (QStringList{kCross, kCross}));
    expectStatusBar(w,
                    {false, false, false, QStringLiteral("COM?"), QStringLiteral("Interface: Error"), true});
    EXPECT_TRUE(SentCommands().isEmpty());
}

TEST_F(ShellTest, EachFailingOutcomeShowsItsLinesAndStatusBar) {
    struct TCase {
        const char* name;
        QString silentFrom;  // the chip answers nothing from this command on
        QStringList lines;   // the tail after "Port: COM5 ready"
        QStringList pictures;
        TStatusBar bar;
    };
    // The bars show how far a run got: the ELM LED is lit once the reset was answered, even if a
    // later chip step fails, while the interface label gets the version only after ATI was
    // answered too. In these cases the ECU LED stays dark and the link counts as failed.
    const TCase cases[] = {
        // Silent at every speed: the search says so.
        {"chip silent at reset",
         QStringLiteral("ATZ"),
         {"Chip Reset: Error",
          "The interface answers at none of the usual speeds (38400, 9600, 115200, 57600, 19200 baud)",
          "Interface is not responding"},
         {kCross, kCross, kCross},
         {true, false, false, "COM5", "Interface: Error", true}},
        {"a later chip step fails",
         QStringLiteral("ATL0"),
         {"Chip Reset: OK", "Echo off: OK", "LF off: Error", "Interface is not responding"},
         {kOk, kOk, kCross, kCross},
         {true, true, false, "COM5", "Interface: Error", true}},
        {"version fails",
         QStringLiteral("ATI"),
         {"Chip Reset: OK", "Echo off: OK", "LF off: OK", "Chip Version: Error",
          "Interface is not responding"},
         {kOk, kOk, kOk, kCross, kCross},
         {true, true, false, "COM5", "Interface: Error", true}},
        // The ECU does not answer: the chip's own reply to the fourth "0100".
        {"no ECU",
         QString(),
         {"Chip Reset: OK", "Echo off: OK", "LF off: OK", "Chip Version: ELM323 v1.1", "Interface is ready",
          "NO DATA"},
         {kOk, kOk, kOk, kOk, kOk, kCross},
         {true, true, false, "COM5", "Interface: ELM323 v1.1", true}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh script for each case, since the silence of a script is never taken back.
        TfMain& w = Open(scripted(ChipScript(c.silentFrom)));
        PressUpdate();
        // The port step succeeds in all four cases, so its line and picture are added here and the
        // table holds only what follows.
        EXPECT_EQ(LogListTexts(), QStringList{"Port: COM5 ready"} + c.lines);
        EXPECT_EQ(LogListPictures(), QStringList{kOk} + c.pictures);
        expectStatusBar(w, c.bar);
        EXPECT_TRUE(ComPort->Connected()) << "the port stays open after a run";
        EXPECT_TRUE(DialogTexts().isEmpty());
        // Ends this case's window before the next Open; w refers to a window that is gone from
        // here on.
        window_.reset();
    }
}

TEST_F(ShellTest, SilentEcuIsAskedThreeTimesAndOnceMoreForTheLine) {
    Open(scripted(ChipScript()));
    PressUpdate();
    // The four chip commands are answered, then 0100 gets NO DATA each time. Nothing follows the
    // fourth one, so no service step starts without an ECU.
    EXPECT_EQ(SentCommands(), (QStringList{"ATZ", "ATE0", "ATL0", "ATI", "0100", "0100", "0100", "0100"}));
}

TEST_F(ShellTest, DemoModeRunsTheWholeWorkflowInItsOrder) {
    TMainOptions options = scripted(ChipScript(QStringLiteral("ATZ")));
    options.demoMode = true;
    TfMain& w = Open(options);
    EXPECT_TRUE(w.StartPage->cbDemoMode->isChecked());
    PressUpdate();

    // The demo table answers every request of the run: every line a tick.
    EXPECT_EQ(LogListTexts(), fullRunLines(QStringLiteral("COM5")));
    EXPECT_EQ(LogListPictures(), QStringList(14, kOk));
    expectStatusBar(w, {true, true, true, "COM5", "Interface: ELM323 v1.1", false});
    EXPECT_EQ(w.ChipVersion(), QStringLiteral("ELM323 v1.1"));

    // The requests of every step, in the workflow's order, the freeze frame's
    // code and the values of the PIDs its bitmap names among them.
    EXPECT_EQ(
        SentCommands(),
        (QStringList{"ATZ",    "ATE0",   "ATL0",   "ATI",    "0100",   "0100",   "0120",   "0101",   "011C",
                     "020000", "020200", "020300", "020400", "020500", "020600", "020700", "020C00", "020D00",
                     "03",     "0600",   "07",     "0800",   "0900",   "0902",   "0904",   "0906"}));
    const QStringList events = LogEvents();
    EXPECT_TRUE(events.contains(QStringLiteral(" - Demo-Mode ON")));
    // Each of them had its answer in the table, none the word for a request it does not know.
    EXPECT_FALSE(events.contains(QStringLiteral(" - R: DEMO"))) << events.join('\n').toStdString();
    // Nothing the run filled says "not read" or "Error".
    EXPECT_EQ(w.FreezeFramesPage->listboxDTCFreezeFrames->count(), 1);
    EXPECT_TRUE(NotReadText(w.FreezeFramesPage->LastCode).isEmpty());
    EXPECT_EQ(w.FreezeFramesPage->gridFreezeFrames->rowCount(), 7);
    for (int r = 0; r < w.FreezeFramesPage->gridFreezeFrames->rowCount(); ++r)
        EXPECT_NE(w.FreezeFramesPage->gridFreezeFrames->item(r, 2)->text(), QStringLiteral("Error")) << r;
    EXPECT_TRUE(CodeListRemark(w.DtcPage->PendingOutcome()).isEmpty());

    // The fills reached their pages.
    TStatusOverview* overview = w.StartPage->StatusOverview;
    EXPECT_EQ(overview->edOBDType->text(), QStringLiteral("OBD II (California ARB)"));
    EXPECT_EQ(overview->edVIN->text(), QStringLiteral("1G1JC5444R7252367"));
    ASSERT_EQ(overview->cbCIN->count(), 2);
    EXPECT_EQ(overview->cbCIN->currentIndex(), 0);
    EXPECT_EQ(overview->cbCIN->currentText().trimmed(), QStringLiteral("JMB*36761500"));
    EXPECT_EQ(overview->cbCVN->currentText(), QStringLiteral("1791BC82"));
    EXPECT_EQ(overview->labMIL_Status->text(), QStringLiteral("Off"));
    EXPECT_EQ(overview->DTCCountLabel->text(), QStringLiteral("0"));
    for (QLabel* label : overview->MonitorLabels) EXPECT_NE(label->text(), QStringLiteral("N/A"));

    QTableWidget* grid = w.SensorDataPage->SensorDataGrid;
    ASSERT_GT(grid->rowCount(), 1);
    for (int r = 0; r < grid->rowCount(); ++r) {
        EXPECT_EQ(grid->item(r, 0)->text(), QStringLiteral("1"));
        EXPECT_EQ(grid->item(r, 1)->text(), QStringLiteral("1"));
    }
}

TEST_F(ShellTest, EcuThatAnswersOnlyItsCheckStillGivesTheFullList) {
    // The service steps do not end the run when later requests go unanswered;
    // the code lists say that they were not read, with a cross, never "none".
    TPortScript chip = ChipScript();
    Open(scripted([chip](const QString& command) -> QByteArray {
        if (command == QLatin1String("0100"))
            return "41 00 00 00 00 00\r\r>";
        return chip(command);
    }));
    PressUpdate();
    const QString noAnswer = QStringLiteral("not read (no answer: NO DATA)");
    // Without a bitmap from "0900" each service $09 item is asked for once.
    QStringList lines = codesNotReadLines(QStringLiteral("COM5"), noAnswer, noAnswer);
    lines[13] += QStringLiteral(": VIN, calibration IDs and CVNs ") + noAnswer;
    QStringList pictures = codesNotReadPictures(false);
    pictures[13] = kCross;
    EXPECT_EQ(LogListTexts(), lines);
    EXPECT_EQ(LogListPictures(), pictures);
    EXPECT_FALSE(LinkFailed);
}

TEST_F(ShellTest, UpdateTwiceShowsOnlyTheSecondRunAndLogsBoth) {
    TMainOptions options = scripted(ChipScript());
    options.demoMode = true;
    Open(options);
    PressUpdate();
    PressUpdate();
    // The list starts anew with each run: 14 lines, where appending would give 28. The event log
    // keeps both runs, hence the counts of 2 below.
    EXPECT_EQ(LogListTexts().size(), 14);
    EXPECT_EQ(LogEvents().count(QStringLiteral(" - New Init")), 2);
    EXPECT_EQ(SentCommands().count(QStringLiteral("ATZ")), 2);
    EXPECT_EQ(SentCommands().count(QStringLiteral("0906")), 2);
    // Each run's requests follow its " - New Init" line.
    const QStringList events = LogEvents();
    // Searches from the entry after the first " - New Init" and expects the hit right there: if
    // that line is entry 3, ATZ must be entry 4, with nothing logged in between.
    EXPECT_EQ(events.indexOf(QStringLiteral(" - S: ATZ"), events.indexOf(QStringLiteral(" - New Init")) + 1),
              events.indexOf(QStringLiteral(" - New Init")) + 1);
}

TEST_F(ShellTest, DemoModeTakesEffectOnlyWithTheNextUpdate) {
    TfMain& w = Open(scripted(ChipScript(QStringLiteral("ATZ"))));
    PressUpdate();
    expectStatusBar(w, {true, false, false, "COM5", "Interface: Error", true});

    // The click changes the flag and the event log at once, but LEDs, labels and list still
    // describe the finished run. They must not claim a link that no run has brought up.
    w.StartPage->cbDemoMode->click();
    EXPECT_TRUE(DemoMode);
    EXPECT_EQ(LogEvents().last(), QStringLiteral(" - Demo-Mode ON"));
    expectStatusBar(w, {true, false, false, "COM5", "Interface: Error", true});
    // The port line and the three lines of a chip that is silent at reset.
    EXPECT_EQ(LogListTexts().size(), 4);

    PressUpdate();
    // The scripted chip is still silent, so this full success shows that the run now takes its
    // answers from the demo data.
    expectStatusBar(w, {true, true, true, "COM5", "Interface: ELM323 v1.1", false});

    w.StartPage->cbDemoMode->click();
    EXPECT_FALSE(DemoMode);
    EXPECT_EQ(LogEvents().last(), QStringLiteral(" - Demo-Mode OFF"));
}

TEST_F(ShellTest, DemoModeFollowsEveryWayOfChangingTheBox) {
    TfMain& w = Open(scripted(ChipScript()));
    QCheckBox* box = w.StartPage->cbDemoMode;
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(box);
    ASSERT_NE(reader, nullptr);
    ASSERT_NE(reader->actionInterface(), nullptr);
    // In Qt toggle() emits toggled but not clicked, so a handler tied to clicks would miss some of
    // these ways. Each way flips the box once, giving on, off, on, off.
    const std::function<void()> ways[] = {
        // What a screen reader does: the box's toggle action, which is no click.
        [reader] { reader->actionInterface()->doAction(QAccessibleActionInterface::toggleAction()); },
        [box] { QTest::keyClick(box, Qt::Key_Space); },
        [box] { QTest::mouseClick(box, Qt::LeftButton); },
        [box] { box->toggle(); },
    };
    bool on = false;
    for (const auto& change : ways) {
        // Remembers the length of the log so that mid() below returns only what this change added.
        // Comparing with a one-element list also catches a change that is logged twice.
        const qsizetype before = LogEvents().size();
        change();
        on = !on;
        EXPECT_EQ(box->isChecked(), on);
        EXPECT_EQ(DemoMode, on);
        EXPECT_EQ(LogEvents().mid(before),
                  QStringList{on ? QStringLiteral(" - Demo-Mode ON") : QStringLiteral(" - Demo-Mode OFF")});
    }
}

TEST_F(ShellTest, PortErrorDuringARunEndsItAndLeavesTheLinkFailed) {
    // A run broken off by a port error did not bring the link up, even when the
    // run before it had: the guard must keep the pages from sending.
    struct TCase {
        const char* name;
        bool earlierRunSucceeds;
    };
    const TCase cases[] = {{"after a good run", true}, {"after a failed run", false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The old recorder goes first, so the new one is the hook left installed.
        dialogs_.reset();
        dialogs_ = std::make_unique<TDialogRecorder>();
        // Shared with the script, which is copied on its way into the port, so that the test can
        // switch the behaviour between the two runs of one window.
        auto broken = std::make_shared<bool>(false);
        TPortScript chip = ChipScript(c.earlierRunSucceeds ? QString() : QStringLiteral("ATZ"));
        // A second chip with a silence flag of its own. In the "failed run" case the first chip
        // has fallen silent for good, and the second run could not get past ATZ with it.
        TPortScript wholeChip = ChipScript();
        Open(scripted([chip, wholeChip, broken](const QString& command) -> QByteArray {
            // 0101 is the first request after the ECU check, so the error strikes when the link
            // already looks good. That is why the last line of the list is still "Connection to
            // ECU: OK".
            if (*broken && command == QLatin1String("0101"))
                throw EComPortError::write(5);
            if (command == QLatin1String("0100"))
                return "41 00 00 00 00 00\r\r>";
            return *broken ? wholeChip(command) : chip(command);
        }));
        PressUpdate();
        // Fixes the starting point: the second run begins with the flag false in one case and true
        // in the other, and must end with true in both.
        ASSERT_EQ(LinkFailed.load(), !c.earlierRunSucceeds);

        *broken = true;
        PressUpdate();
        EXPECT_EQ(DialogTexts(),
                  QStringList{StandardErrorText(QString::fromLatin1(EComPortError::write(5).what()))});
        EXPECT_EQ(LogListTexts().last(), QStringLiteral("Connection to ECU: OK"));
        EXPECT_TRUE(LinkFailed.load());
        window_.reset();
    }
}

TEST_F(ShellTest, EveryRequestOfARunGoesOutUnderTheExchangeLock) {
    // Each request must be one whole pair under the lock, or a main-thread
    // request could interleave with the polling thread's on the line. The
    // scripted port sees each command while it is written; another thread then
    // must not get the lock.
    struct TCase {
        const char* name;
        bool ecuAnswers;
    };
    const TCase cases[] = {{"ECU silent", false}, {"ECU answers its check", true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto unlocked = std::make_shared<QStringList>();
        TPortScript chip = ChipScript();
        Open(scripted([chip, unlocked, ecu = c.ecuAnswers](const QString& command) -> QByteArray {
            bool free = false;
            // The try has to come from another thread. The thread that holds a lock learns nothing
            // by trying it: a recursive mutex would let it in, and for a plain one the call is
            // undefined.
            std::thread other([&free] {
                free = ExchangeLock().try_lock();
                if (free)
                    ExchangeLock().unlock();
            });
            // Joining first makes the other thread's write to free visible before it is read, so a
            // plain bool is enough.
            other.join();
            if (free)
                *unlocked << command;
            if (ecu && command == QLatin1String("0100"))
                return "41 00 00 00 00 00\r\r>";
            return chip(command);
        }));
        PressUpdate();
        // Guards against an empty pass: the silent ECU gives exactly eight commands, the four of
        // the chip and 0100 four times. With fewer, an empty list of unlocked commands would prove
        // little.
        ASSERT_GE(SentCommands().size(), 8);
        EXPECT_TRUE(unlocked->isEmpty()) << unlocked->join(QLatin1Char(' ')).toStdString();
        window_.reset();
    }
}

TEST_F(ShellTest, HourglassShowsOnlyWhileTheStartTimerRuns) {
    struct TCase {
        const char* name;
        bool byTimer;
        bool portError;  // the run ends with an error at the first request
        bool hourglass;
    };
    const TCase cases[] = {
        {"start timer", true, false, true},
        {"start timer, run broken off", true, true, true},
        {"Update", false, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_.reset();
        dialogs_ = std::make_unique<TDialogRecorder>();
        // Set by the script and read after the run; the cursor has to be sampled in the middle of
        // the run, because it is gone again at the end.
        auto shape = std::make_shared<int>(-1);  // -1: no override cursor
        TPortScript chip = ChipScript();
        TMainOptions options =
            scripted([chip, shape, error = c.portError](const QString& command) -> QByteArray {
                // ATZ is the first request. The shape is stored before the error is thrown, so the
                // broken-off run is measured as well.
                if (command == QLatin1String("ATZ")) {
                    const QCursor* cursor = QApplication::overrideCursor();
                    *shape = cursor != nullptr ? cursor->shape() : -1;
                    if (error)
                        throw EComPortError::write(31);
                }
                return chip(command);
            });
        if (c.byTimer)
            options.startDelayMs = 0;
        TfMain& w = Open(options);
        if (c.byTimer) {
            // A Qt timer fires from the event loop, which wait() keeps running for up to five
            // seconds. The signal is expected after a broken-off run too.
            QSignalSpy finished(&w, &TfMain::InitInterfaceFinished);
            ASSERT_TRUE(finished.wait(5000));
        } else {
            PressUpdate();
        }
        EXPECT_EQ(*shape, c.hourglass ? static_cast<int>(Qt::WaitCursor) : -1);
        // The hourglass must be taken back on the error path as well, or it would stay over the
        // whole application.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(dialogs_->Dialogs().size(), c.portError ? 1 : 0);
        window_.reset();
    }
}

TEST_F(ShellTest, GuardAfterAFailedRunShowsTheCommunicationMessage) {
    Open(scripted(ChipScript(QStringLiteral("ATZ"))));
    PressUpdate();
    // The guard depends on this flag, so the test stops here if the run did not fail. The failed
    // run itself opens no dialog; the single one counted below comes from LinkLost().
    ASSERT_TRUE(LinkFailed);
    EXPECT_TRUE(LinkLost());
    ASSERT_EQ(dialogs_->Dialogs().size(), 1);
    EXPECT_EQ(dialogs_->Dialogs()[0].kind, TMsgKind::Error);
    EXPECT_EQ(dialogs_->Dialogs()[0].text, Windows1252::safe(strLinkLostMessage));
}

TEST_F(ShellTest, EachStepShowsInTheLogListWhileTheNextOneRuns) {
    // What the list shows at the moment "ATL0" goes out: the lines of the port,
    // reset and echo steps, already laid out.
    auto shown = std::make_shared<QImage>();
    // The script is built before the window exists, so it gets a shared slot that is filled after
    // Open. Until then the slot is null and the script takes no picture.
    auto window = std::make_shared<TfMain*>(nullptr);
    TPortScript chip = ChipScript();
    Open(scripted([chip, shown, window](const QString& command) {
        if (command == QLatin1String("ATL0") && *window != nullptr)
            *shown = (*window)->StartPage->LogListBox->viewport()->grab().toImage();
        return chip(command);
    }));
    *window = window_.get();
    PressUpdate();
    ASSERT_FALSE(shown->isNull());
    const QColor grey(240, 240, 240);
    // Looks for a pixel that is not background in the 19-pixel band of a row; row 3 covers y 57 to
    // 75. The picture must be at least 120 by 76 pixels, since a point outside yields an invalid
    // colour, which would count as drawn.
    auto rowDrawn = [&](int row) {
        for (int x = 0; x < 120; ++x)
            for (int y = row * 19; y < row * 19 + 19; ++y)
                if (shown->pixelColor(x, y) != grey)
                    return true;
        return false;
    };
    EXPECT_TRUE(rowDrawn(0));
    EXPECT_TRUE(rowDrawn(2));
    // Row 3 belongs to the LF step, whose command is only just going out.
    EXPECT_FALSE(rowDrawn(3));
}

// The box a run shows (here: the port that cannot be opened) takes the user's
// click and key as the display delivers them, through the box's window, while
// the run keeps every other input from the main window.
TEST_F(ShellTest, TheBoxOfARunTakesTheClickAndTheKeyThatAnswerIt) {
    // How long a box may stay after its answer before it counts as dropped.
    constexpr qint64 kAnswerDroppedAfterMs = 10000;
    TMainOptions options;
    options.port = Folder() + QStringLiteral("/ttyNone");
    TfMain& w = Open(options);
    const TDialogTestHook recorder = SetDialogTestHook({});
    for (const bool click : {true, false}) {
        SCOPED_TRACE(click ? "the Yes button clicked" : "Return pressed");
        bool answered = false;
        bool forced = false;
        QTimer poll;
        poll.setInterval(1);
        QElapsedTimer waiting;
        waiting.start();
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible() || box->windowHandle() == nullptr)
                return;
            if (!answered) {
                answered = true;
                QWindow* window = box->windowHandle();
                if (click) {
                    ASSERT_FALSE(box->buttons().isEmpty());
                    QAbstractButton* yes = box->buttons().first();
                    QTest::mouseClick(window, Qt::LeftButton, {}, yes->mapTo(box, yes->rect().center()));
                } else {
                    QTest::keyClick(window, Qt::Key_Return);
                }
                waiting.restart();
            } else if (waiting.elapsed() > kAnswerDroppedAfterMs) {
                // The answer was dropped: closed by hand so that the test ends.
                forced = true;
                box->done(QMessageBox::No);
            }
        });
        poll.start();
        PressUpdate();
        poll.stop();
        EXPECT_TRUE(answered) << "no box came";
        EXPECT_FALSE(forced) << "the box did not take its answer";
    }
    SetDialogTestHook(recorder);
    EXPECT_FALSE(w.isHidden());
}
