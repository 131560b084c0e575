// Live polling against the simulator over a pseudo-terminal and the real
// serial port: the grid and the dashboard fill with the car's values, and a
// request the main thread makes right after a page switch waits for the
// polling thread's exchange instead of mixing with it on the line.
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTableWidget>
#include <cmath>
#include <mutex>

#include "SensorPageFixture.h"
#include "SimulatorWindow.h"
#include "j1979/DashBoard.h"
#include "j1979/SensorThread.h"
#include "j1979/Units.h"
#include "link/LinkTexts.h"
#include "link/OBD_ComPort.h"
#include "pages/DashBoardView.h"
#include "pages/LcdReadout.h"
#include "pages/RealTimeView.h"
#include "pages/SensorDataPage.h"
#include "shell/Main.h"
#include "tools/GeneralOptionsPage.h"
#include "widgets/Gauge.h"
#include "widgets/StripChart.h"
#include "widgets/TVandrelLed.h"

namespace {

// Pictures for the documentation when TORQLYN_SCREENSHOT_DIR names a folder.
void Screenshot(TfMain& w, const QString& name) {
    const QByteArray dir = qgetenv("TORQLYN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(name)));
}

// The positive answer a request expects: "010C" is answered by "410C...".
QString ExpectedAnswer(const QString& request) {
    return QLatin1Char('4') + request.mid(1, 1) + request.mid(2);
}

}  // namespace

TEST_F(SensorPageTest, PollingTheSimulatedCarOverTheRealPort) {
    elmsim::Simulator sim(FastSimulator());
    TMainOptions options;
    ASSERT_NO_FATAL_FAILURE(StartSimulatorFor(sim, options));
    sim.setDriveTime(120);  // under way: engine and road speed above zero
    TfMain& w = Open(options);
    PressUpdate();
    ASSERT_FALSE(LinkFailed);
    // From here on every current-data reply comes in pieces with pauses between
    // them, so that the polling thread's exchange is still on the line when the
    // main thread asks.
    elmsim::FaultRule split;
    split.kind = elmsim::FaultKind::Split;
    split.command = "01*";
    split.chunk = 4;
    split.gapMs = 10;
    sim.injectFault(split);
    ClickNavigation("btnSensorData");
    page_ = w.SensorDataPage;
    QTableWidget& grid = *page_->SensorDataGrid;
    ASSERT_GT(grid.rowCount(), 5);

    StartPolling();
    ASSERT_TRUE(WaitCycles(1, 30000));
    int engineRow = -1;
    for (int r = 0; r < grid.rowCount(); ++r)
        if (grid.item(r, 2)->text() == QLatin1String("0C"))
            engineRow = r;
    ASSERT_GE(engineRow, 0);
    bool ok = false;
    const int rpm = grid.item(engineRow, 4)->text().trimmed().toInt(&ok);
    EXPECT_TRUE(ok && rpm > 0) << grid.item(engineRow, 4)->text().toStdString();
    Screenshot(w, QStringLiteral("sensor-grid-polling.png"));

    page_->tcSensordata->setCurrentIndex(2);
    ASSERT_TRUE(WaitCycles(2, 30000));
    TDashBoardView& dash = *page_->DashBoardView;
    EXPECT_NE(dash.labDB_LCD_RPM->Text(), QStringLiteral("OFF"));
    EXPECT_GT(dash.labBD_ANALOG_RPM->Position(), 0);
    EXPECT_GT(dash.labBD_ANALOG_KMH->Position(), 0);
    Screenshot(w, QStringLiteral("dashboard-polling.png"));

    // Leave the page while a cycle is on the line and ask at once.
    ClickNavigation("btnTerminal");
    EXPECT_TRUE(page_->SensorThread->Running());
    const QString reply = Exchange(QStringLiteral("0100"));
    EXPECT_TRUE(reply.startsWith(QStringLiteral("4100"))) << reply.toStdString();
    ASSERT_TRUE(WaitStopped());

    // On the line, every request was followed by its own answer.
    const QStringList events = LogEvents();
    const qsizetype first = events.indexOf(QStringLiteral(" - Sensordata read"));
    ASSERT_GE(first, 0);
    QString pending;
    int pairs = 0;
    for (qsizetype i = first + 1; i < events.size(); ++i) {
        const QString& e = events[i];
        if (e.startsWith(QStringLiteral(" - S: "))) {
            EXPECT_TRUE(pending.isEmpty()) << "two requests in a row at " << i;
            pending = e.mid(6);
        } else if (e.startsWith(QStringLiteral(" - R: "))) {
            ASSERT_FALSE(pending.isEmpty()) << "an answer without its request at " << i;
            EXPECT_TRUE(e.mid(6).startsWith(ExpectedAnswer(pending)))
                << pending.toStdString() << " answered by " << e.toStdString();
            pending.clear();
            ++pairs;
        }
    }
    EXPECT_TRUE(pending.isEmpty());
    EXPECT_GT(pairs, 10);
    EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join('\n').toStdString();
}

// The "Real Time Data" view follows the simulated car: its two panels show the
// car's engine and road speed, the chart draws them, and nothing but these two
// PIDs goes on the line while the view is shown.
TEST_F(SensorPageTest, RealTimeDataViewFollowsTheSimulatedCar) {
    elmsim::Simulator sim(FastSimulator());
    TMainOptions options;
    ASSERT_NO_FATAL_FAILURE(StartSimulatorFor(sim, options));
    TfMain& w = Open(options);
    PressUpdate();
    ASSERT_FALSE(LinkFailed);
    ClickNavigation("btnSensorData");
    page_ = w.SensorDataPage;
    TRealTimeView& view = *page_->RealTimeView;
    ASSERT_EQ(view.ChosenPids(), (QStringList{"0C", "0D"}));
    page_->tcSensordata->setCurrentIndex(1);
    const qsizetype from = LogEvents().size();
    // The chart's clock goes with the car's, a second a step.
    qint64 chartMs = 0;
    page_->ChartClock = [&chartMs] { return chartMs; };

    // The car at two moments of its drive: the panels follow it.
    sim.setDriveTime(120);
    StartPolling();
    for (double seconds : {120.0, 300.0}) {
        sim.setDriveTime(seconds);
        const elmsim::CarState car = sim.carState();
        // The reply carries whole steps of the car's figures.
        const auto near = [](const QLabel* panel, double value) {
            bool ok = false;
            const double shown = panel->text().toDouble(&ok);
            return ok && std::abs(shown - value) <= 1;
        };
        ASSERT_TRUE(WaitUntil(
            [&] { return near(view.FlatPanel23, car.rpm) && near(view.FlatPanel29, car.speedKmh); }, 30000))
            << seconds << " s: " << view.FlatPanel23->text().toStdString() << " and "
            << view.FlatPanel29->text().toStdString() << ", the car " << car.rpm << " and " << car.speedKmh;
    }
    // A stretch of the drive, a second of it to each cycle: the chart keeps
    // what its two minutes hold and ends at the latest values.
    for (int second = 0; second < 150; ++second) {
        chartMs = second * 1000;
        sim.setDriveTime(150 + second);
        ASSERT_TRUE(WaitCycles(1, 30000));
    }
    ASSERT_TRUE(WaitCycles(1, 30000));
    EXPECT_GE(view.chtRealTime->SampleCount(0), 100);
    EXPECT_EQ(view.chtRealTime->LastValue(0), view.FlatPanel23->text().toDouble());
    EXPECT_EQ(view.chtRealTime->LastValue(1), view.FlatPanel29->text().toDouble());
    Screenshot(w, QStringLiteral("real-time-polling.png"));
    page_->btnSensorsStop->click();
    ASSERT_TRUE(WaitStopped());

    // After the ECU check, engine and road speed only.
    QStringList sent;
    for (const QString& e : LogEvents().mid(from))
        if (e.startsWith(QStringLiteral(" - S: ")))
            sent << e.mid(6);
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.first(), QStringLiteral("0100"));
    sent.removeFirst();
    EXPECT_GT(sent.size(), 4);
    for (const QString& request : sent)
        EXPECT_TRUE(request == QLatin1String("010C") || request == QLatin1String("010D"))
            << request.toStdString();
    EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join('\n').toStdString();
}

