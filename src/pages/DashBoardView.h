// The "Dashboard" page of the sensor data notebook: four gauges, two LCD
// read-outs, the four boxes that switch the quantities on and off and under
// the dials a list for each that chooses what it shows, on black. The page
// reads the dashboard record after each polling cycle.
#pragma once

#include <QWidget>
#include <array>

#include "j1979/DashBoard.h"
#include "j1979/SensorTable.h"

class QCheckBox;
class QComboBox;
class QLabel;
class TGauge;
class TLcdReadout;

class TDashBoardView : public QWidget {
    Q_OBJECT
  public:
    explicit TDashBoardView(QWidget* parent = nullptr);

    // The hand-over's part for the dashboard, in the order large right
    // (engine speed), large left (vehicle speed), small left (coolant), small
    // right (load). A text that does not convert raises EConvertError and the
    // steps after it do not run; a quantity never read (its text empty) shows
    // an empty read-out and leaves its needle.
    void UpdateDashBoard();
    // Each dial's caption and scale in the unit system in use: the first four
    // quantities as the dashboard always had them (metric: km/h and °C; US:
    // mph and °F), any other from its range in SAE J1979 in the shown unit.
    void ShowUnits();
    // Offers in each dial's list the quantities of the PIDs table's rows say
    // the car supports (DialChoices), and the dial's own quantity. A list is
    // refilled only when its offer changed, so that an open list stays open.
    void FillChoices(const TSensorTable& table);
    // The quantity dial (TDashDial) shows; a user's choice in its list does the same.
    void ChooseQuantity(int dial, const TDialQuantity& quantity);
    TDialQuantity Quantity(int dial) const { return quantities_[static_cast<std::size_t>(dial)]; }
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
    // What each dial shows, with the label beside it.
    QComboBox* cbBD_CHOICE_KMH = nullptr;
    QComboBox* cbBD_CHOICE_RPM = nullptr;
    QComboBox* cbBD_CHOICE_WATER = nullptr;
    QComboBox* cbBD_CHOICE_LOAD = nullptr;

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
    void Converting(int dial, const QString& text, F&& show);
    // The parts of one dial, by TDashDial.
    TGauge* Gauge(int dial) const;
    TLcdReadout* Lcd(int dial) const;  // nullptr for the small dials
    QCheckBox* Box(int dial) const;
    QComboBox* List(int dial) const;
    // The box's state into the record, and the dial's look when it is off.
    void BoxClicked(int dial);
    // The dial's caption and scale for its quantity in the units in use.
    void LayDial(int dial);
    // Whether the dial shows the quantity it was made for, laid out as ever.
    bool ShowsItsOwn(int dial) const;
    // The needle's place for a value text of the dial's quantity.
    double Position(int dial, const QString& text) const;
    // The list's items: its dial's quantity among those offered (by their
    // place in DialChoices), in PID order.
    void FillList(int dial, const std::vector<bool>& offered);

    QString lastFailure_;
    std::array<TDialQuantity, kDashDials> quantities_{};
    // What a needle's number is divided by on a dial whose caption says "x1000".
    std::array<double, kDashDials> divisors_{1, 1, 1, 1};
};
