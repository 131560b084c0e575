// The "Dashboard" page of the sensor data notebook: four gauges, two LCD
// read-outs and the four boxes that switch the quantities on and off, shown
// on black. The page reads the dashboard record after each polling cycle.
#pragma once

#include <QWidget>

class QCheckBox;
class TGauge;
class TLcdReadout;

class TDashBoardView : public QWidget {
    Q_OBJECT
  public:
    explicit TDashBoardView(QWidget* parent = nullptr);

    // The hand-over's part for the dashboard, in the order engine speed,
    // vehicle speed, coolant, load. A text that does not convert raises
    // EConvertError and the steps after it do not run; a quantity never read
    // (its text empty) shows an empty read-out and leaves its needle.
    void UpdateDashBoard();
    // The speed and coolant dials' captions and scales in the unit system in
    // use (metric: km/h and °C; US: mph and °F).
    void ShowUnits();
    // Why the last update failed ("engine speed (PID 0C) was not answered"),
    // or empty.
    QString LastFailure() const { return lastFailure_; }

    TGauge* labBD_ANALOG_KMH = nullptr;
    TGauge* labBD_ANALOG_RPM = nullptr;
    TGauge* labBD_ANALOG_WATER = nullptr;
    TGauge* labBD_ANALOG_LOAD = nullptr;
    TLcdReadout* labDB_LCD_KMH = nullptr;
    TLcdReadout* labDB_LCD_RPM = nullptr;
    QCheckBox* cbBD_ANALOG_KMH = nullptr;
    QCheckBox* cbBD_ANALOG_WATER = nullptr;
    QCheckBox* cbBD_ANALOG_RPM = nullptr;
    QCheckBox* cbBD_ANALOG_LOAD = nullptr;

  public Q_SLOTS:
    void cbBD_ANALOG_KMHClick();
    void cbBD_ANALOG_RPMClick();
    void cbBD_ANALOG_WATERClick();
    void cbBD_ANALOG_LOADClick();

  private:
    // Clears a box that is still ticked and runs its click handling.
    void SwitchOff(QCheckBox* box, void (TDashBoardView::*click)());
    // Runs show, which converts text; a conversion error is noted for
    // LastFailure and raised again.
    template <class F>
    void Converting(const char* quantity, const char* pid, const QString& text, F&& show);

    QString lastFailure_;
};