// "Update" pressed at once after leaving the page, while the polling thread
// is still on the line: the initialisation's port and chip steps wait for the
// exchange in progress, and neither side's exchange is broken by the other.
namespace {

// Every request after the first one sent got its own answer, in turn (the
// exchange in progress when the page was left began before it).
void ExpectEachRequestAnsweredInTurn(const QStringList& events) {
    QString pending;
    bool begun = false;
    for (const QString& e : events) {
        begun = begun || e.startsWith(QStringLiteral(" - S: "));
        if (!begun)
            continue;
        if (e.startsWith(QStringLiteral(" - S: "))) {
            EXPECT_TRUE(pending.isEmpty()) << "two requests in a row: " << e.toStdString();
            pending = e.mid(6);
        } else if (e.startsWith(QStringLiteral(" - R: "))) {
            EXPECT_FALSE(pending.isEmpty()) << "an answer without its request: " << e.toStdString();
            if (pending.startsWith(QStringLiteral("01"))) {
                EXPECT_TRUE(e.mid(6).startsWith(ExpectedAnswer(pending)))
                    << pending.toStdString() << " answered by " << e.toStdString();
            }
            pending.clear();
        }
    }
    EXPECT_TRUE(pending.isEmpty());
}

// Slow current-data replies keep the polling thread's exchange on the line.
void SlowCurrentData(elmsim::Simulator& sim) {
    elmsim::FaultRule split;
    split.kind = elmsim::FaultKind::Split;
    split.command = "01*";
    split.chunk = 4;
    split.gapMs = 10;
    sim.injectFault(split);
}

}  // namespace

