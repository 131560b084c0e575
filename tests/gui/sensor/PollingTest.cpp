// Live polling from the sensor data page: the counter, the buttons through
// Read, Stop and the end of the thread, what each tab requests, and how a page
// switch, a failed read and the window's close end polling.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <ctime>
#include <functional>
#include <optional>

#include "SensorPageFixture.h"
#include "j1979/DashBoard.h"
#include "j1979/SensorPolling.h"
#include "j1979/SensorThread.h"
#include "link/LinkTexts.h"
#include "link/OBD_ComPort.h"
#include "pages/DashBoardView.h"
#include "pages/DtcPage.h"
#include "pages/LcdReadout.h"
#include "pages/RealTimeView.h"
#include "pages/SensorDataPage.h"
#include "shell/Main.h"
#include "shell/StartPage.h"
#include "support/AnsweringPort.h"
#include "widgets/Gauge.h"
#include "widgets/StripChart.h"

namespace {

QString GridValue(const TSensorDataPage& page, const QString& pid) {
    for (int r = 0; r < page.SensorDataGrid->rowCount(); ++r)
        if (page.SensorDataGrid->item(r, 2) && page.SensorDataGrid->item(r, 2)->text() == pid)
            return page.SensorDataGrid->item(r, 4)->text();
    return QStringLiteral("(no row)");
}

int GridRow(const TSensorDataPage& page, const QString& pid) {
    for (int r = 0; r < page.SensorDataGrid->rowCount(); ++r)
        if (page.SensorDataGrid->item(r, 2) && page.SensorDataGrid->item(r, 2)->text() == pid)
            return r;
    return -1;
}

void ClickECell(TSensorDataPage& page, int row) {
    const QRect cell = page.SensorDataGrid->visualRect(page.SensorDataGrid->model()->index(row, 0));
    QTest::mouseClick(page.SensorDataGrid->viewport(), Qt::LeftButton, {}, cell.center());
}

bool ButtonsStopped(const TSensorDataPage& page) {
    return page.btnSensorsRead->isEnabled() && !page.btnSensorsStop->isEnabled();
}

bool ButtonsRunning(const TSensorDataPage& page) {
    return !page.btnSensorsRead->isEnabled() && page.btnSensorsStop->isEnabled();
}

const QStringList kTableCycle = {"0104", "0105", "010C", "010D", "010F"};

// The CPU time the whole process has used, in milliseconds.
double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1.0e6;
}

// Runs the event loop until done holds and at least minMs have passed (or
// maxMs), checking now and then: the waiting itself costs next to no CPU time.
template <class F>
bool WaitIdly(F done, int minMs, int maxMs) {
    QEventLoop loop;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer check;
    check.setInterval(20);
    QObject::connect(&check, &QTimer::timeout, [&] {
        if ((done() && elapsed.elapsed() >= minMs) || elapsed.elapsed() >= maxMs)
            loop.quit();
    });
    check.start();
    loop.exec();
    return done();
}

}  // namespace

