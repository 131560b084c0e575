#include "tools/GeneralOptionsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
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
    COM_CB->setEditable(false);  // choose only, no typing
    COM_CB->setGeometry(12, 22, 176, 22);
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
}

void TGeneralOptionsPage::SetPortList(const QStringList& names) {
    COM_CB->clear();
    COM_CB->addItems(names);
    COM_CB->setCurrentIndex(-1);
}

void TGeneralOptionsPage::SelectPort(const QString& name) {
    COM_CB->setCurrentIndex(COM_CB->findText(name));
}

void TGeneralOptionsPage::COM_CBChange() {
    RunAction([this] {
        if (ComPort == nullptr)
            return;
        // The name is taken before the reopen, so a port that does not open
        // keeps it all the same.
        ComPort->SetPort(COM_CB->currentText());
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