// What a user may do in the main thread right after leaving the sensor page,
// while the polling thread still finishes its cycle: "Update" (its run closes
// the port and resets the chip) or choosing the port again (which reopens it).
enum class TNextAction { Update, ChoosePort };

const char* NameOf(TNextAction action) {
    return action == TNextAction::Update ? "Update" : "ChoosePort";
}

void PrintTo(TNextAction action, std::ostream* os) {
    *os << NameOf(action);
}

class LeavingWhilePollingTest : public SensorPageTest, public ::testing::WithParamInterface<TNextAction> {};

TEST_P(LeavingWhilePollingTest, TheMainThreadWaitsForThePollingExchange) {
    elmsim::Simulator sim(FastSimulator());
    TMainOptions options;
    ASSERT_NO_FATAL_FAILURE(StartSimulatorFor(sim, options));
    sim.setDriveTime(120);
    TfMain& w = Open(options);
    PressUpdate();
    ASSERT_FALSE(LinkFailed);
    ClickNavigation("btnSensorData");
    page_ = w.SensorDataPage;
    StartPolling();
    SlowCurrentData(sim);
    ASSERT_TRUE(WaitCycles(1, 30000));

    const qsizetype from = LogEvents().size();
    if (GetParam() == TNextAction::Update) {
        ClickNavigation("btnStart");
        ASSERT_TRUE(page_->SensorThread->Running());
        PressUpdate();
    } else {
        ClickNavigation("btnGeneral");
        ASSERT_TRUE(page_->SensorThread->Running());
        QComboBox* ports = w.GeneralOptionsPage->COM_CB;
        ports->addItem(options.port);
        ports->setCurrentIndex(ports->count() - 1);
        Q_EMIT ports->activated(ports->currentIndex());
    }
    ASSERT_TRUE(WaitStopped());
    QCoreApplication::processEvents();

    // A port error under the polling thread's exchange would have failed the
    // link and darkened the lamps after an action that succeeded.
    EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join('\n').toStdString();
    EXPECT_FALSE(LinkFailed);
    EXPECT_TRUE(w.COM_Led->LedOn());
    EXPECT_TRUE(w.ECU_Led->LedOn());
    EXPECT_EQ(w.COM_Label->text(), options.port);
    ASSERT_NE(ComPort, nullptr);
    EXPECT_TRUE(ComPort->Connected());
    const QStringList failed = LogListPictures().filter(QStringLiteral("BMP_ERROR"));
    EXPECT_TRUE(failed.isEmpty()) << LogListTexts().join('\n').toStdString();
    ExpectEachRequestAnsweredInTurn(LogEvents().mid(from));
}