TEST_F(SensorPageTest, ReadPollsTheEnabledRowsAndCountsEachShownCycle) {
    TSensorDataPage& page = OpenPage();
    EXPECT_TRUE(ButtonsStopped(page));
    EXPECT_EQ(page.labCounter->Text(), QStringLiteral("0"));
    const qsizetype before = car_.RequestCount();
    StartPolling();
    EXPECT_TRUE(ButtonsRunning(page));
    ASSERT_TRUE(WaitCycles(2));
    page.btnSensorsStop->click();
    ASSERT_TRUE(WaitStopped());
    EXPECT_TRUE(ButtonsStopped(page));

    // The ECU check, then the supported rows in PID order, cycle after cycle.
    const QStringList sent = car_.Requests().mid(before);
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.first(), QStringLiteral("0100"));
    const QStringList pids = car_.PidRequests(before);
    ASSERT_GE(pids.size(), 3 * kTableCycle.size());
    for (qsizetype i = 0; i < pids.size(); ++i) ASSERT_EQ(pids[i], kTableCycle[i % kTableCycle.size()]) << i;
    // Each cycle but the one the stop ended was shown and counted.
    const qsizetype cycles = pids.size() / kTableCycle.size();
    EXPECT_EQ(pids.size() % kTableCycle.size(), 0);
    EXPECT_GE(Counter(), cycles - 1);
    EXPECT_LE(Counter(), cycles);
    EXPECT_TRUE(LogEvents().contains(QStringLiteral(" - Sensordata read")));

    EXPECT_EQ(GridValue(page, "0C"), QStringLiteral("  750"));
    EXPECT_EQ(GridValue(page, "0D"), QStringLiteral("50"));
    EXPECT_EQ(GridValue(page, "05"), QStringLiteral("50"));
    EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join('\n').toStdString();

    // The counter goes on from where it stood with the next Read.
    const int shown = Counter();
    StartPolling();
    EXPECT_GT(Counter(), shown);
    page.btnSensorsStop->click();
    ASSERT_TRUE(WaitStopped());
}

TEST_F(SensorPageTest, ReadIsRefusedByTheGuardAndByASilentEcu) {
    // Never initialised: the guard speaks and nothing is sent.
    TfMain& w = Open();
    page_ = w.SensorDataPage;
    const qsizetype before = car_.RequestCount();
    page_->btnSensorsRead->click();
    EXPECT_EQ(DialogTexts(), QStringList{strLinkLostMessage});
    EXPECT_EQ(car_.RequestCount(), before);
    EXPECT_TRUE(ButtonsStopped(*page_));
    EXPECT_FALSE(page_->SensorThread->Running());
    EXPECT_EQ(LogEvents().last(), QStringLiteral(" - Sensordata read"));
    window_.reset();
    // The old recorder goes first, so that it does not put back "no hook" after the new one.
    dialogs_.reset();
    dialogs_ = std::make_unique<TDialogRecorder>();

    // Initialised, but the ECU has gone quiet since.
    TSensorDataPage& page = OpenPage();
    car_.SetAnswer("00", QByteArray());
    const qsizetype from = car_.RequestCount();
    page.btnSensorsRead->click();
    ASSERT_EQ(dialogs_->Dialogs().size(), 1);
    EXPECT_EQ(dialogs_->Dialogs()[0].text, QStringLiteral("Lost communication!!!"));
    EXPECT_EQ(dialogs_->Dialogs()[0].kind, TMsgKind::Error);
    EXPECT_EQ(car_.Requests().mid(from), QStringList(3, QStringLiteral("0100")));
    EXPECT_FALSE(page.SensorThread->Running());
    EXPECT_TRUE(ButtonsStopped(page));
}

TEST_F(SensorPageTest, ResetZeroesTheCounterWhilePollingGoesOn) {
    TSensorDataPage& page = OpenPage();
    StartPolling();
    ASSERT_TRUE(WaitCycles(3));
    car_.HoldNext("010D");
    ASSERT_TRUE(WaitUntil([&] { return car_.Holding(); }));
    page.dxButton1->click();
    EXPECT_EQ(page.labCounter->Text(), QStringLiteral("0"));
    EXPECT_TRUE(page.SensorThread->Running());
    // The hand-over needs this thread, so no cycle passes before the next hold.
    car_.Release();
    car_.HoldNext("010D");
    ASSERT_TRUE(WaitUntil([&] { return car_.Holding(); }));
    EXPECT_EQ(page.labCounter->Text(), QStringLiteral("1"));
    car_.Release();
    page.btnSensorsStop->click();
    ASSERT_TRUE(WaitStopped());
}

