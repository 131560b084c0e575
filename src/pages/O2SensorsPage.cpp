#include "pages/O2SensorsPage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "j1979/OBD_J1979.h"
#include "j1979/SensorPolling.h"
#include "j1979/SensorThread.h"
#include "link/ActivityLog.h"
#include "link/OBD_ComPort.h"
#include "pages/HeadingBar.h"
#include "pages/PageBitmaps.h"
#include "pages/PageGrid.h"
#include "widgets/Dialogs.h"
#include "widgets/PictureItem.h"

namespace {

constexpr int kSensorBlockHeight = 96;
constexpr int kButtonStripHeight = 31;
// A cycle with nothing to ask waits before it hands over, as on the sensor page.
constexpr int kIdleCycleMs = 250;

// PASS with the green tick, FAIL with the red cross, as the trouble code lists
// draw their codes; a test without a verdict shows no picture.
class TResultDelegate : public QStyledItemDelegate {
  public:
    TResultDelegate(const TBitmapSet& pictures, QObject* parent)
        : QStyledItemDelegate(parent), pictures_(pictures) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QString text = index.data(Qt::DisplayRole).toString();
        const QPixmap* picture = text == VerdictText(TTestVerdict::Pass)   ? &pictures_.ok
                                 : text == VerdictText(TTestVerdict::Fail) ? &pictures_.error
                                                                           : nullptr;
        PaintPictureItem(*painter, option, text, picture, 3);
    }

  private:
    const TBitmapSet& pictures_;
};

void SetUpGrid(QTableWidget* grid, const QStringList& heads, std::span<const int> widths,
               const QString& name) {
    grid->setObjectName(name);
    SetUpPageGrid(grid, widths, TO2SensorsPage::kRowHeight);
    grid->setHorizontalHeaderLabels(heads);
}

QTableWidgetItem* Cell(const QString& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(align);
    return item;
}

}  // namespace

TO2SensorsPage::TO2SensorsPage(const TBitmapSet& pictures, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("O2Sensors"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    column->addWidget(MakeHeadingBar(QStringLiteral("Oxygen Sensors"), true, this));
    gridO2Sensors = new QTableWidget(this);
    SetUpGrid(
        gridO2Sensors,
        {QStringLiteral("Sensor"), QStringLiteral("PID"), QStringLiteral("Voltage - Short Term Fuel Trim")},
        kSensorColumnWidths, QStringLiteral("gridO2Sensors"));
    gridO2Sensors->setAccessibleName(QStringLiteral("Oxygen sensors"));
    gridO2Sensors->setFixedHeight(kSensorBlockHeight);
    column->addWidget(gridO2Sensors);

    column->addWidget(MakeHeadingBar(QStringLiteral("On-Board Monitor Tests"), true, this));
    gridMonitorTests = new QTableWidget(this);
    SetUpGrid(gridMonitorTests,
              {QStringLiteral("Test"), QStringLiteral("Value"), QStringLiteral("Minimum"),
               QStringLiteral("Maximum"), QStringLiteral("Unit"), QStringLiteral("Result")},
              kTestColumnWidths, QStringLiteral("gridMonitorTests"));
    gridMonitorTests->setAccessibleName(QStringLiteral("Monitor tests"));
    gridMonitorTests->setItemDelegateForColumn(kResultColumn,
                                               new TResultDelegate(pictures, gridMonitorTests));
    column->addWidget(gridMonitorTests, 1);

    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("O2ButtonStrip"));
    strip->setFixedHeight(kButtonStripHeight);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(4, 3, 4, 3);
    row->setSpacing(6);
    btnO2Read = new QPushButton(QStringLiteral("Read"), strip);
    btnO2Read->setObjectName(QStringLiteral("btnO2Read"));
    btnO2Read->setAccessibleName(QStringLiteral("Read"));
    btnO2Read->setAccessibleDescription(QStringLiteral("Reads the oxygen sensors and the monitor tests"));
    labTestSummary = new QLabel(strip);
    labTestSummary->setObjectName(QStringLiteral("labTestSummary"));
    labTestSummary->setAccessibleName(QStringLiteral("Monitor test summary"));
    row->addWidget(btnO2Read);
    row->addWidget(labTestSummary, 1);
    column->addWidget(strip);

    connect(btnO2Read, &QPushButton::clicked, this, &TO2SensorsPage::btnO2ReadClick);

    SensorThread = new TSensorThread(this);
    SensorThread->setObjectName(QStringLiteral("O2SensorThread"));
    SensorThread->OnExecute = [this](TSensorThread& thread) { SensorThreadExecute(thread); };
}

