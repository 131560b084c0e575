#include "tools/GeneralOptionsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QVBoxLayout>

#include "j1979/SensorTable.h"
#include "j1979/Units.h"
#include "link/ActivityLog.h"
#include "link/OBD_ComPort.h"
#include "widgets/Dialogs.h"

TGeneralOptionsPage::TGeneralOptionsPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("General Options"));

    gbComPort = new QGroupBox(QStringLiteral("COM-Port"), this);
    gbComPort->setObjectName(QStringLiteral("gbComPort"));
    gbComPort->setGeometry(16, 16, 200, 80);
    COM_CB = new QComboBox(gbComPort);
    COM_CB->setObjectName(QStringLiteral("COM_CB"));
    // The ports found, and any path typed: a /dev/serial/by-id name, an
    // rfcomm link, a socket:// address. A typed name is kept as typed, not
    // added to the list of the ports found.
    COM_CB->setEditable(true);
    COM_CB->setInsertPolicy(QComboBox::NoInsert);
    COM_CB->setGeometry(12, 22, 176, 22);
    COM_CB->setAccessibleName(QStringLiteral("COM-Port"));
    COM_CB->lineEdit()->setAccessibleName(QStringLiteral("COM-Port"));
    COM_CB->setToolTip(QStringLiteral("A port found, or a path or socket://HOST:PORT typed in"));
    cbAutoDetect = new QCheckBox(QStringLiteral("Auto detect"), gbComPort);
    cbAutoDetect->setObjectName(QStringLiteral("cbAutoDetect"));
    cbAutoDetect->setEnabled(false);
    cbAutoDetect->setGeometry(12, 50, 176, 20);

    gbSystem = new QGroupBox(QStringLiteral("System"), this);
    gbSystem->setObjectName(QStringLiteral("gbSystem"));
    gbSystem->setGeometry(16, 108, 200, 76);
    rbMetric = new QRadioButton(QStringLiteral("Metric"), gbSystem);
    rbMetric->setObjectName(QStringLiteral("rbMetric"));
    rbMetric->setChecked(true);
    rbMetric->setGeometry(12, 22, 176, 20);
    rbUS = new QRadioButton(QStringLiteral("US"), gbSystem);
    rbUS->setObjectName(QStringLiteral("rbUS"));
    rbUS->setGeometry(12, 46, 176, 20);
    rbMetric->setAccessibleName(QStringLiteral("Metric units"));
    rbUS->setAccessibleName(QStringLiteral("US units"));
    // A click of the user's changes the units; ShowUnitSystem does not.
    connect(rbMetric, &QRadioButton::clicked, this, &TGeneralOptionsPage::rbSystemClick);
    connect(rbUS, &QRadioButton::clicked, this, &TGeneralOptionsPage::rbSystemClick);

    // Only a choice by the user stores the port; filling and preselecting the
    // list at start-up must not.
    connect(COM_CB, &QComboBox::activated, this, &TGeneralOptionsPage::COM_CBChange);
    // A name typed in counts once it is finished (Return, or the field left),
    // and only when it is another port than the one in use.
    connect(COM_CB->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        const QString typed = COM_CB->currentText().trimmed();
        if (ComPort != nullptr && !typed.isEmpty() && typed != ComPort->Port())
            COM_CBChange();
    });
}

void TGeneralOptionsPage::SetPortList(const QStringList& names) {
    COM_CB->clear();
    COM_CB->addItems(names);
    // Adding items to an empty combo box selects the first one, so the selection is taken back
    // here.
    COM_CB->setCurrentIndex(-1);
}

void TGeneralOptionsPage::SelectPort(const QString& name) {
    COM_CB->setCurrentIndex(COM_CB->findText(name));
    // A name the machine does not list (a by-id path, a socket:// address)
    // still shows as the port in use.
    if (COM_CB->currentIndex() < 0)
        COM_CB->setEditText(name);
}

void TGeneralOptionsPage::COM_CBChange() {
    RunAction([this] {
        if (ComPort == nullptr)
            return;
        // The name is taken before the reopen, so a port that does not open
        // keeps it all the same.
        ComPort->SetPort(COM_CB->currentText().trimmed());
        auto key = OpenSettingsKey();
        ComPort->StoreSettings(*key);
    });
}

void TGeneralOptionsPage::ShowUnitSystem(TUnitSystem system) {
    (system == TUnitSystem::Us ? rbUS : rbMetric)->setChecked(true);
}

void TGeneralOptionsPage::rbSystemClick() {
    const TUnitSystem chosen = rbUS->isChecked() ? TUnitSystem::Us : TUnitSystem::Metric;
    if (chosen == UnitSystem())
        return;
    RunAction([this, chosen] {
        SetUnitSystem(chosen);
        for (TSensorTable* table : {SensorTable, FreezeSensorTable})
            if (table != nullptr)
                ShowUnitsIn(*table);
        if (LogFileIsOpen())
            WriteLogEvent(QStringLiteral(" - Units: ") +
                          (chosen == TUnitSystem::Us ? QStringLiteral("US") : QStringLiteral("Metric")));
        Q_EMIT UnitsChanged();
        auto key = OpenSettingsKey();
        StoreUnitSystem(*key, chosen);
    });
}
