// The "System: Metric / US" group of the options page: the choice is stored
// with the other options and used at the next start, the sensor grid, the
// dials and the chart follow it, and a damaged setting gives metric units
// with a word in the log.
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSettings>
#include <QTableWidget>

#include "ShellFixture.h"
#include "j1979/SensorTable.h"
#include "j1979/Units.h"
#include "link/OBD_ComPort.h"
#include "pages/DashBoardView.h"
#include "pages/RealTimeView.h"
#include "pages/SensorDataPage.h"
#include "tools/GeneralOptionsPage.h"
#include "widgets/Gauge.h"

namespace {

// The unit system is the program's: what a test chose does not reach the next.
struct TMetricAfter {
    ~TMetricAfter() { SetUnitSystem(TUnitSystem::Metric); }
};

QString StoredUnits() {
    return OpenSettingsKey()->value(QStringLiteral("Units")).toString();
}

// The grid's value and unit cells of the row of pid ("0D").
QStringList GridCells(const TfMain& w, const QString& pid) {
    QTableWidget* grid = w.SensorDataPage->SensorDataGrid;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 2) != nullptr && grid->item(r, 2)->text() == pid)
            return {grid->item(r, 4)->text(), grid->item(r, 5)->text()};
    return {};
}

// The engine as if it had answered 0D with 100 km/h and 05 with 0 °C.
void ReadSpeedAndCoolant() {
    for (const auto& [pid, reply] : {std::pair{0x0D, "410D64"}, std::pair{0x05, "410528"}}) {
        TSensorData& row = (*SensorTable)[static_cast<std::size_t>(pid - 1)];
        row.Supported = row.Enabled = true;
        row.Value = DecodePidValue(pid, QString::fromLatin1(reply), 5);
    }
}

}  // namespace

TEST_F(ShellTest, TheUnitChoiceIsStoredAndTheGridDialsAndChartFollowIt) {
    const TMetricAfter metricAfter;
    TfMain& w = Open();
    TGeneralOptionsPage* options = w.GeneralOptionsPage;
    EXPECT_TRUE(options->gbSystem->isEnabled());
    EXPECT_TRUE(options->rbMetric->isChecked());
    EXPECT_FALSE(options->rbUS->accessibleName().isEmpty());
    ReadSpeedAndCoolant();
    w.SensorDataPage->FillSensorGrid();
    EXPECT_EQ(GridCells(w, QStringLiteral("0D")), (QStringList{"100", "km/h"}));

    options->rbUS->click();
    EXPECT_EQ(UnitSystem(), TUnitSystem::Us);
    EXPECT_EQ(StoredUnits(), QStringLiteral("us"));
    EXPECT_TRUE(LogEvents().contains(QStringLiteral(" - Units: US"))) << LogEvents().join('\n').toStdString();
    // A value read in km/h is not shown as mph: not read until the next cycle.
    EXPECT_EQ(GridCells(w, QStringLiteral("0D")), (QStringList{"", "mph"}));
    ReadSpeedAndCoolant();
    w.SensorDataPage->FillSensorGrid();
    EXPECT_EQ(GridCells(w, QStringLiteral("0D")), (QStringList{"62", "mph"}));
    EXPECT_EQ(GridCells(w, QStringLiteral("05")), (QStringList{"32", "\u00B0F"}));
    const TDashBoardView* dash = w.SensorDataPage->DashBoardView;
    EXPECT_EQ(dash->labBD_ANALOG_KMH->Caption, QStringLiteral("mph"));
    EXPECT_EQ(dash->labBD_ANALOG_KMH->Scale, 140);
    EXPECT_EQ(dash->labBD_ANALOG_WATER->Caption, QStringLiteral("\u00B0F"));
    EXPECT_EQ(dash->labBD_ANALOG_WATER->accessibleName(), QStringLiteral("\u00B0F"));
    // The chart's lists offer the read rows; the chosen one's unit is the US one.
    const TRealTimeView* chart = w.SensorDataPage->RealTimeView;
    const qsizetype speedList = chart->ChosenPids().indexOf(QStringLiteral("0D"));
    ASSERT_GE(speedList, 0) << chart->ChosenPids().join(' ').toStdString();
    EXPECT_EQ((speedList == 0 ? chart->labSD1Unit : chart->labSD2Unit)->text(), QStringLiteral("mph"));

    // The next start takes the stored choice.
    window_.reset();
    SetUnitSystem(TUnitSystem::Metric);
    TfMain& again = Open();
    EXPECT_EQ(UnitSystem(), TUnitSystem::Us);
    EXPECT_TRUE(again.GeneralOptionsPage->rbUS->isChecked());
    EXPECT_EQ((*SensorTable)[0x0D - 1].Unit, QStringLiteral("mph"));

    again.GeneralOptionsPage->rbMetric->click();
    EXPECT_EQ(StoredUnits(), QStringLiteral("metric"));
    EXPECT_EQ((*SensorTable)[0x0D - 1].Unit, QStringLiteral("km/h"));
    EXPECT_EQ(again.SensorDataPage->DashBoardView->labBD_ANALOG_KMH->Caption, QStringLiteral("km/h"));
    EXPECT_EQ(again.SensorDataPage->DashBoardView->labBD_ANALOG_KMH->Scale, 220);
}

TEST_F(ShellTest, ADamagedUnitSettingGivesMetricUnitsAndSaysSo) {
    const TMetricAfter metricAfter;
    {
        auto key = OpenSettingsKey();
        key->setValue(QStringLiteral("Port"), QStringLiteral("COM1"));
        key->setValue(QStringLiteral("Units"), QStringLiteral("furlongs"));
        key->sync();
    }
    SetUnitSystem(TUnitSystem::Us);  // whatever came before
    TfMain& w = Open();
    EXPECT_EQ(UnitSystem(), TUnitSystem::Metric);
    EXPECT_TRUE(w.GeneralOptionsPage->rbMetric->isChecked());
    EXPECT_EQ((*SensorTable)[0x05 - 1].Unit, QStringLiteral("\u00B0C"));
    EXPECT_TRUE(LogEvents().contains(
        QStringLiteral(" - Units setting \"furlongs\" is neither metric nor us: metric units")))
        << LogEvents().join('\n').toStdString();
    EXPECT_TRUE(w.StartupFailures().isEmpty());
}
