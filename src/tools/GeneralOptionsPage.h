// The "General Options" page: the COM port the program uses (stored in the
// settings key), and the auto-detect and unit choices this version does not
// offer yet.
#pragma once

#include <QWidget>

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
    // Chooses name among the items; no selection when it is not there.
    void SelectPort(const QString& name);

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
};
