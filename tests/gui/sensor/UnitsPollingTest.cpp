// Polling in US units: the stored choice read at start-up, and the grid, the
// Real Time Data view with its chart, and the dashboard's read-outs, needles
// and dials showing the test car's metric answers converted.
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTableWidget>

#include "SensorPageFixture.h"
#include "j1979/Units.h"
#include "link/OBD_ComPort.h"
#include "pages/DashBoardView.h"
#include "pages/LcdReadout.h"
#include "pages/RealTimeView.h"
#include "pages/SensorDataPage.h"
#include "widgets/Gauge.h"
#include "widgets/StripChart.h"

namespace {

struct TMetricAfter {
    ~TMetricAfter() { SetUnitSystem(TUnitSystem::Metric); }
};

// The value and unit cells of pid's row.
QStringList GridCells(const TSensorDataPage& page, const QString& pid) {
    for (int r = 0; r < page.SensorDataGrid->rowCount(); ++r)
        if (page.SensorDataGrid->item(r, 2) && page.SensorDataGrid->item(r, 2)->text() == pid)
            return {page.SensorDataGrid->item(r, 4)->text(), page.SensorDataGrid->item(r, 5)->text()};
    return {};
}

}  // namespace

TEST_F(SensorPageTest, InUsUnitsEveryViewShowsTheConvertedValues) {
    const TMetricAfter metricAfter;
    {
        auto key = OpenSettingsKey();
        key->setValue(QStringLiteral("Units"), QStringLiteral("us"));
        key->sync();
    }
    TSensorDataPage& page = OpenPage();
    ASSERT_EQ(UnitSystem(), TUnitSystem::Us);
    // The test car: 50 km/h, coolant 50 °C, intake air 20 °C, 750 rpm, load 50.2 %.
    StartPolling();
    ASSERT_TRUE(WaitCycles(1));
    EXPECT_EQ(GridCells(page, "0D"), (QStringList{"31", "mph"}));
    EXPECT_EQ(GridCells(page, "05"), (QStringList{"122", "\u00B0F"}));
    EXPECT_EQ(GridCells(page, "0F"), (QStringList{"68", "\u00B0F"}));
    EXPECT_EQ(GridCells(page, "0C"), (QStringList{"  750", "U/min"}));
    EXPECT_EQ(GridCells(page, "04"), (QStringList{"50.2", "%"}));

    TRealTimeView& view = *page.RealTimeView;
    page.tcSensordata->setCurrentIndex(1);
    ASSERT_TRUE(WaitCycles(2));
    ASSERT_EQ(view.ChosenPids(), (QStringList{"0C", "0D"}));
    EXPECT_EQ(view.FlatPanel29->text(), QStringLiteral("31"));
    EXPECT_EQ(view.labSD2Unit->text(), QStringLiteral("mph"));
    EXPECT_EQ(view.chtRealTime->SeriesUnit(1), QStringLiteral("mph"));
    EXPECT_EQ(view.chtRealTime->LastValue(1), 31.0);

    TDashBoardView& dash = *page.DashBoardView;
    page.tcSensordata->setCurrentIndex(2);
    ASSERT_TRUE(WaitCycles(2));
    EXPECT_EQ(dash.labDB_LCD_KMH->Text(), QStringLiteral("31"));
    EXPECT_DOUBLE_EQ(dash.labBD_ANALOG_KMH->Position(), 31);
    EXPECT_DOUBLE_EQ(dash.labBD_ANALOG_WATER->Position(), 122);
    EXPECT_EQ(dash.labBD_ANALOG_KMH->Caption, QStringLiteral("mph"));
    EXPECT_EQ(dash.labBD_ANALOG_WATER->Scale, 240);
    page.btnSensorsStop->click();
    ASSERT_TRUE(WaitStopped());
}
