// The right half of the "Start" page: MIL, number of stored codes, readiness
// monitors and the vehicle's identification, as the last initialisation (or
// "Read" on the trouble code page) found them. It never asks the vehicle.
#pragma once

#include <QSize>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "j1979/MonitorStatus.h"

class QComboBox;
class QLabel;
class QLineEdit;

class TStatusOverview : public QWidget {
    Q_OBJECT
  public:
    explicit TStatusOverview(QWidget* parent = nullptr);

    void ShowMILStatus(bool on);
    void UpdateStatusOverview(const TMonitorStatus& status);
    // The car's status is not known (its read failed, or the run stopped
    // before it): MIL, count and every monitor say "not read (why)" instead
    // of the texts of a clean car, and the picture is neither lamp.
    void ShowStatusNotRead(const QString& why);
    // What the page shows now: the record last shown, or none when it says
    // "not read" (NotRead then says why) or nothing was read yet. The report
    // is written from this, so that it says what the Start page says.
    const std::optional<TMonitorStatus>& ShownStatus() const { return shown_; }
    const QString& NotRead() const { return notRead_; }
    // The identification fields filled after the service $09 step.
    void ShowObdType(const QString& obdType);
    void ShowVehicleInformation(const QString& vin, const QStringList& calIds, const QStringList& cvns);

    static constexpr QSize kMilPictureSize{48, 32};

  private:
    // nullptr: nothing read yet, the spark ignition names with "N/A".
    void UpdateMoreMonitors(const TMonitorStatus* status);

  public:
    QLabel* MIL_Image = nullptr;
    QLabel* labMIL_Status = nullptr;
    QLabel* DTCCountLabel = nullptr;
    // Supported (_S) and completed (_C) label of each monitor, in the order
    // misfire, fuel system, components, catalyst, evaporative system, oxygen
    // sensor, oxygen sensor heater.
    QList<QLabel*> MonitorLabels;
    // The monitors past the seven (MoreMonitors): per row its name, supported
    // and completed label; rows the engine type has none for are hidden.
    QWidget* grpMoreMonitors = nullptr;
    QList<QLabel*> MoreMonitorLabels;
    QLineEdit* edOBDType = nullptr;
    QLineEdit* edVIN = nullptr;
    QComboBox* cbCIN = nullptr;
    QComboBox* cbCVN = nullptr;

  private:
    QList<QLabel*> fields() const;

    std::optional<TMonitorStatus> shown_;
    QString notRead_;
};