TEST_F(SensorPageTest, StopMidCycleFinishesTheCycleButShowsNothingOfIt) {
    TSensorDataPage& page = OpenPage();
    StartPolling();
    car_.HoldNext("010D");
    ASSERT_TRUE(WaitUntil([&] { return car_.Holding(); }));
    // Changed only while the cycle is held before "0F", so that no cycle
    // shown so far can have read the new value.
    car_.SetAnswer("0F", "41 0F 46");  // 30 degrees from now on
    page.btnSensorsStop->click();
    // Stopping: the thread still runs its cycle.
    EXPECT_TRUE(ButtonsRunning(page));
    const int counter = Counter();
    const qsizetype held = car_.RequestCount();
    car_.Release();
    ASSERT_TRUE(WaitStopped());
    EXPECT_TRUE(ButtonsStopped(page));
    // The rest of the cycle was asked for and stored, but not shown.
    EXPECT_EQ(car_.Requests().mid(held), QStringList{"010F"});
    EXPECT_EQ(Counter(), counter);
    EXPECT_EQ(RowValue((*SensorTable)[0x0F - 1]), QStringLiteral("30"));
    EXPECT_EQ(GridValue(page, "0F"), QStringLiteral("20"));
}

TEST_F(SensorPageTest, DisabledRowReadsNotAvailableAndIsNoLongerRequested) {
    TSensorDataPage& page = OpenPage();
    StartPolling();
    const int row = GridRow(page, "0D");
    ASSERT_GE(row, 0);
    ClickECell(page, row);
    EXPECT_EQ(page.SensorDataGrid->item(row, 0)->text(), QStringLiteral("0"));
    // A cycle that began after the click, then one more to look at.
    ASSERT_TRUE(WaitCycles(2));
    const qsizetype from = car_.RequestCount();
    ASSERT_TRUE(WaitCycles(2));
    const QStringList pids = car_.PidRequests(from);
    EXPECT_FALSE(pids.isEmpty());
    EXPECT_FALSE(pids.contains(QStringLiteral("010D"))) << pids.join(' ').toStdString();
    EXPECT_EQ(GridValue(page, "0D"), QStringLiteral("N/A"));
    EXPECT_EQ(RowValue((*SensorTable)[0x0D - 1]), QStringLiteral("N/A"));
    page.btnSensorsStop->click();
    ASSERT_TRUE(WaitStopped());
}

