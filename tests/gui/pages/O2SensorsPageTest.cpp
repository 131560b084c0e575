// The "O2Sensors" page in the window against the simulator over the real port,
// on the K-line and on CAN: "Read" with its log line and the guard, the
// sensors with live values while the page is shown, the tests with their
// limits and PASS or FAIL drawn with the lists' pictures.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "PagesFixture.h"
#include "j1979/OBD_J1979.h"
#include "j1979/SensorThread.h"
#include "link/OBD_ComPort.h"
#include "pages/O2SensorsPage.h"
#include "report/ReportData.h"

namespace {

QStringList Column(const QTableWidget* grid, int column) {
    QStringList cells;
    for (int r = 0; r < grid->rowCount(); ++r)
        cells << (grid->item(r, column) ? grid->item(r, column)->text() : QString());
    return cells;
}

// The row of the test of that name, or -1.
int RowOf(const QTableWidget* grid, const QString& name) {
    return static_cast<int>(Column(grid, 0).indexOf(name));
}

std::string ScenarioFile(const char* name) {
    QFile file(QStringLiteral(SIM_SCENARIO_DIR "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// What the page shows each time its summary is painted during a read: the
// text, whether "Read" and "Stop" can be clicked, whether the busy sign shows.
class TPaintWatch : public QObject {
  public:
    explicit TPaintWatch(TO2SensorsPage* page) : page_(page) {
        page->labTestSummary->installEventFilter(this);
    }
    QStringList seen;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            seen << QStringLiteral("%1|%2|%3|%4")
                        .arg(page_->labTestSummary->text())
                        .arg(page_->btnO2Read->isEnabled() ? "read" : "-")
                        .arg(page_->btnO2Stop->isEnabled() ? "stop" : "-")
                        .arg(page_->barO2Busy->isVisible() ? "busy" : "idle");
        return QObject::eventFilter(watched, event);
    }

  private:
    TO2SensorsPage* page_;
};

// Clicks "Read" and waits, answering events, until the read has ended.
bool ReadAndWait(TO2SensorsPage* page) {
    QTest::mouseClick(page->btnO2Read, Qt::LeftButton);
    return QTest::qWaitFor([&] { return !page->Reading(); }, 30000);
}

}  // namespace

struct TChipCase {
    const char* chip;
    const char* scenario;  // a file of sim/scenarios, or none for the default car
    int tests;
    const char* summary;
    const char* failing;  // the catalyst's test
    QStringList failingRow;
};

void PrintTo(const TChipCase& c, std::ostream* os) {
    *os << c.chip;
}

class O2SensorsPageTest : public PagesTest, public ::testing::WithParamInterface<TChipCase> {};

TEST_P(O2SensorsPageTest, ReadShowsTheSensorsLiveAndTheTestsWithTheirLimits) {
    const TChipCase& c = GetParam();
    TfMain& w = OpenOnSimulator(c.scenario != nullptr ? ScenarioFile(c.scenario) : std::string(), c.chip);
    ShowPage("btnO2Sensor");
    TO2SensorsPage* page = w.O2SensorsPage;
    ASSERT_TRUE(page->isVisible());
    EXPECT_TRUE(BuildReportContent(w.ReportReadings()).Tests.isEmpty());
    const int before = static_cast<int>(LogEvents().size());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const TPaintWatch watch(page);
    ASSERT_TRUE(ReadAndWait(page));
    EXPECT_EQ(LogEvents().value(before), QStringLiteral(" - Read O2 sensors"));
    EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join('\n').toStdString();
    // While the tests are read the page says so, "Read" waits, "Stop" can end
    // it and the busy sign runs; after it, not.
    EXPECT_TRUE(watch.seen.contains(TO2SensorsPage::strReadingTests + QStringLiteral("|-|stop|busy")))
        << "seen: " << watch.seen.join(QLatin1Char(10)).toStdString();
    EXPECT_TRUE(page->btnO2Read->isEnabled());
    EXPECT_FALSE(page->btnO2Stop->isEnabled());
    EXPECT_FALSE(page->barO2Busy->isVisible());

    // PID $13 = $33: two banks of two sensors.
    EXPECT_EQ(Column(page->gridO2Sensors, 0),
              (QStringList{"O2 Sensor Bank 1 - Sensor 1", "O2 Sensor Bank 1 - Sensor 2",
                           "O2 Sensor Bank 2 - Sensor 1", "O2 Sensor Bank 2 - Sensor 2"}));
    EXPECT_EQ(Column(page->gridO2Sensors, 1), (QStringList{"14", "15", "18", "19"}));
    EXPECT_FALSE(page->labSensorReason->isVisible());
    // Neither car has wide-band sensors: no equivalence ratio column.
    EXPECT_TRUE(page->gridO2Sensors->isColumnHidden(TO2SensorsPage::kLambdaColumn));
    // The polling thread fills the live values while the page is shown: each
    // number with its unit, a negative trim as "-0.8 %", a sensor that is not
    // used for fuel trim (its trim byte $FF) as such.
    const QRegularExpression voltage(QStringLiteral("^\\d\\.\\d{3} V$"));
    const QRegularExpression trim(QStringLiteral("^(-?\\d+\\.\\d %|not used)$"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return Column(page->gridO2Sensors, 2).filter(voltage).size() == 4 &&
                   Column(page->gridO2Sensors, 3).filter(trim).size() == 4;
        },
        10000))
        << Column(page->gridO2Sensors, 2).join(' ').toStdString() << " / "
        << Column(page->gridO2Sensors, 3).join(' ').toStdString();

    EXPECT_EQ(page->gridMonitorTests->rowCount(), c.tests);
    EXPECT_EQ(page->labTestSummary->text(), QString::fromLatin1(c.summary));
    // The report has the same line, and beside it the failing test; the first read without them.
    const TReportContent report = BuildReportContent(w.ReportReadings());
    ASSERT_EQ(report.Tests.Columns.size(), 2);
    EXPECT_EQ(report.Tests.Columns[0].value(0), QString::fromLatin1(c.summary));
    EXPECT_TRUE(report.Tests.Columns[1].value(0).startsWith(QStringLiteral("FAIL")))
        << report.Tests.Columns[1].value(0).toStdString();
    EXPECT_TRUE(report.Tests.Columns[1].value(0).contains(QString::fromLatin1(c.failing)));
    const int row = RowOf(page->gridMonitorTests, QString::fromLatin1(c.failing));
    ASSERT_GE(row, 0);
    QStringList cells;
    for (int col = 1; col < page->gridMonitorTests->columnCount(); ++col)
        cells << page->gridMonitorTests->item(row, col)->text();
    EXPECT_EQ(cells, c.failingRow);
    // The whole name is there where the column cuts it short.
    EXPECT_TRUE(page->gridMonitorTests->item(row, 0)->toolTip().startsWith(QString::fromLatin1(c.failing)));
    // A threshold the ECU works with is no result: no verdict, no picture.
    const int threshold =
        RowOf(page->gridMonitorTests,
              QStringLiteral("O2 Sensor Bank 1 - Sensor 1 - Rich to lean sensor threshold voltage"));
    ASSERT_GE(threshold, 0);
    const bool kline = QString::fromLatin1(c.chip) == QStringLiteral("elm323");
    EXPECT_EQ(page->gridMonitorTests->item(threshold, TO2SensorsPage::kResultColumn)->text(),
              kline ? QString() : QStringLiteral("PASS"));
    if (!kline) {
        // The transmission's tests name it; the one with zeros has not completed.
        const int zeros = RowOf(page->gridMonitorTests, QStringLiteral("MID $E1 - Test $83"));
        ASSERT_GE(zeros, 0);
        EXPECT_EQ(page->gridMonitorTests->item(zeros, TO2SensorsPage::kResultColumn)->text(),
                  "not completed");
        EXPECT_EQ(page->gridMonitorTests->item(zeros, TO2SensorsPage::kEcuColumn)->text(), "7E9");
        EXPECT_TRUE(page->gridMonitorTests->item(zeros, 0)->toolTip().contains("ECU 7E9"));
    }

    if (const QByteArray dir = qgetenv("TORQLYN_SCREENSHOT_DIR"); !dir.isEmpty() && !kline) {
        EXPECT_TRUE(w.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/o2-sensors-page.png")));
    }

    // Another page stops the polling.
    ShowPage("btnStart");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page->SensorThread->Running(); }, 10000));
}