INSTANTIATE_TEST_SUITE_P(Actions, LeavingWhilePollingTest,
                         ::testing::Values(TNextAction::Update, TNextAction::ChoosePort),
                         [](const ::testing::TestParamInfo<TNextAction>& info) {
                             return NameOf(info.param);
                         });

namespace {

// What the line does to a request in the middle of a cycle, on which tab, and
// how polling must take it.
struct TLineFault {
    const char* name;
    elmsim::FaultKind kind;
    const char* command;
    int count;  // 0: from then on
    int tab;
    bool endsPolling;
    bool linkLost;       // Read is then refused by the guard
    const char* reason;  // in the line that says polling has stopped
};

void PrintTo(const TLineFault& fault, std::ostream* os) {
    *os << fault.name;
}

class SimulatorLineFaultTest : public SensorPageTest, public ::testing::WithParamInterface<TLineFault> {};

QString ShownValue(const QTableWidget& grid, const QString& pid) {
    for (int r = 0; r < grid.rowCount(); ++r)
        if (grid.item(r, 2) && grid.item(r, 2)->text() == pid)
            return grid.item(r, 4)->text();
    return QStringLiteral("(no row)");
}

}  // namespace

TEST_P(SimulatorLineFaultTest, PollingTakesTheFaultAndTheWindowStillClosesCleanly) {
    const TLineFault& fault = GetParam();
    elmsim::Simulator sim(FastSimulator());
    TMainOptions options;
    ASSERT_NO_FATAL_FAILURE(StartSimulatorFor(sim, options, 200));
    sim.setDriveTime(120);
    TfMain& w = Open(options);
    PressUpdate();
    ASSERT_FALSE(LinkFailed);
    ClickNavigation("btnSensorData");
    page_ = w.SensorDataPage;
    page_->tcSensordata->setCurrentIndex(fault.tab);
    StartPolling();
    ASSERT_TRUE(WaitCycles(1, 30000));

    elmsim::FaultRule rule;
    rule.kind = fault.kind;
    rule.command = fault.command;
    rule.count = fault.count;
    sim.injectFault(rule);
    const QTableWidget& grid = *page_->SensorDataGrid;
    if (fault.endsPolling) {
        // Ended by itself, without a message, with Read usable again.
        ASSERT_TRUE(WaitUntil([&] { return !page_->SensorThread->Running(); }, 30000));
        EXPECT_TRUE(page_->btnSensorsRead->isEnabled());
        EXPECT_FALSE(page_->btnSensorsStop->isEnabled());
        EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join('\n').toStdString();
        // The line over the strip says why, and that the values are old.
        EXPECT_FALSE(page_->PanelPollingStopped->isHidden());
        const QString line = page_->labPollingStopped->text();
        EXPECT_TRUE(line.startsWith(QStringLiteral("Polling stopped at "))) << line.toStdString();
        EXPECT_TRUE(line.contains(QLatin1String(fault.reason))) << line.toStdString();
        if (fault.tab == 0) {
            // The row whose request failed, and the rows after it, were not read.
            bool reached = false;
            for (int r = 0; r < grid.rowCount(); ++r) {
                reached = reached || grid.item(r, 2)->text() == QLatin1String("0D");
                if (reached) {
                    EXPECT_EQ(grid.item(r, 4)->text(), strError) << grid.item(r, 2)->text().toStdString();
                }
            }
            EXPECT_TRUE(reached);
            Screenshot(w, QStringLiteral("polling-stopped.png"));
        }
    } else {
        // The silent request reads "Error" and the cycles go on past it; once
        // the chip answers again the value is a number again.
        ASSERT_TRUE(WaitUntil([&] { return ShownValue(grid, QStringLiteral("0D")) == strError; }, 30000));
        ASSERT_TRUE(WaitUntil([&] { return ShownValue(grid, QStringLiteral("0D")) != strError; }, 30000));
        bool ok = false;
        ShownValue(grid, QStringLiteral("0D")).trimmed().toInt(&ok);
        EXPECT_TRUE(ok) << ShownValue(grid, QStringLiteral("0D")).toStdString();
        EXPECT_TRUE(page_->SensorThread->Running());
        page_->btnSensorsStop->click();
        ASSERT_TRUE(WaitStopped());
        EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join('\n').toStdString();
    }

    // Read again: it polls, or the guard says that the link is gone.
    sim.clearFaults();
    page_->btnSensorsRead->click();
    if (fault.linkLost) {
        EXPECT_EQ(DialogTexts(), QStringList{strLinkLostMessage});
        EXPECT_FALSE(page_->SensorThread->Running());
    } else {
        EXPECT_TRUE(page_->SensorThread->Running());
        ASSERT_TRUE(WaitCycles(1, 30000));
    }

    // Closing now, polling or not, ends with the closing lines.
    window_->close();
    EXPECT_FALSE(page_->SensorThread->Running());
    EXPECT_EQ(ComPort, nullptr);
    EXPECT_EQ(LogEvents().last(), QStringLiteral(" - Programm terminated"));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SimulatorLineFaultTest,
    ::testing::Values(
        // Unanswered table rows read "Error"; polling goes on.
        TLineFault{"SilentChipOnTheTable", elmsim::FaultKind::Silence, "010D", 2, 0, false, false, ""},
        // "Error" for engine speed does not convert on the dashboard.
        TLineFault{"SilentChipOnTheDashboard", elmsim::FaultKind::Silence, "010C", 1, 2, true, false,
                   "engine speed (PID 0C) was not answered"},
        // The port's error inside a cycle ends the thread; the link is lost.
        TLineFault{"DeviceDisappearsOnTheTable", elmsim::FaultKind::Disappear, "010D", 1, 0, true, true,
                   "is gone: plug it in again, then press \"Update\" on the \"Start\" page"},
        TLineFault{"DeviceDisappearsOnTheDashboard", elmsim::FaultKind::Disappear, "010D", 1, 2, true, true,
                   "is gone: plug it in again, then press \"Update\" on the \"Start\" page"}),
    [](const ::testing::TestParamInfo<TLineFault>& info) { return std::string(info.param.name); });

