// The "Sensordaten" page: the tabs "Table Data", "Real Time Data" and
// "Dashboard" over the notebook nbSensordata, and the strip with "Read",
// "Stop", "Reset" and the cycle counter that drive live polling, over which a
// line says why polling ended when it ended by itself. The grid shows what
// SensorTable holds; requests are made only by the polling thread. "Record"
// writes what the polling reads to a CSV file, a line per cycle, in the format
// of torqlyn-cli watch --csv.
#pragma once

#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

#include "j1979/DashBoard.h"
#include "pages/PageBitmaps.h"

class QCheckBox;
class QFile;
class QLabel;
class QPainter;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTableWidget;
class TDashBoardView;
class TLcdReadout;
class TRealTimeView;
class TSensorThread;

class TSensorDataPage : public QWidget {
    Q_OBJECT
  public:
    // bitmaps are loaded later by the window's start-up; the grid draws them
    // from there.
    explicit TSensorDataPage(const TBitmapSet& bitmaps, QWidget* parent = nullptr);
    ~TSensorDataPage() override;

    // Writes the column heads (" E", " S", "PID", "Sensor", "Value").
    void SetColumnHeads();
    // Rebuilds the rows from SensorTable: listed rows that are supported, or
    // all listed rows ($03 to $C4) when "Show not Supported" is ticked.
    void FillSensorGrid();
    void ShowTablePage();

    // The draw and mouse-up handling of the grid's cells; row counts the
    // header as row 0, as the grid's own numbering does.
    void SensorDataGridDrawCell(QPainter& painter, int col, int row, const QRect& rect, bool selected);
    void SensorDataGridMouseUp(const QPoint& viewportPos);

    // Tabs
    QTabBar* tcSensordata = nullptr;
    QStackedWidget* nbSensordata = nullptr;
    // "Table Data"
    QTableWidget* SensorDataGrid = nullptr;
    QLabel* labLegendEnabled = nullptr;
    QLabel* labLegendSupported = nullptr;
    QCheckBox* cbShowNotSupported = nullptr;
    // "Real Time Data"
    TRealTimeView* RealTimeView = nullptr;
    // "Dashboard"
    TDashBoardView* DashBoardView = nullptr;
    // The line over the strip, shown when polling has ended by itself.
    QWidget* PanelPollingStopped = nullptr;
    QLabel* imgPollingStopped = nullptr;
    QLabel* labPollingStopped = nullptr;
    // The strip
    QWidget* Panel9 = nullptr;
    QPushButton* btnSensorsRead = nullptr;
    QPushButton* btnSensorsStop = nullptr;
    QPushButton* dxButton1 = nullptr;
    // "Record" and, while recording, "End Recording"; the line beside it names
    // the file, or says why the recording did not start or ended.
    QPushButton* btnSensorsRecord = nullptr;
    QLabel* labRecording = nullptr;
    TLcdReadout* labCounter = nullptr;

    TSensorThread* SensorThread = nullptr;
    // The strip chart's time in milliseconds; empty: a steady clock. Tests
    // that draw minutes of driving in a moment set their own.
    std::function<qint64()> ChartClock;

    bool Recording() const { return recordFile_ != nullptr; }
    static inline const QString strRecord = QStringLiteral("Record");
    static inline const QString strEndRecording = QStringLiteral("End Recording");

  public Q_SLOTS:
    void btnSensorsReadClick();
    void btnSensorsStopClick();
    void dxButton1Click();
    void btnSensorsRecordClick();
    void tcSensordataTabChanged();

  private:
    QWidget* BuildTablePage();
    QWidget* BuildStoppedLine();
    QWidget* BuildStrip();
    // The two PIDs of the "Real Time Data" view, as the polling thread asks them.
    QStringList RealTimePids() const;
    // What ended polling, in a user's words.
    QString StopReason(const std::exception_ptr& error) const;

    // Handlers of SensorThread; Execute runs in the polling thread.
    void SensorThreadStart();
    void SensorThreadExecute(TSensorThread& thread);
    void SensorThreadTerminate();
    void NotifyEvent1();
    // Recording: the start after the file was chosen, the cycle's line, the end
    // (with the line's text, the file's error where writing failed).
    void StartRecording(const QString& path);
    void WriteRecordLine();
    void EndRecording(const QString& line);

    const TBitmapSet& bitmaps_;
    // The polling thread follows the tab from one cycle to the next.
    std::atomic<int> activeTab_{0};
    mutable std::mutex realTimeLock_;
    QStringList realTimePids_;
    int counter_ = 0;
    qint64 ChartTime() const;

    QElapsedTimer clock_;
    // Why the last hand-over failed, where the dashboard could tell.
    QString handOverFailure_;

    // The open recording: its file, the tab whose cycles it records and their
    // PIDs, in column order.
    std::unique_ptr<QFile> recordFile_;
    int recordTab_ = 0;
    QStringList recordPids_;
    // What the dials showed when a recording of the dashboard began.
    std::array<TDialQuantity, kDashDials> recordQuantities_{};
    int recordLines_ = 0;
};