TO2SensorsPage::~TO2SensorsPage() {
    // The thread's cycle reads the sensors list; it ends before they go.
    delete SensorThread;
    SensorThread = nullptr;
}

void TO2SensorsPage::FillSensorGrid() {
    gridO2Sensors->setRowCount(static_cast<int>(sensors_.size()));
    for (int r = 0; r < sensors_.size(); ++r) {
        const TO2Sensor& s = sensors_[r];
        QString value;
        if (SensorTable != nullptr && s.Pid >= 1 && s.Pid <= static_cast<int>(SensorTable->size()))
            value = RowValue((*SensorTable)[static_cast<std::size_t>(s.Pid - 1)]);
        gridO2Sensors->setItem(r, 0, Cell(s.Name));
        gridO2Sensors->setItem(r, 1,
                               Cell(QStringLiteral("%1").arg(s.Pid, 2, 16, QLatin1Char('0')).toUpper()));
        gridO2Sensors->setItem(r, 2, Cell(value));
    }
}

void TO2SensorsPage::FillTestGrid(const TMonitorTests& tests) {
    gridMonitorTests->setRowCount(static_cast<int>(tests.Tests.size()));
    constexpr auto kNumber = Qt::AlignRight | Qt::AlignVCenter;
    for (int r = 0; r < tests.Tests.size(); ++r) {
        const TMonitorTest& t = tests.Tests[r];
        auto* name = Cell(t.Name());
        // The whole name and why a value is raw or missing, where the column cuts them.
        name->setToolTip(t.Note.isEmpty() ? t.Name() : t.Name() + QStringLiteral("\n") + t.Note);
        gridMonitorTests->setItem(r, 0, name);
        gridMonitorTests->setItem(r, 1, Cell(t.Value, kNumber));
        gridMonitorTests->setItem(r, 2, Cell(t.Minimum, kNumber));
        gridMonitorTests->setItem(r, 3, Cell(t.Maximum, kNumber));
        gridMonitorTests->setItem(r, 4, Cell(t.Unit));
        gridMonitorTests->setItem(r, kResultColumn, Cell(VerdictText(t.Verdict)));
    }
    labTestSummary->setText(MonitorTestsLine(tests));
}

void TO2SensorsPage::btnO2ReadClick() {
    RunAction([this] {
        WriteLogEvent(QStringLiteral(" - Read O2 sensors"));
        if (LinkLost())
            return;
        // The tests' requests and the polling's would only take turns.
        SensorThread->Stop();
        sensors_ = ReadO2Sensors();
        FillSensorGrid();
        lastTests_ = ReadMonitorTests(sensors_);
        FillTestGrid(*lastTests_);
        StartPolling();
    });
}

void TO2SensorsPage::StartPolling() {
    if (!sensors_.isEmpty() && isVisible() && !LinkFailed && !SensorThread->Running())
        SensorThread->Start();
}

void TO2SensorsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    StartPolling();
}

void TO2SensorsPage::hideEvent(QHideEvent* event) {
    // Only a request: the cycle under way finishes on its own.
    SensorThread->Stop();
    QWidget::hideEvent(event);
}

void TO2SensorsPage::SensorThreadExecute(TSensorThread& thread) {
    QStringList pids;
    for (const TO2Sensor& s : sensors_)
        pids.append(QStringLiteral("%1").arg(s.Pid, 2, 16, QLatin1Char('0')).toUpper());
    RunPollingLoop(
        thread,
        [&] {
            if (PollSensorPids(*SensorTable, pids) == 0)
                thread.Pause(kIdleCycleMs);
        },
        [this] { FillSensorGrid(); });
}