// The "Real Time Data" view offers the supported sensors, asks for its two
// only, shows them with their units and draws them; another choice is asked
// for from the next cycle on, and one sensor chosen twice is asked once.
TEST_F(SensorPageTest, RealTimeDataViewPollsOnlyItsTwoSensors) {
    TSensorDataPage& page = OpenPage();
    TRealTimeView& view = *page.RealTimeView;
    // The car's five sensors by their names, in PID order.
    QStringList names;
    for (int pid : {0x04, 0x05, 0x0C, 0x0D, 0x0F})
        names << (*SensorTable)[static_cast<std::size_t>(pid - 1)].Name;
    for (const QComboBox* list : {view.cbSD1, view.cbSD2}) {
        QStringList offered;
        for (int i = 0; i < list->count(); ++i) offered << list->itemText(i);
        EXPECT_EQ(offered, names);
    }
    EXPECT_EQ(view.ChosenPids(), (QStringList{"0C", "0D"}));
    page.tcSensordata->setCurrentIndex(1);
    EXPECT_EQ(page.nbSensordata->currentWidget(), &view);
    StartPolling();
    ASSERT_TRUE(WaitCycles(1));
    qsizetype from = car_.RequestCount();
    ASSERT_TRUE(WaitCycles(3));
    QStringList pids = car_.PidRequests(from);
    ASSERT_GE(pids.size(), 4);
    const qsizetype start = pids.indexOf(QStringLiteral("010C"));
    for (qsizetype i = start; i < pids.size(); ++i)
        EXPECT_EQ(pids[i], (QStringList{"010C", "010D"})[(i - start) % 2]) << i;
    EXPECT_EQ(view.FlatPanel23->text(), QStringLiteral("750"));
    EXPECT_EQ(view.labSD1Unit->text(), QStringLiteral("U/min"));
    EXPECT_EQ(view.FlatPanel29->text(), QStringLiteral("50"));
    EXPECT_EQ(view.labSD2Unit->text(), QStringLiteral("km/h"));
    EXPECT_GE(view.chtRealTime->SampleCount(0), 3);
    EXPECT_EQ(view.chtRealTime->LastValue(0), 750.0);
    EXPECT_EQ(view.chtRealTime->LastValue(1), 50.0);
    EXPECT_EQ(view.chtRealTime->SeriesUnit(1), QStringLiteral("km/h"));

    // The second list now shows the coolant: it alone replaces vehicle speed.
    view.cbSD2->setCurrentIndex(view.cbSD2->findData(QStringLiteral("05")));
    EXPECT_EQ(view.FlatPanel29->text(), QString());
    EXPECT_EQ(view.chtRealTime->SampleCount(1), 0);
    ASSERT_TRUE(WaitCycles(2));
    from = car_.RequestCount();
    ASSERT_TRUE(WaitCycles(2));
    pids = car_.PidRequests(from);
    EXPECT_FALSE(pids.contains(QStringLiteral("010D"))) << pids.join(' ').toStdString();
    EXPECT_TRUE(pids.contains(QStringLiteral("0105")));
    EXPECT_EQ(view.FlatPanel29->text(), QStringLiteral("50"));
    EXPECT_EQ(view.labSD2Unit->text(), QString::fromUtf8("\u00B0C"));

    // Both lists on engine speed: one request a cycle.
    view.cbSD2->setCurrentIndex(view.cbSD2->findData(QStringLiteral("0C")));
    ASSERT_TRUE(WaitCycles(2));
    from = car_.RequestCount();
    ASSERT_TRUE(WaitCycles(3));
    pids = car_.PidRequests(from);
    EXPECT_FALSE(pids.isEmpty());
    EXPECT_EQ(pids, QStringList(pids.size(), QStringLiteral("010C")));
    EXPECT_GE(Counter(), pids.size());
    page.btnSensorsStop->click();
    ASSERT_TRUE(WaitStopped());
}

