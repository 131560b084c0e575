// The "O2Sensors" page: the car's oxygen sensors with their live voltage and
// short term fuel trim, and the results of the on-board monitor tests
// (services $05 and $06) with the limits the ECU applied. "Read" finds the
// sensors and runs the tests in the page's polling thread, so the window goes
// on answering; "Stop" ends the read early. While the page is shown
// afterwards, the same thread keeps the sensors' values fresh.
#pragma once

#include <QList>
#include <QWidget>
#include <atomic>
#include <optional>

#include "j1979/MonitorTests.h"

struct TBitmapSet;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class TSensorThread;

class TO2SensorsPage : public QWidget {
    Q_OBJECT
  public:
    // pictures: the window's picture set; the result column draws its tick
    // and cross.
    explicit TO2SensorsPage(const TBitmapSet& pictures, QWidget* parent = nullptr);
    ~TO2SensorsPage() override;

    // The sensors' rows from what SensorTable holds for their PIDs.
    void FillSensorGrid();
    void FillTestGrid(const TMonitorTests& tests);
    // What the last "Read" found; none before the first.
    const std::optional<TMonitorTests>& LastTests() const { return lastTests_; }

    QTableWidget* gridO2Sensors = nullptr;
    // Why the sensors' table is empty after a "Read" (PID $13 or $1D not
    // read); hidden while there are sensors.
    QLabel* labSensorReason = nullptr;
    QTableWidget* gridMonitorTests = nullptr;
    QPushButton* btnO2Read = nullptr;
    // Ends a read under way; the tests read so far stay.
    QPushButton* btnO2Stop = nullptr;
    // The busy sign, shown while a read is under way.
    QProgressBar* barO2Busy = nullptr;
    QLabel* labTestSummary = nullptr;
    // From "Read" until its result (or its failure) is shown.
    bool Reading() const { return reading_; }

    TSensorThread* SensorThread = nullptr;

    // Column widths: sensor, PID, voltage, short term fuel trim, equivalence
    // ratio (shown only beside wide-band sensors); test, value, minimum,
    // maximum, unit, result, ECU.
    static constexpr int kSensorColumnWidths[] = {220, 40, 131, 131, 110};
    static constexpr int kLambdaColumn = 4;
    static constexpr int kTestColumnWidths[] = {212, 54, 54, 54, 50, 64, 34};
    static constexpr int kResultColumn = 5;
    static constexpr int kEcuColumn = 6;
    // What the summary says while the tests are read.
    static inline const QString strReadingTests = QStringLiteral("Reading the monitor tests ...");
    static constexpr int kRowHeight = 17;

  public Q_SLOTS:
    void btnO2ReadClick();
    void btnO2StopClick();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void StartPolling();
    void SensorThreadExecute(TSensorThread& thread);
    void SensorThreadTerminate();
    void ReadInThread(TSensorThread& thread);
    // Shows whether a read is under way: the busy sign, "Read" and "Stop".
    void ShowReading(bool reading);

    // One row each: the sensors with their narrow-band PID, each followed by
    // its wide-band PIDs ($24-$2B, $34-$3B) the car supports.
    QList<TO2Sensor> sensors_;
    QString sensorReason_;
    std::optional<TMonitorTests> lastTests_;
    bool reading_ = false;
    // A read the thread makes before it polls; set by "Read", taken by the thread.
    std::atomic<bool> readWanted_{false};
    std::atomic<bool> readStopped_{false};
};