// A car with PIDs above $20: the grid lists them after the first rows, in PID
// order, polls them like the others, and the "Real Time Data" view offers them.
TEST_F(SensorPageTest, PidsAboveTheFirstBitmapInTheGridAndTheRealTimeView) {
    elmsim::Options simOptions = FastSimulator();
    simOptions.scenarioFile = std::string(SIM_SCENARIO_DIR) + "/more-pids.ini";
    elmsim::Simulator sim(simOptions);
    TMainOptions options;
    ASSERT_NO_FATAL_FAILURE(StartSimulatorFor(sim, options));
    sim.setDriveTime(120);
    TfMain& w = Open(options);
    PressUpdate();
    ASSERT_FALSE(LinkFailed);
    ClickNavigation("btnSensorData");
    page_ = w.SensorDataPage;
    QTableWidget& grid = *page_->SensorDataGrid;
    QStringList pids;
    for (int r = 0; r < grid.rowCount(); ++r) pids << grid.item(r, 2)->text();
    const qsizetype first = pids.indexOf(QStringLiteral("24"));
    ASSERT_GE(first, 0) << pids.join(' ').toStdString();
    EXPECT_EQ(pids.mid(first), (QStringList{"24", "2F", "31", "34", "42", "45", "46", "5C"}));
    EXPECT_EQ(pids.at(first - 1), QStringLiteral("19"));

    StartPolling();
    const auto valueOf = [&](const QString& pid) {
        const int r = static_cast<int>(pids.indexOf(pid));
        return grid.item(r, 4)->text().trimmed();
    };
    ASSERT_TRUE(WaitUntil([&] { return valueOf("2F").contains(QLatin1Char('.')); }, 30000))
        << valueOf("2F").toStdString();
    EXPECT_EQ(grid.item(static_cast<int>(pids.indexOf("2F")), 5)->text(), QStringLiteral("%"));
    EXPECT_EQ(valueOf("46"), QStringLiteral("20"));
    EXPECT_EQ(valueOf("42"), QStringLiteral("14.200"));
    EXPECT_TRUE(valueOf("24").startsWith(QStringLiteral("lambda "))) << valueOf("24").toStdString();
    // The grid scrolls to its last rows.
    grid.scrollToBottom();
    QCoreApplication::processEvents();
    EXPECT_GT(grid.verticalScrollBar()->value(), 0);

    // The view offers the PIDs above $20 and shows the one chosen.
    TRealTimeView& view = *page_->RealTimeView;
    const int fuel = view.cbSD1->findData(QStringLiteral("2F"));
    ASSERT_GE(fuel, 0);
    view.cbSD1->setCurrentIndex(fuel);
    page_->tcSensordata->setCurrentIndex(1);
    ASSERT_TRUE(WaitUntil([&] { return view.FlatPanel23->text().contains(QLatin1Char('.')); }, 30000))
        << view.FlatPanel23->text().toStdString();
    EXPECT_EQ(view.labSD1Unit->text(), QStringLiteral("%"));
    page_->btnSensorsStop->click();
    ASSERT_TRUE(WaitStopped());
    EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join('\n').toStdString();
}