TEST_F(SensorPageTest, DashboardTabRequestsOnlyTheSwitchedOnPidsInItsOrder) {
    TSensorDataPage& page = OpenPage();
    TDashBoardView& dash = *page.DashBoardView;
    EXPECT_EQ(dash.labDB_LCD_RPM->Text(), QStringLiteral("OFF"));
    EXPECT_EQ(dash.labDB_LCD_KMH->Text(), QStringLiteral("OFF"));
    StartPolling();
    page.tcSensordata->setCurrentIndex(2);
    EXPECT_EQ(page.nbSensordata->currentWidget(), &dash);
    ASSERT_TRUE(WaitCycles(2));
    qsizetype from = car_.RequestCount();
    ASSERT_TRUE(WaitCycles(2));
    QStringList pids = car_.PidRequests(from);
    const QStringList order = {"010C", "010D", "0105", "0104"};
    ASSERT_GE(pids.size(), order.size());
    // From is taken at an arbitrary point of a cycle: find where one begins.
    const qsizetype start = pids.indexOf(QStringLiteral("010C"));
    ASSERT_GE(start, 0);
    for (qsizetype i = start; i < pids.size(); ++i)
        EXPECT_EQ(pids[i], order[(i - start) % order.size()]) << i;

    EXPECT_EQ(dash.labDB_LCD_RPM->Text(), QStringLiteral("  750"));
    EXPECT_EQ(dash.labDB_LCD_KMH->Text(), QStringLiteral("50"));
    EXPECT_DOUBLE_EQ(dash.labBD_ANALOG_RPM->Position(), 0.75);
    EXPECT_DOUBLE_EQ(dash.labBD_ANALOG_KMH->Position(), 50);
    EXPECT_DOUBLE_EQ(dash.labBD_ANALOG_WATER->Position(), 50);
    EXPECT_DOUBLE_EQ(dash.labBD_ANALOG_LOAD->Position(), 50.2);

    // Coolant switched off: its needle at 0, and it is no longer asked for.
    dash.cbBD_ANALOG_WATER->click();
    EXPECT_FALSE(DashBoard->Values().WaterOn);
    EXPECT_DOUBLE_EQ(dash.labBD_ANALOG_WATER->Position(), 0);
    ASSERT_TRUE(WaitCycles(2));
    from = car_.RequestCount();
    ASSERT_TRUE(WaitCycles(2));
    pids = car_.PidRequests(from);
    EXPECT_FALSE(pids.contains(QStringLiteral("0105")));
    EXPECT_TRUE(pids.contains(QStringLiteral("010C")));
    EXPECT_DOUBLE_EQ(dash.labBD_ANALOG_WATER->Position(), 0);

    // All four off: nothing is asked, the counter still rises.
    for (QCheckBox* box : {dash.cbBD_ANALOG_KMH, dash.cbBD_ANALOG_RPM, dash.cbBD_ANALOG_LOAD}) box->click();
    EXPECT_EQ(dash.labDB_LCD_RPM->Text(), QStringLiteral("OFF"));
    EXPECT_EQ(dash.labDB_LCD_KMH->Text(), QStringLiteral("OFF"));
    ASSERT_TRUE(WaitCycles(2));
    from = car_.RequestCount();
    ASSERT_TRUE(WaitCycles(3));
    EXPECT_EQ(car_.RequestCount(), from);
    page.btnSensorsStop->click();
    ASSERT_TRUE(WaitStopped());
}

// With nothing to ask, the loop waits between its empty cycles: no request,
// and the process uses next to no CPU time over the measured stretch, while
// the counter still rises. Ticking a box again has it ask at once.
TEST_F(SensorPageTest, NothingToRequestLeavesThePollingLoopIdle) {
    TSensorDataPage& page = OpenPage();
    TDashBoardView& dash = *page.DashBoardView;
    page.tcSensordata->setCurrentIndex(2);
    for (QCheckBox* box :
         {dash.cbBD_ANALOG_KMH, dash.cbBD_ANALOG_RPM, dash.cbBD_ANALOG_WATER, dash.cbBD_ANALOG_LOAD})
        box->click();
    StartPolling();
    ASSERT_TRUE(WaitCycles(1));

    const qsizetype requests = car_.RequestCount();
    const int counter = Counter();
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = ProcessCpuMs();
    ASSERT_TRUE(WaitIdly([&] { return Counter() >= counter + 3; }, 750, 30000));
    const double cpu = ProcessCpuMs() - cpuBefore;
    const auto elapsed = static_cast<double>(wall.elapsed());
    EXPECT_EQ(car_.RequestCount(), requests);
    // A loop that spins keeps a core busy for the whole stretch.
    EXPECT_LT(cpu, 0.2 * elapsed) << cpu << " ms of CPU time in " << elapsed << " ms";

    dash.cbBD_ANALOG_RPM->click();
    ASSERT_TRUE(WaitUntil([&] { return car_.PidRequests(requests).contains(QStringLiteral("010C")); }));
    page.btnSensorsStop->click();
    ASSERT_TRUE(WaitStopped());
}