INSTANTIATE_TEST_SUITE_P(Chips, O2SensorsPageTest,
                         ::testing::Values(TChipCase{"elm323",
                                                     nullptr,
                                                     23,
                                                     "Monitor tests: 18 passed, 1 failed",
                                                     "Test $03 - Component $01",
                                                     {"200", "300", "", "", "FAIL", ""}},
                                           TChipCase{"elm327",
                                                     "can-two-ecus.ini",
                                                     18,
                                                     "Monitor tests: 16 passed, 1 failed, 1 not completed",
                                                     "Catalyst Monitor Bank 1 - Test $80",
                                                     {"0.750", "0.000", "0.500", "ratio", "FAIL", "7E8"}}),
                         [](const auto& info) { return std::string(info.param.chip); });

// PID $13 without an answer: the page says why it shows no sensors, and the
// tests are read all the same.
TEST_F(PagesTest, O2SensorsWithoutTheirLocationsSayWhy) {
    TfMain& w = OpenOnSimulator("[faults]\nfault = status,cmd=0113,word=NO DATA\n");
    ShowPage("btnO2Sensor");
    TO2SensorsPage* page = w.O2SensorsPage;
    ASSERT_TRUE(ReadAndWait(page));
    EXPECT_EQ(page->gridO2Sensors->rowCount(), 0);
    EXPECT_TRUE(page->labSensorReason->isVisible());
    EXPECT_EQ(page->labSensorReason->text(), "Oxygen sensors not read (no answer to 0113)");
    EXPECT_EQ(page->labTestSummary->text(), "Monitor tests: 4 passed, 1 failed");
}

