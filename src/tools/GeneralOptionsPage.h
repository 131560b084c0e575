// The "General Options" page: the COM port the program uses and the unit
// system of the values (both stored in the settings key), and the
// auto-detect choice this version does not offer yet.
#pragma once

#include <QWidget>

#include "j1979/Units.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QRadioButton;

class TGeneralOptionsPage : public QWidget {
    Q_OBJECT
  public:
    explicit TGeneralOptionsPage(QWidget* parent = nullptr);

    // Makes names the items of COM_CB, with nothing chosen.
    void SetPortList(const QStringList& names);
    // Chooses name among the items; when it is not there, nothing is chosen
    // and the field shows the name.
    void SelectPort(const QString& name);
    // Checks the button of system; nothing is stored or changed.
    void ShowUnitSystem(TUnitSystem system);

    QGroupBox* gbComPort = nullptr;
    QComboBox* COM_CB = nullptr;
    QCheckBox* cbAutoDetect = nullptr;
    QGroupBox* gbSystem = nullptr;
    QRadioButton* rbMetric = nullptr;
    QRadioButton* rbUS = nullptr;

  public Q_SLOTS:
    // The chosen port becomes ComPort's port and is stored; the next
    // initialisation uses it.
    void COM_CBChange();
    // The button the user checked becomes the unit system in use: the sensor
    // tables' units follow (values of the other units cleared), the log and the
    // settings key hear of it, and UnitsChanged tells the pages.
    void rbSystemClick();

  Q_SIGNALS:
    void UnitsChanged();
};