// The dashboard's dials show what their lists choose, PIDs above $20 and one
// number of a PID that carries several among them: the lists offer what the
// car supports, each dial's scale is its quantity's range in the units in
// use, and the values come from the car over the real port.
TEST_F(SensorPageTest, DashboardDialsShowTheChosenPidsAboveTheFirstBitmap) {
    struct TMetricAfter {
        ~TMetricAfter() { SetUnitSystem(TUnitSystem::Metric); }
    } metricAfter;
    elmsim::Options simOptions = FastSimulator();
    simOptions.scenarioFile = std::string(SIM_SCENARIO_DIR) + "/more-pids.ini";
    // The requests the chip was sent.
    std::mutex requestsLock;
    QStringList requests;
    simOptions.trace = [&](std::string_view line) {
        const QString text = QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
        if (const qsizetype at = text.indexOf(QLatin1String("> ")); at >= 0) {
            std::lock_guard guard(requestsLock);
            requests << text.mid(at + 2).trimmed().toUpper();
        }
    };
    const auto asked = [&](const char* request) {
        std::lock_guard guard(requestsLock);
        return requests.count(QLatin1String(request));
    };
    elmsim::Simulator sim(simOptions);
    TMainOptions options;
    ASSERT_NO_FATAL_FAILURE(StartSimulatorFor(sim, options));
    sim.setDriveTime(120);
    TfMain& w = Open(options);
    PressUpdate();
    ASSERT_FALSE(LinkFailed);
    ClickNavigation("btnSensorData");
    page_ = w.SensorDataPage;
    page_->tcSensordata->setCurrentIndex(2);
    TDashBoardView& dash = *page_->DashBoardView;
    // Each list offers the car's numbers, its own first quantity chosen.
    const auto itemOf = [](QComboBox* list, const TDialQuantity& q) {
        return list->findData(static_cast<int>(DialChoiceOf(q) - DialChoices().data()));
    };
    for (QComboBox* list :
         {dash.cbBD_CHOICE_KMH, dash.cbBD_CHOICE_RPM, dash.cbBD_CHOICE_WATER, dash.cbBD_CHOICE_LOAD}) {
        SCOPED_TRACE(list->objectName().toStdString());
        EXPECT_FALSE(list->accessibleName().isEmpty());
        for (const TDialQuantity& q : {TDialQuantity{0x0C}, TDialQuantity{0x2F}, TDialQuantity{0x42},
                                       TDialQuantity{0x46}, TDialQuantity{0x24, 0}, TDialQuantity{0x24, 1}})
            EXPECT_GE(itemOf(list, q), 0) << q.Pid;
        // Not a PID of this car.
        EXPECT_LT(itemOf(list, {0xA6}), 0);
    }
    EXPECT_EQ(dash.cbBD_CHOICE_KMH->currentText(), QStringLiteral("Vehicle Speed (km/h)"));

    // The large left dial: control module voltage; the right one: the wide-band
    // sensor's voltage; the small left: ambient air; the small right: the
    // wide-band sensor's lambda, of the same PID as the right dial's voltage.
    dash.cbBD_CHOICE_KMH->setCurrentIndex(itemOf(dash.cbBD_CHOICE_KMH, {0x42}));
    dash.cbBD_CHOICE_RPM->setCurrentIndex(itemOf(dash.cbBD_CHOICE_RPM, {0x24, 1}));
    dash.cbBD_CHOICE_WATER->setCurrentIndex(itemOf(dash.cbBD_CHOICE_WATER, {0x46}));
    dash.cbBD_CHOICE_LOAD->setCurrentIndex(itemOf(dash.cbBD_CHOICE_LOAD, {0x24, 0}));
    EXPECT_EQ(DashBoard->Quantities()[KmhDial], (TDialQuantity{0x42}));
    EXPECT_EQ(dash.labBD_ANALOG_KMH->Caption, QStringLiteral("V"));
    EXPECT_EQ(dash.labBD_ANALOG_KMH->Minimum, 0);
    EXPECT_EQ(dash.labBD_ANALOG_KMH->Scale, 70);  // 65.535 V in steps of 10
    EXPECT_EQ(dash.labBD_ANALOG_RPM->Caption, QStringLiteral("V"));
    EXPECT_EQ(dash.labBD_ANALOG_RPM->Scale, 8);
    EXPECT_EQ(dash.labBD_ANALOG_WATER->Caption, QStringLiteral("°C"));
    EXPECT_EQ(dash.labBD_ANALOG_WATER->Minimum, -80);
    EXPECT_EQ(dash.labBD_ANALOG_WATER->Scale, 240);
    EXPECT_EQ(dash.labBD_ANALOG_WATER->MainTicks, 4);

    StartPolling();
    ASSERT_TRUE(WaitUntil([&] { return dash.labDB_LCD_KMH->Text() == QLatin1String("14.200"); }, 30000))
        << dash.labDB_LCD_KMH->Text().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return dash.labBD_ANALOG_WATER->Position() == 20; }, 30000))
        << dash.labBD_ANALOG_WATER->Position();
    EXPECT_DOUBLE_EQ(dash.labBD_ANALOG_KMH->Position(), 14.2);
    EXPECT_GT(dash.labBD_ANALOG_RPM->Position(), 0);
    EXPECT_LT(dash.labBD_ANALOG_RPM->Position(), 8);
    EXPECT_TRUE(dash.labDB_LCD_RPM->Text().contains(QLatin1Char('.')))
        << dash.labDB_LCD_RPM->Text().toStdString();
    // lambda 0 to 2
    EXPECT_GT(dash.labBD_ANALOG_LOAD->Position(), 0.5);
    EXPECT_LT(dash.labBD_ANALOG_LOAD->Position(), 1.5);
    EXPECT_EQ(dash.labBD_ANALOG_LOAD->Scale, 2);
    EXPECT_EQ(dash.labBD_ANALOG_LOAD->Caption, QStringLiteral("lambda"));
    EXPECT_TRUE(page_->labPollingStopped->text().isEmpty()) << page_->labPollingStopped->text().toStdString();
    Screenshot(w, QStringLiteral("dashboard-chosen.png"));
    page_->btnSensorsStop->click();
    ASSERT_TRUE(WaitStopped());
    // $24 is asked once a cycle for both its dials, as $42 is for its one.
    EXPECT_GT(asked("0142"), 0);
    EXPECT_EQ(asked("0124"), asked("0142"));
    EXPECT_EQ(asked("010C"), 0);

    // US units: the ambient air's dial in °F at once, its needle from the next cycle.
    w.GeneralOptionsPage->rbUS->click();
    EXPECT_EQ(dash.labBD_ANALOG_WATER->Caption, QStringLiteral("°F"));
    EXPECT_EQ(dash.labBD_ANALOG_WATER->Minimum, -200);
    EXPECT_EQ(dash.labBD_ANALOG_WATER->Scale, 600);
    EXPECT_EQ(dash.labBD_ANALOG_KMH->Caption, QStringLiteral("V"));
    StartPolling();
    ASSERT_TRUE(WaitUntil([&] { return dash.labBD_ANALOG_WATER->Position() == 68; }, 30000))
        << dash.labBD_ANALOG_WATER->Position();
    page_->btnSensorsStop->click();
    ASSERT_TRUE(WaitStopped());
    EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join('\n').toStdString();
}