// A car with wide-band sensor 1 ($24 with its voltage, $34 with its current):
// both follow the sensor's narrow-band row with their live values; a wide-band
// PID that does not answer says why it was not read.
struct TWideBandCase {
    const char* name;
    const char* faults;  // added to the car's scenario
    bool failing;        // $34 does not answer
};

void PrintTo(const TWideBandCase& c, std::ostream* os) {
    *os << c.name;
}

class O2WideBandTest : public PagesTest, public ::testing::WithParamInterface<TWideBandCase> {};

TEST_P(O2WideBandTest, ShowsTheWideBandSensorsTheCarLists) {
    const TWideBandCase& c = GetParam();
    {
        TfMain& w = OpenOnSimulator(ScenarioFile("can-more-pids.ini") + c.faults, "elm327");
        ShowPage("btnO2Sensor");
        TO2SensorsPage* page = w.O2SensorsPage;
        ASSERT_TRUE(ReadAndWait(page));
        const QTableWidget* grid = page->gridO2Sensors;
        EXPECT_EQ(Column(grid, 1), (QStringList{"14", "24", "34", "15", "18", "19"}));
        EXPECT_EQ(Column(grid, 0).value(1), "O2 Sensor Bank 1 - Sensor 1 (wide band)");
        EXPECT_EQ(Column(grid, 0).value(2), "O2 Sensor Bank 1 - Sensor 1 (wide band)");
        EXPECT_FALSE(grid->isColumnHidden(TO2SensorsPage::kLambdaColumn));
        EXPECT_EQ(grid->horizontalHeaderItem(TO2SensorsPage::kLambdaColumn)->text(), "Equivalence Ratio");
        const QRegularExpression lambda(QStringLiteral("^\\d\\.\\d{3}$"));
        const QRegularExpression voltage(QStringLiteral("^\\d\\.\\d{3} V$"));
        const QRegularExpression current(QStringLiteral("^current -?\\d+\\.\\d{3} mA$"));
        const QRegularExpression notRead(QStringLiteral("^not read \\(.+\\)$"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QStringList values = Column(grid, 2);
                const QStringList ratios = Column(grid, TO2SensorsPage::kLambdaColumn);
                return voltage.match(values.value(0)).hasMatch() &&
                       voltage.match(values.value(1)).hasMatch() &&
                       lambda.match(ratios.value(1)).hasMatch() &&
                       (c.failing ? notRead.match(values.value(2)).hasMatch() && ratios.value(2).isEmpty()
                                  : current.match(values.value(2)).hasMatch() &&
                                        lambda.match(ratios.value(2)).hasMatch());
            },
            10000))
            << Column(grid, 2).join(" | ").toStdString() << " / "
            << Column(grid, TO2SensorsPage::kLambdaColumn).join(" | ").toStdString();
        // The narrow-band rows have no ratio; the wide-band rows no trim.
        EXPECT_EQ(Column(grid, TO2SensorsPage::kLambdaColumn).value(0), "");
        EXPECT_EQ(Column(grid, 3).value(1), "");
        ShowPage("btnStart");
        EXPECT_TRUE(QTest::qWaitFor([&] { return !page->SensorThread->Running(); }, 10000));
    }
}