// A quantity whose read says "N/A" is switched off by the polling thread; its
// box follows at the next hand-over.
TEST_F(SensorPageTest, DashboardQuantityReadAsNotAvailableIsSwitchedOff) {
    TSensorDataPage& page = OpenPage();
    page.tcSensordata->setCurrentIndex(2);
    // Reads of "N/A" come only for PID 0 through the service layer, so the
    // record is switched off as the thread would.
    StartPolling();
    DashBoard->Change([](TDashBoardValues& v) { v.KmhOn = false; });
    ASSERT_TRUE(WaitCycles(2));
    EXPECT_FALSE(page.DashBoardView->cbBD_ANALOG_KMH->isChecked());
    EXPECT_EQ(page.DashBoardView->labDB_LCD_KMH->Text(), QStringLiteral("OFF"));
    EXPECT_DOUBLE_EQ(page.DashBoardView->labBD_ANALOG_KMH->Position(), 0);
    page.btnSensorsStop->click();
    ASSERT_TRUE(WaitStopped());
}

// A failure ends polling without a message box; the line over the strip says
// why and since when the values are old, the grid's rows the ended cycle could
// not read say "Error", and the next Read takes the line away.
TEST_F(SensorPageTest, FailuresEndPollingWithALineSayingWhy) {
    struct Case {
        const char* what;
        int tab;
        const char* pid;
        QByteArray answer;
        const char* reason;
    };
    const Case cases[] = {
        // The dashboard update cannot convert "Error" for the coolant.
        {"unanswered dashboard PID", 2, "05", QByteArray(), "coolant temperature (PID 05) was not answered"},
        // A reply too short for its two bytes raises the conversion error in the cycle.
        {"truncated table reply", 0, "0C", "41 0C 0B", "a reply could not be read"},
        {"truncated dashboard reply", 2, "0D", "41 0D", "a reply could not be read"},
    };
    TSensorDataPage& page = OpenPage();
    EXPECT_TRUE(page.PanelPollingStopped->isHidden());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        page.tcSensordata->setCurrentIndex(c.tab);
        StartPolling();
        EXPECT_TRUE(page.PanelPollingStopped->isHidden());
        const int counter = Counter();
        car_.SetAnswer(QLatin1String(c.pid), c.answer);
        ASSERT_TRUE(WaitStopped());
        EXPECT_TRUE(ButtonsStopped(page));
        EXPECT_LE(Counter(), counter + 1);
        const int ended = Counter();
        EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join('\n').toStdString();
        EXPECT_FALSE(page.PanelPollingStopped->isHidden());
        const QString line = page.labPollingStopped->text();
        EXPECT_TRUE(line.startsWith(QStringLiteral("Polling stopped at "))) << line.toStdString();
        EXPECT_TRUE(line.contains(QLatin1String(c.reason))) << line.toStdString();
        EXPECT_TRUE(line.endsWith(QStringLiteral("The values shown are not updated since then.")))
            << line.toStdString();
        if (c.tab == 0) {
            // The rows before the failed one were read in the last cycle; it
            // and those after it were not.
            EXPECT_EQ(GridValue(page, "04"), QStringLiteral("50.2"));
            EXPECT_EQ(GridValue(page, "05"), QStringLiteral("50"));
            for (const char* pid : {"0C", "0D", "0F"}) EXPECT_EQ(GridValue(page, pid), strError) << pid;
        }
        // Nothing more happens by itself.
        const qsizetype requests = car_.RequestCount();
        QCoreApplication::processEvents();
        EXPECT_EQ(car_.RequestCount(), requests);
        EXPECT_EQ(Counter(), ended);
        car_.SetAnswer(QStringLiteral("05"), "41 05 5A");
        car_.SetAnswer(QStringLiteral("0C"), "41 0C 0B B8");
        car_.SetAnswer(QStringLiteral("0D"), "41 0D 32");
    }
    StartPolling();
    EXPECT_TRUE(page.PanelPollingStopped->isHidden());
    page.btnSensorsStop->click();
    ASSERT_TRUE(WaitStopped());
    EXPECT_TRUE(page.PanelPollingStopped->isHidden());
}

