// The "Terminal" page in the main window: reached by its navigation button,
// saving into the window's folder, talking to the simulated ELM323 over a
// pseudo-terminal and the real serial port after an initialisation, and
// sending while live polling finishes its last cycle.
#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTest>

#include "ShellFixture.h"
#include "SimulatorWindow.h"
#include "j1979/SensorThread.h"
#include "link/OBD_ComPort.h"
#include "pages/LcdReadout.h"
#include "pages/SensorDataPage.h"
#include "tools/TerminalHistory.h"
#include "tools/TerminalPage.h"
#include "widgets/SaveDialog.h"

namespace {

// Polls the condition on the main thread and handles events in slices of up to 5 ms, so that
// queued updates can reach the widgets meanwhile. The condition is tested before the deadline, so
// one that has just come true still counts when the time is up. Returns false after the given
// time, 20 seconds by default.
template <class F>
bool waitUntil(F done, int ms = 20000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void typeInto(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

TEST_F(ShellTest, TheTerminalPageSavesIntoTheWindowsFolder) {
    TfMain& w = Open();
    w.findChild<QAbstractButton*>(QStringLiteral("btnTerminal"))->click();
    ASSERT_EQ(w.Notebook->currentWidget(), w.TerminalPage);
    // Must exist before the click, or the page would open Qt's own dialog and wait for it.
    TSaveDialogRecorder saves;
    w.TerminalPage->dxButton4->click();
    ASSERT_EQ(saves.Dialogs().size(), 1);
    EXPECT_EQ(saves.Dialogs().first().InitialDir, Folder());
    // The page runs on the real clock here, so only the fixed start of the name can be compared.
    EXPECT_TRUE(saves.Dialogs().first().FileName.startsWith(QStringLiteral("TL")));
}

TEST_F(ShellTest, TheTerminalTalksToTheSimulatedChipAfterTheInitialisation) {
    elmsim::Simulator sim(FastSimulator());
    TMainOptions options;
    ASSERT_NO_FATAL_FAILURE(StartSimulatorFor(sim, options));
    TfMain& w = Open(options);
    PressUpdate();
    ASSERT_FALSE(LinkFailed) << DialogTexts().join(QLatin1Char('\n')).toStdString();
    w.findChild<QAbstractButton*>(QStringLiteral("btnTerminal"))->click();
    TTerminalPage& t = *w.TerminalPage;

    struct TCommand {
        QString typed;
        QString replyStart;
    };
    const TCommand commands[] = {
        {QStringLiteral("ATI"), QStringLiteral("ELM323")},
        {QStringLiteral("at i"), QStringLiteral("ELM323")},
        {QStringLiteral("HELLO"), QStringLiteral("?")},
        {QStringLiteral("0100"), QStringLiteral("4100")},
    };
    for (const TCommand& c : commands) {
        typeInto(t.FlatEdit1, c.typed);
        t.dxButton2->click();
        EXPECT_TRUE(t.FlatEdit2->text().startsWith(c.replyStart))
            << c.typed.toStdString() << ": " << t.FlatEdit2->text().toStdString();
    }
    EXPECT_TRUE(t.FlatMemo1->toPlainText().isEmpty());

    t.FlatComboBox2->setCurrentIndex(0x0C);
    t.dxButton3->click();
    EXPECT_TRUE(t.FlatEdit3->text().startsWith(QStringLiteral("410C"))) << t.FlatEdit3->text().toStdString();
    const QStringList lines = HistoryLines(t.FlatMemo1->toPlainText());
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Mode: 01 PID: 0C"));
    EXPECT_EQ(lines[1], t.FlatEdit3->text());
    EXPECT_EQ(SentCommands().mid(SentCommands().size() - 5),
              (QStringList{QStringLiteral("ATI"), QStringLiteral("at i"), QStringLiteral("HELLO"),
                           QStringLiteral("0100"), QStringLiteral("010C")}));
    EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join(QLatin1Char('\n')).toStdString();

    // Enter in the command field sends it, as "Send" does.
    typeInto(t.FlatEdit1, QStringLiteral("ATRV"));
    t.FlatEdit2->clear();
    QTest::keyClick(t.FlatEdit1, Qt::Key_Return);
    EXPECT_EQ(SentCommands().last(), QStringLiteral("ATRV"));
    EXPECT_FALSE(t.FlatEdit2->text().isEmpty());

    // The picture of the page for the documentation.
    if (const QByteArray shot = qgetenv("TORQLYN_TERMINAL_SCREENSHOT"); !shot.isEmpty()) {
        t.FlatComboBox2->setCurrentIndex(0x05);
        t.dxButton3->click();
        typeInto(t.FlatEdit1, QStringLiteral("ATI"));
        t.dxButton2->click();
        typeInto(t.Edit1, QStringLiteral("10100101"));
        typeInto(t.FlatEdit7, QStringLiteral("6904"));
        typeInto(t.Edit3, QStringLiteral("1af8"));
        QCoreApplication::processEvents();
        EXPECT_TRUE(w.grab().save(QString::fromLocal8Bit(shot)));
    }
}

// The page change only asks live polling to stop; the cycle in progress goes
// on. A request sent from the terminal right away waits for the polling
// thread's request on the line and gets its own reply.
TEST_F(ShellTest, ARequestRightAfterLeavingLivePollingWaitsForItsLastRequest) {
    elmsim::Simulator sim(FastSimulator());
    TMainOptions options;
    ASSERT_NO_FATAL_FAILURE(StartSimulatorFor(sim, options));
    TfMain& w = Open(options);
    PressUpdate();
    ASSERT_FALSE(LinkFailed) << DialogTexts().join(QLatin1Char('\n')).toStdString();

    w.findChild<QAbstractButton*>(QStringLiteral("btnSensorData"))->click();
    TSensorDataPage& sensors = *w.SensorDataPage;
    sensors.btnSensorsRead->click();
    // A count of two or more shows that polling is really under way before the page is left.
    ASSERT_TRUE(waitUntil([&] { return sensors.labCounter->Text().toInt() >= 2; }));
    w.findChild<QAbstractButton*>(QStringLiteral("btnTerminal"))->click();
    // If the thread had already ended, the request below would have nothing to wait for and the
    // test would prove nothing.
    ASSERT_TRUE(sensors.SensorThread->Running());  // still in its last cycle
    TTerminalPage& t = *w.TerminalPage;
    t.FlatComboBox2->setCurrentIndex(0x0C);
    t.dxButton3->click();
    EXPECT_TRUE(t.FlatEdit3->text().startsWith(QStringLiteral("410C"))) << t.FlatEdit3->text().toStdString();
    // The log is read only after the polling thread has ended, so its last request has its reply
    // there too.
    ASSERT_TRUE(waitUntil([&] { return !sensors.SensorThread->Running(); }));

    // On the line and in the log every request is followed by its own reply.
    QStringList pairs;
    for (const QString& e : LogEvents())
        if (e.startsWith(QStringLiteral(" - S: ")) || e.startsWith(QStringLiteral(" - R: ")))
            pairs << e;
    // Entries are taken two at a time as request and reply; a single one left at the end is not
    // looked at.
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
        ASSERT_TRUE(pairs[i].startsWith(QStringLiteral(" - S: "))) << pairs[i].toStdString();
        ASSERT_TRUE(pairs[i + 1].startsWith(QStringLiteral(" - R: "))) << pairs[i + 1].toStdString();
        // The prefix " - S: " is six characters long, and so is " - R: ", which leaves the bare
        // text.
        const QString sent = pairs[i].mid(6);
        // A mode 01 reply repeats the PID behind 41, so "010C" must be followed by a reply that
        // starts with "410C". For other commands only the order of request and reply is checked.
        if (sent.startsWith(QStringLiteral("01")) && sent.size() == 4) {
            EXPECT_TRUE(pairs[i + 1].mid(6).startsWith(QStringLiteral("41") + sent.mid(2)))
                << sent.toStdString() << " got " << pairs[i + 1].toStdString();
        }
    }
    // Without this the loop could pass on a log that lacks the terminal's own request.
    EXPECT_TRUE(pairs.contains(QStringLiteral(" - S: 010C")));
    EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join(QLatin1Char('\n')).toStdString();
}

// A late answer on the simulated chip: the answer to "0101" comes after the
// request panel gave up on it and after the drain before the next request.
// Each request that follows shows its own answer, in the result field and the
// history, the user command's too, and the late one is logged as thrown away.
TEST_F(ShellTest, AfterALateAnswerEachTerminalRequestShowsItsOwn) {
    elmsim::Simulator sim(FastSimulator());
    TMainOptions options;
    ASSERT_NO_FATAL_FAILURE(StartSimulatorFor(sim, options));
    TfMain& w = Open(options);
    PressUpdate();
    ASSERT_FALSE(LinkFailed) << DialogTexts().join(QLatin1Char('\n')).toStdString();
    // A wait of 1 s, and the drain before the next request as long: the answer
    // 2.5 s late comes in the middle of the next request's wait.
    ExchangeTiming.waitMs = 1000;
    sim.injectFault({.kind = elmsim::FaultKind::Late, .command = "0101", .count = 1, .delayMs = 2500});
    w.findChild<QAbstractButton*>(QStringLiteral("btnTerminal"))->click();
    TTerminalPage& t = *w.TerminalPage;

    struct TRequest {
        int pid;
        QString result;  // a pattern
    };
    const TRequest requests[] = {{0x01, QStringLiteral("^Error$")},
                                 {0x1C, QStringLiteral("^411C06$")},
                                 {0x0D, QStringLiteral("^410D[0-9A-F]{2}$")}};
    QStringList expected;
    for (const TRequest& r : requests) {
        t.FlatComboBox2->setCurrentIndex(r.pid);
        t.dxButton3->click();
        EXPECT_TRUE(t.FlatEdit3->text().contains(QRegularExpression(r.result)))
            << r.pid << ": " << t.FlatEdit3->text().toStdString();
        expected << QStringLiteral("Mode: 01 PID: ") + t.FlatComboBox2->currentText() << t.FlatEdit3->text()
                 << QString();
    }
    EXPECT_EQ(HistoryLines(t.FlatMemo1->toPlainText()), expected);
    typeInto(t.FlatEdit1, QStringLiteral("03"));
    t.dxButton2->click();
    EXPECT_TRUE(t.FlatEdit2->text().startsWith(QStringLiteral("43"))) << t.FlatEdit2->text().toStdString();
    const QStringList discarded = LogEvents().filter(QStringLiteral(" - Discarded: "));
    ASSERT_EQ(discarded.size(), 1) << LogEvents().join('\n').toStdString();
    EXPECT_TRUE(discarded[0].startsWith(QStringLiteral(" - Discarded: 41 01 ")))
        << discarded[0].toStdString();
    EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join(QLatin1Char('\n')).toStdString();
}

}  // namespace
