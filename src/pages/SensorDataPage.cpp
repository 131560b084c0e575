#include "pages/SensorDataPage.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "j1979/OBD_J1979.h"
#include "widgets/Dialogs.h"

TSensorDataPage::TSensorDataPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Sensordaten"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    nbSensordata = new QTabWidget(this);
    nbSensordata->setObjectName(QStringLiteral("nbSensordata"));
    layout->addWidget(nbSensordata);

    auto* table = new QWidget(nbSensordata);
    table->setObjectName(QStringLiteral("Tabelle"));
    auto* tableLayout = new QVBoxLayout(table);
    SensorDataGrid = new QTableWidget(1, 6, table);
    SensorDataGrid->setObjectName(QStringLiteral("SensorDataGrid"));
    SensorDataGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SensorDataGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    SensorDataGrid->verticalHeader()->hide();
    const int widths[] = {15, 17, 22, 228, 101, 42};
    for (int c = 0; c < 6; ++c) SensorDataGrid->setColumnWidth(c, widths[c]);
    tableLayout->addWidget(SensorDataGrid);
    cbShowNotSupported = new QCheckBox(QStringLiteral("Show not Supported"), table);
    cbShowNotSupported->setObjectName(QStringLiteral("cbShowNotSupported"));
    tableLayout->addWidget(cbShowNotSupported);
    connect(cbShowNotSupported, &QCheckBox::clicked, this,
            [this] { RunAction([this] { FillSensorGrid(); }); });
    nbSensordata->addTab(table, QStringLiteral("Tabelle"));

    auto* single = new QWidget(nbSensordata);
    single->setObjectName(QStringLiteral("Einzeln"));
    nbSensordata->addTab(single, QStringLiteral("Einzeln"));
    auto* dashboard = new QWidget(nbSensordata);
    dashboard->setObjectName(QStringLiteral("Dashboard"));
    nbSensordata->addTab(dashboard, QStringLiteral("Dashboard"));
}

void TSensorDataPage::SetColumnHeads() {
    SensorDataGrid->setHorizontalHeaderLabels({QStringLiteral(" E"), QStringLiteral(" S"),
                                               QStringLiteral("PID"), QStringLiteral("Sensor"),
                                               QStringLiteral("Value"), QString()});
}

void TSensorDataPage::FillSensorGrid() {
    const bool all = cbShowNotSupported->isChecked();
    int count = 0;
    SensorDataGrid->setRowCount(1);
    for (int i = 0; i < 32; ++i) {
        const TSensorData& row = (*SensorTable)[static_cast<std::size_t>(i)];
        if (!row.Listed || !(all || row.Supported))
            continue;
        SensorDataGrid->setRowCount(count + 1);
        const QString cells[] = {
            row.Enabled ? QStringLiteral("1") : QStringLiteral("0"),
            row.Supported ? QStringLiteral("1") : QStringLiteral("0"),
            row.PIDText,
            row.Name,
            row.Enabled ? row.Value : QStringLiteral("N/A"),
            row.Unit,
        };
        for (int c = 0; c < 6; ++c) SensorDataGrid->setItem(count, c, new QTableWidgetItem(cells[c]));
        ++count;
    }
    // One data row stays even when nothing is listed, as a string grid keeps it.
    if (count == 0) {
        SensorDataGrid->clearContents();
        SensorDataGrid->setRowCount(1);
    }
}

void TSensorDataPage::ShowTablePage() {
    nbSensordata->setCurrentIndex(0);
}