TEST_F(SensorPageTest, PageSwitchStopsPolling) {
    TSensorDataPage& page = OpenPage();
    StartPolling();
    ClickNavigation("btnStart");
    EXPECT_EQ(window_->ActivePageName(), QStringLiteral("Start"));
    ASSERT_TRUE(WaitStopped());
    EXPECT_TRUE(ButtonsStopped(page));
    // Ended on purpose: nothing to explain.
    EXPECT_TRUE(page.PanelPollingStopped->isHidden());
}

// Right after the sensor page was left, the polling thread may still be on the
// line for the rest of its cycle. "Update" waits for it and "Read" on the DTC
// page waits for its exchange: both under the busy cursor, which goes once
// they have run.
TEST_F(SensorPageTest, UpdateAndReadWaitForThePollingThreadUnderTheBusyCursor) {
    TSensorDataPage& page = OpenPage();
    std::optional<Qt::CursorShape> during;
    const auto shape = [] {
        const QCursor* cursor = QApplication::overrideCursor();
        return cursor != nullptr ? std::optional(cursor->shape()) : std::nullopt;
    };

    StartPolling();
    car_.HoldNext("010D");
    ASSERT_TRUE(WaitUntil([&] { return car_.Holding(); }));
    ClickNavigation("btnStart");
    ASSERT_TRUE(page.SensorThread->Running());
    // Update processes events while it waits: the held request goes from there.
    QTimer::singleShot(0, [&] {
        during = shape();
        car_.Release();
    });
    PressUpdate();
    EXPECT_EQ(during, Qt::WaitCursor);
    EXPECT_EQ(shape(), std::nullopt);
    EXPECT_FALSE(page.SensorThread->Running());

    // Read blocks on the line itself: the held request goes once it has
    // said that it waits, after the window's busy cursor is up.
    ClickNavigation("btnSensorData");
    during.reset();
    StartPolling();
    car_.HoldNext("010D");
    ASSERT_TRUE(WaitUntil([&] { return car_.Holding(); }));
    ClickNavigation("btnFehlercodes");
    ASSERT_TRUE(page.SensorThread->Running());
    const std::function<void(bool)> window = ExchangeWaitNotifier();
    ASSERT_TRUE(window);
    // The polling thread goes on with the rest of its cycle once the held
    // request is let go, and may then wait for the window's exchange in turn:
    // only the window's own wait is the one looked at.
    SetExchangeWaitNotifier([&](bool waiting) {
        window(waiting);
        if (waiting && QThread::currentThread() == qApp->thread()) {
            during = shape();
            car_.Release();
        }
    });
    window_->DtcPage->TroubleCodesRead->click();
    SetExchangeWaitNotifier(window);
    EXPECT_EQ(during, Qt::WaitCursor);
    EXPECT_EQ(shape(), std::nullopt);
    EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join('\n').toStdString();
    ASSERT_TRUE(WaitStopped());
}

TEST_F(SensorPageTest, ClosingWhilePollingWaitsForTheThreadThenClosesThePort) {
    TSensorDataPage& page = OpenPage();
    StartPolling();
    car_.HoldNext("010D");
    ASSERT_TRUE(WaitUntil([&] { return car_.Holding(); }));
    // The held request is let go from inside the close's own event loop.
    QTimer::singleShot(0, [this] { car_.Release(); });
    window_->close();
    EXPECT_FALSE(page.SensorThread->Running());
    EXPECT_EQ(ComPort, nullptr);
    const QStringList events = LogEvents();
    ASSERT_GE(events.size(), 2);
    // The cycle's last request and reply came before the closing lines.
    EXPECT_EQ(events[events.size() - 2], QStringLiteral(" - R: 410F3C"));
    EXPECT_EQ(events.last(), QStringLiteral(" - Programm terminated"));
}

namespace {

enum class TCloseMoment { RightAfterRead, WhileStoppingAfterAPageSwitch };

void PrintTo(TCloseMoment moment, std::ostream* os) {
    *os << (moment == TCloseMoment::RightAfterRead ? "RightAfterRead" : "WhileStoppingAfterAPageSwitch");
}

class ClosingWhilePollingTest : public SensorPageTest, public ::testing::WithParamInterface<TCloseMoment> {};

}  // namespace

