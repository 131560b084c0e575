// The "Sensordaten" page: the current-data table of service $01 and, in later
// changes, the single values and the dashboard. The grid shows what
// SensorTable holds; it never asks the vehicle itself.
#pragma once

#include <QWidget>

class QCheckBox;
class QTabWidget;
class QTableWidget;

class TSensorDataPage : public QWidget {
    Q_OBJECT
  public:
    explicit TSensorDataPage(QWidget* parent = nullptr);

    // Writes the column heads (" E", " S", "PID", "Sensor", "Value").
    void SetColumnHeads();
    // Rebuilds the rows from SensorTable: listed rows that are supported, or
    // all listed rows when "Show not Supported" is ticked.
    void FillSensorGrid();
    void ShowTablePage();

    QTabWidget* nbSensordata = nullptr;
    QTableWidget* SensorDataGrid = nullptr;
    QCheckBox* cbShowNotSupported = nullptr;
};
