// The "Sensordaten" page: the tabs "Table Data", "Real Time Data" and
// "Dashboard" over the notebook nbSensordata, and the strip with "Read",
// "Stop", "Reset" and the cycle counter that drive live polling. The grid
// shows what SensorTable holds; requests are made only by the polling thread.
#pragma once

#include <QWidget>
#include <atomic>

#include "pages/PageBitmaps.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPainter;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTableWidget;
class TDashBoardView;
class TLcdReadout;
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
    // all listed rows when "Show not Supported" is ticked.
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
    QComboBox* cbSD1 = nullptr;
    QComboBox* cbSD2 = nullptr;
    QLabel* FlatPanel23 = nullptr;
    QLabel* FlatPanel29 = nullptr;
    // "Dashboard"
    TDashBoardView* DashBoardView = nullptr;
    // The strip
    QWidget* Panel9 = nullptr;
    QPushButton* btnSensorsRead = nullptr;
    QPushButton* btnSensorsStop = nullptr;
    QPushButton* dxButton1 = nullptr;
    TLcdReadout* labCounter = nullptr;

    TSensorThread* SensorThread = nullptr;

  public Q_SLOTS:
    void btnSensorsReadClick();
    void btnSensorsStopClick();
    void dxButton1Click();
    void tcSensordataTabChanged();

  private:
    QWidget* BuildTablePage();
    QWidget* BuildRealTimePage();
    QWidget* BuildStrip();

    // Handlers of SensorThread; Execute runs in the polling thread.
    void SensorThreadStart();
    void SensorThreadExecute(TSensorThread& thread);
    void SensorThreadTerminate();
    void NotifyEvent1();

    const TBitmapSet& bitmaps_;
    // The polling thread follows the tab from one cycle to the next.
    std::atomic<int> activeTab_{0};
    int counter_ = 0;
};
