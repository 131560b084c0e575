// The "Real Time Data" page of the sensor data notebook: two lists offering
// the sensors the ECU supports, under each a panel with the chosen sensor's
// value, large, and its unit; under them two more lists for a third and a
// fourth sensor (none at first) with their values small, and below a strip
// chart of the chosen values over the last minutes. While it is shown,
// polling asks for the chosen PIDs only.
#pragma once

#include <QStringList>
#include <QWidget>

#include "j1979/SensorTable.h"

class QComboBox;
class QLabel;
class TStripChart;

class TRealTimeView : public QWidget {
    Q_OBJECT
  public:
    explicit TRealTimeView(QWidget* parent = nullptr);

    // Offers the listed rows of table that the ECU supports, in PID order.
    // Each list keeps its choice while that sensor is still offered; a list
    // without one takes engine speed, vehicle speed or else the first ones.
    void FillSensorLists(const TSensorTable& table);
    // The PIDs chosen in cbSD1 and cbSD2 ("0C"); an empty text for a list
    // with nothing to choose.
    QStringList ChosenPids() const;
    // Every PID chosen in the four lists, in list order, each once; what
    // polling asks for while the view is shown.
    QStringList ShownPids() const;
    // The hand-over's part: the chosen rows' value texts in the panels and
    // on the chart, taken at timeMs (a steady clock's milliseconds).
    void UpdateRealTime(const TSensorTable& table, qint64 timeMs);
    // After the unit system changed: the chosen sensors' units from the
    // table, and the chart started afresh in them.
    void ShowUnits();

    QComboBox* cbSD1 = nullptr;
    QComboBox* cbSD2 = nullptr;
    // The third and fourth sensor: "(none)" or a sensor; their values beside.
    QComboBox* cbSD3 = nullptr;
    QComboBox* cbSD4 = nullptr;
    QLabel* labSD3Value = nullptr;
    QLabel* labSD4Value = nullptr;
    QLabel* FlatPanel23 = nullptr;
    QLabel* FlatPanel29 = nullptr;
    QLabel* labSD1Unit = nullptr;
    QLabel* labSD2Unit = nullptr;
    TStripChart* chtRealTime = nullptr;

  Q_SIGNALS:
    // A list's choice changed (by the user or by a new fill).
    void SensorsChosen();

  private:
    void SensorChosen(int list);
    // The value text in its panel, made smaller where it would not fit beside the unit.
    void ShowValue(int list, const QString& text);

    QComboBox* List(int list) const;
    // The PID chosen in a list; empty for none.
    QString PidOf(int list) const;

    // What each list offers, as the table's rows (names and units) stood.
    const TSensorTable* table_ = nullptr;
};