// The chip resets itself in the middle of "Read", on both chips: the polling
// thread brings the link up again and goes on, the log says so, and the grid
// shows the car's engine speed again, with no message box in the way.
class SensorPageResetTest : public SensorPageTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SensorPageResetTest, PollingGoesOnAfterTheChipResetItself) {
    elmsim::Options simOptions = FastSimulator();
    simOptions.chip = GetParam();
    elmsim::Simulator sim(simOptions);
    TMainOptions options;
    ASSERT_NO_FATAL_FAILURE(StartSimulatorFor(sim, options));
    sim.setDriveTime(120);
    TfMain& w = Open(options);
    PressUpdate();
    ASSERT_FALSE(LinkFailed);
    // In the second cycle: a current-data request of the table, plain or several PIDs at once.
    elmsim::FaultRule reset{.kind = elmsim::FaultKind::Reset, .command = "01*", .count = 1};
    reset.word = "LV RESET";
    reset.after = 30;
    sim.injectFault(reset);
    ClickNavigation("btnSensorData");
    page_ = w.SensorDataPage;
    QTableWidget& grid = *page_->SensorDataGrid;
    int engineRow = -1;
    for (int r = 0; r < grid.rowCount(); ++r)
        if (grid.item(r, 2)->text() == QLatin1String("0C"))
            engineRow = r;
    ASSERT_GE(engineRow, 0);