INSTANTIATE_TEST_SUITE_P(Cars, O2WideBandTest,
                         ::testing::Values(TWideBandCase{"answers", "", false},
                                           TWideBandCase{"currentNotRead",
                                                         "\n[faults]\nfault = status,cmd=0134,word=NO DATA\n",
                                                         true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PagesTest, O2SensorsReadIsGuardedBeforeAnyInitialisation) {
    TfMain& w = Open();
    ShowPage("btnO2Sensor");
    QTest::mouseClick(w.O2SensorsPage->btnO2Read, Qt::LeftButton);
    EXPECT_EQ(LogEvents().last(), QStringLiteral(" - Read O2 sensors"));
    EXPECT_TRUE(SentCommands().isEmpty());
    EXPECT_EQ(DialogTexts(), QStringList{strLinkLostMessage});
    EXPECT_EQ(w.O2SensorsPage->gridMonitorTests->rowCount(), 0);
}

TEST_F(PagesTest, O2SensorsPageNamesItsControlsForScreenReaders) {
    TfMain& w = Open();
    const TO2SensorsPage* page = w.O2SensorsPage;
    for (const QWidget* control : std::initializer_list<const QWidget*>{
             page->gridO2Sensors, page->labSensorReason, page->gridMonitorTests, page->btnO2Read,
             page->btnO2Stop, page->barO2Busy, page->labTestSummary})
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
    QStringList headings;
    for (const QLabel* l : page->findChildren<QLabel*>())
        if (l != page->labTestSummary && l != page->labSensorReason)
            headings << l->text();
    EXPECT_EQ(headings, (QStringList{"Oxygen Sensors", "On-Board Monitor Tests"}));
}

// The read runs in the page's polling thread: the window answers while it is
// under way (a timer fires, a click on "Stop" is taken), and "Stop" ends it
// early with the tests read so far and a line that says it was stopped. A
// second "Read" then reads everything again.
TEST_F(PagesTest, O2ReadLeavesTheWindowAnsweringAndStopEndsIt) {
    // Each service $06 answer comes late, so the read lasts long enough to watch.
    TfMain& w = OpenOnSimulator("[faults]\nfault = split,cmd=06*,chunk=4,gap=25\n");
    ShowPage("btnO2Sensor");
    TO2SensorsPage* page = w.O2SensorsPage;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    QTest::mouseClick(page->btnO2Read, Qt::LeftButton);
    ASSERT_TRUE(page->Reading());
    EXPECT_TRUE(page->barO2Busy->isVisible());
    // The timer goes on firing while the read is under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 5; }, 10000));
    EXPECT_TRUE(page->Reading()) << "the read ended before the window was seen answering";
    // Once the sensors are in, Stop.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return page->gridO2Sensors->rowCount() > 0 || !page->Reading(); }, 10000));
    if (const QByteArray dir = qgetenv("TORQLYN_SCREENSHOT_DIR"); !dir.isEmpty() && page->Reading()) {
        EXPECT_TRUE(w.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/o2-sensors-reading.png")));
    }
    QTest::mouseClick(page->btnO2Stop, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->Reading(); }, 30000));
    EXPECT_EQ(page->labTestSummary->text(),
              QStringLiteral("Monitor tests: not read (%1)").arg(strTestsStopped));
    ASSERT_TRUE(page->LastTests().has_value());
    EXPECT_FALSE(page->LastTests()->Read);
    EXPECT_LT(page->gridMonitorTests->rowCount(), 23);
    EXPECT_TRUE(page->btnO2Read->isEnabled());
    EXPECT_FALSE(page->barO2Busy->isVisible());

    // Read again while the sensors are polled: the whole read, then polling again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->SensorThread->Running(); }, 10000));
    ASSERT_TRUE(ReadAndWait(page));
    EXPECT_EQ(page->labTestSummary->text(), QStringLiteral("Monitor tests: 18 passed, 1 failed"));
    EXPECT_EQ(page->gridMonitorTests->rowCount(), 23);
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->SensorThread->Running(); }, 10000));

    // Leaving the page ends a read as "Stop" does, and "Update" then finds no
    // thread that starts again by itself.
    QTest::mouseClick(page->btnO2Read, Qt::LeftButton);
    ASSERT_TRUE(page->Reading());
    ShowPage("btnStart");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page->SensorThread->Running(); }, 30000));
    EXPECT_FALSE(page->Reading());
    EXPECT_TRUE(page->labTestSummary->text().startsWith(QStringLiteral("Monitor tests: not read (")))
        << page->labTestSummary->text().toStdString();
    PressUpdate();
    EXPECT_FALSE(page->SensorThread->Running());
    EXPECT_FALSE(LinkFailed);
}
