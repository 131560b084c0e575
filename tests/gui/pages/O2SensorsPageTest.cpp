// The "O2Sensors" page in the window against the simulator over the real port,
// on the K-line and on CAN: "Read" with its log line and the guard, the
// sensors with live values while the page is shown, the tests with their
// limits and PASS or FAIL drawn with the lists' pictures.
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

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

}  // namespace

struct TChipCase {
    const char* chip;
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
    TfMain& w = OpenOnSimulator({}, c.chip);
    ShowPage("btnO2Sensor");
    TO2SensorsPage* page = w.O2SensorsPage;
    ASSERT_TRUE(page->isVisible());
    EXPECT_TRUE(BuildReportContent(w.ReportReadings()).Tests.isEmpty());
    const int before = static_cast<int>(LogEvents().size());
    QTest::mouseClick(page->btnO2Read, Qt::LeftButton);
    EXPECT_EQ(LogEvents().value(before), QStringLiteral(" - Read O2 sensors"));
    EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join('\n').toStdString();

    // PID $13 = $33: two banks of two sensors.
    EXPECT_EQ(Column(page->gridO2Sensors, 0),
              (QStringList{"O2 Sensor Bank 1 - Sensor 1", "O2 Sensor Bank 1 - Sensor 2",
                           "O2 Sensor Bank 2 - Sensor 1", "O2 Sensor Bank 2 - Sensor 2"}));
    EXPECT_EQ(Column(page->gridO2Sensors, 1), (QStringList{"14", "15", "18", "19"}));
    // The polling thread fills the live values while the page is shown.
    QTRY_VERIFY_WITH_TIMEOUT(Column(page->gridO2Sensors, 2).filter(QStringLiteral("V - ")).size() == 4,
                             10000);

    EXPECT_EQ(page->gridMonitorTests->rowCount(), c.tests);
    EXPECT_EQ(page->labTestSummary->text(), QString::fromLatin1(c.summary));
    // The report has the same line, the first read without it.
    EXPECT_EQ(BuildReportContent(w.ReportReadings()).Tests.Columns,
              QList<QStringList>{{QString::fromLatin1(c.summary)}});
    const int row = RowOf(page->gridMonitorTests, QString::fromLatin1(c.failing));
    ASSERT_GE(row, 0);
    QStringList cells;
    for (int col = 1; col < page->gridMonitorTests->columnCount(); ++col)
        cells << page->gridMonitorTests->item(row, col)->text();
    EXPECT_EQ(cells, c.failingRow);
    // A threshold the ECU works with is no result: no verdict, no picture.
    const int threshold =
        RowOf(page->gridMonitorTests,
              QStringLiteral("O2 Sensor Bank 1 - Sensor 1 - Rich to lean sensor threshold voltage"));
    ASSERT_GE(threshold, 0);
    const bool kline = QString::fromLatin1(c.chip) == QStringLiteral("elm323");
    EXPECT_EQ(page->gridMonitorTests->item(threshold, TO2SensorsPage::kResultColumn)->text(),
              kline ? QString() : QStringLiteral("PASS"));

    if (const QByteArray dir = qgetenv("TORQLYN_SCREENSHOT_DIR"); !dir.isEmpty() && !kline) {
        EXPECT_TRUE(w.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/o2-sensors-page.png")));
    }

    // Another page stops the polling.
    ShowPage("btnStart");
    QTRY_VERIFY_WITH_TIMEOUT(!page->SensorThread->Running(), 10000);
}

INSTANTIATE_TEST_SUITE_P(Chips, O2SensorsPageTest,
                         ::testing::Values(TChipCase{"elm323",
                                                     23,
                                                     "Monitor tests: 18 passed, 1 failed",
                                                     "Test $03 - Component $01",
                                                     {"200", "300", "", "", "FAIL"}},
                                           TChipCase{"elm327",
                                                     13,
                                                     "Monitor tests: 12 passed, 1 failed",
                                                     "Catalyst Monitor Bank 1 - Test $80",
                                                     {"0.750", "0.000", "0.500", "ratio", "FAIL"}}),
                         [](const auto& info) { return std::string(info.param.chip); });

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
             page->gridO2Sensors, page->gridMonitorTests, page->btnO2Read, page->labTestSummary})
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
    QStringList headings;
    for (const QLabel* l : page->findChildren<QLabel*>())
        if (l != page->labTestSummary)
            headings << l->text();
    EXPECT_EQ(headings, (QStringList{"Oxygen Sensors", "On-Board Monitor Tests"}));
}