    StartPolling();
    const QString upAgain = QStringLiteral(" - The link is up again after the interface's reset");
    ASSERT_TRUE(WaitUntil([&] { return LogEvents().contains(upAgain); }, 30000))
        << LogEvents().join('\n').toStdString();
    ASSERT_TRUE(WaitCycles(2, 30000)) << "polling goes on";
    EXPECT_TRUE(page_->SensorThread->Running());
    bool ok = false;
    const int rpm = grid.item(engineRow, 4)->text().trimmed().toInt(&ok);
    const double carRpm = sim.carState().rpm;
    EXPECT_TRUE(ok && std::abs(rpm - carRpm) < 0.05 * carRpm)
        << grid.item(engineRow, 4)->text().toStdString() << ", the car " << carRpm;
    page_->btnSensorsStop->click();
    ASSERT_TRUE(WaitStopped());
    // The reset told once, then the chip set up again as the initialisation does.
    const QStringList events = LogEvents();
    const QString told = QStringLiteral(
        " - The interface reset itself during live polling (\"LV RESET\"): bringing the link up again");
    EXPECT_EQ(events.count(told), 1);
    const QStringList between =
        events.mid(events.indexOf(told), events.indexOf(upAgain) - events.indexOf(told));
    for (const char* step : {" - S: ATZ", " - S: ATE0", " - S: ATL0", " - S: ATI", " - S: 0100"})
        EXPECT_TRUE(between.contains(QLatin1String(step))) << step << "\n"
                                                           << between.join('\n').toStdString();
    EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Chips, SensorPageResetTest, ::testing::Values("elm323", "elm327"));