TEST_P(ClosingWhilePollingTest, CycleInProgressEndsWholeBeforeTheClosingLines) {
    TSensorDataPage& page = OpenPage();
    const qsizetype from = LogEvents().size();
    if (GetParam() == TCloseMoment::RightAfterRead) {
        // Before the thread has made its first request.
        page.btnSensorsRead->click();
        ASSERT_TRUE(page.SensorThread->Running());
    } else {
        StartPolling();
        car_.HoldNext("010D");
        ASSERT_TRUE(WaitUntil([&] { return car_.Holding(); }));
        ClickNavigation("btnStart");
        ASSERT_TRUE(page.SensorThread->Running());
        QTimer::singleShot(0, [this] { car_.Release(); });
    }
    window_->close();
    EXPECT_FALSE(page.SensorThread->Running());
    EXPECT_EQ(ComPort, nullptr);
    const QStringList events = LogEvents().mid(from);
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.last(), QStringLiteral(" - Programm terminated"));
    // Every request of the polling thread got its reply before the end.
    int open = 0;
    for (const QString& e : events.mid(0, events.size() - 1)) {
        if (e.startsWith(QLatin1String(" - S: ")))
            ++open;
        else if (e.startsWith(QLatin1String(" - R: ")))
            --open;
        EXPECT_GE(open, 0);
        EXPECT_LE(open, 1);
    }
    EXPECT_EQ(open, 0);
    EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Moments, ClosingWhilePollingTest,
                         ::testing::Values(TCloseMoment::RightAfterRead,
                                           TCloseMoment::WhileStoppingAfterAPageSwitch),
                         [](const ::testing::TestParamInfo<TCloseMoment>& info) {
                             return info.param == TCloseMoment::RightAfterRead
                                        ? std::string("RightAfterRead")
                                        : std::string("WhileStoppingAfterAPageSwitch");
                         });

// The whole program runs in demo mode too: polling reads the canned answers,
// on the table and on the dashboard, and nothing goes to the port.
TEST_F(SensorPageTest, DemoModePollsTheCannedAnswers) {
    TMainOptions options;
    options.port = QStringLiteral("COM5");
    options.portDevice = [this] { return std::make_unique<TAnsweringPort>(car_.Script()); };
    TfMain& w = Open(options);
    w.StartPage->cbDemoMode->click();
    PressUpdate();
    ASSERT_FALSE(LinkFailed);
    ClickNavigation("btnSensorData");
    page_ = w.SensorDataPage;
    const qsizetype sent = car_.RequestCount();

    StartPolling();
    ASSERT_TRUE(WaitCycles(2));
    EXPECT_EQ(GridValue(*page_, "05"), QStringLiteral("40"));
    EXPECT_EQ(GridValue(*page_, "0D"), QStringLiteral("0"));
    page_->tcSensordata->setCurrentIndex(2);
    ASSERT_TRUE(WaitCycles(3));
    const TDashBoardView& dash = *page_->DashBoardView;
    // One of the demo's six engine speeds, 1123 to 6738 rpm.
    const int rpm = dash.labDB_LCD_RPM->Text().trimmed().toInt();
    EXPECT_TRUE(rpm > 0 && rpm % 1123 == 0) << rpm;
    EXPECT_DOUBLE_EQ(dash.labBD_ANALOG_RPM->Position(), rpm / 1000.0);
    EXPECT_DOUBLE_EQ(dash.labBD_ANALOG_WATER->Position(), 40);
    EXPECT_TRUE(page_->SensorThread->Running());
    page_->btnSensorsStop->click();
    ASSERT_TRUE(WaitStopped());
    EXPECT_EQ(car_.RequestCount(), sent);
    EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join('\n').toStdString();
}
