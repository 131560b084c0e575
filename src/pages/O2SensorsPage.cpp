#include "pages/O2SensorsPage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "j1979/CodeList.h"
#include "j1979/OBD_J1979.h"
#include "j1979/SensorPolling.h"
#include "j1979/SensorThread.h"
#include "j1979/const_str.h"
#include "link/ActivityLog.h"
#include "link/LinkTexts.h"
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

bool IsWideBand(int pid) {
    return (pid >= 0x24 && pid <= 0x2B) || (pid >= 0x34 && pid <= 0x3B);
}

bool PidSupported(int pid) {
    return SensorTable != nullptr && pid >= 1 && pid <= static_cast<int>(SensorTable->size()) &&
           (*SensorTable)[static_cast<std::size_t>(pid - 1)].Supported;
}

// Each sensor's narrow-band row, then a row for each of its wide-band PIDs
// (equivalence ratio with voltage, with current) the car's bitmaps list:
// sensor n of PID $13 or $1D is sensor n of those PIDs too.
QList<TO2Sensor> WithWideBand(const QList<TO2Sensor>& sensors) {
    QList<TO2Sensor> rows;
    for (const TO2Sensor& s : sensors) {
        rows.append(s);
        for (const int first : {0x24, 0x34}) {
            TO2Sensor wide = s;
            wide.Pid = first + s.Number - 1;
            if (s.Number >= 1 && s.Number <= 8 && PidSupported(wide.Pid))
                rows.append(wide);
        }
    }
    return rows;
}

}  // namespace

TO2SensorsPage::TO2SensorsPage(const TBitmapSet& pictures, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("O2Sensors"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    column->addWidget(MakeHeadingBar(QStringLiteral("Oxygen Sensors"), true, this));
    gridO2Sensors = new QTableWidget(this);
    SetUpGrid(gridO2Sensors,
              {QStringLiteral("Sensor"), QStringLiteral("PID"), QStringLiteral("Voltage"),
               QStringLiteral("Short Term Fuel Trim"), QStringLiteral("Equivalence Ratio")},
              kSensorColumnWidths, QStringLiteral("gridO2Sensors"));
    gridO2Sensors->setAccessibleName(QStringLiteral("Oxygen sensors"));
    gridO2Sensors->setColumnHidden(kLambdaColumn, true);
    gridO2Sensors->setFixedHeight(kSensorBlockHeight);
    column->addWidget(gridO2Sensors);
    labSensorReason = new QLabel(this);
    labSensorReason->setObjectName(QStringLiteral("labSensorReason"));
    labSensorReason->setAccessibleName(QStringLiteral("Why no oxygen sensors are shown"));
    labSensorReason->setWordWrap(true);
    labSensorReason->hide();
    column->addWidget(labSensorReason);

    column->addWidget(MakeHeadingBar(QStringLiteral("On-Board Monitor Tests"), true, this));
    gridMonitorTests = new QTableWidget(this);
    SetUpGrid(
        gridMonitorTests,
        {QStringLiteral("Test"), QStringLiteral("Value"), QStringLiteral("Minimum"),
         QStringLiteral("Maximum"), QStringLiteral("Unit"), QStringLiteral("Result"), QStringLiteral("ECU")},
        kTestColumnWidths, QStringLiteral("gridMonitorTests"));
    gridMonitorTests->setAccessibleName(QStringLiteral("Monitor tests"));
    // A long name keeps its start (the monitor) and its end (the test); the
    // tooltip holds it whole.
    gridMonitorTests->setTextElideMode(Qt::ElideMiddle);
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
    btnO2Read->setToolTip(QStringLiteral("Read the oxygen sensors and the monitor tests"));
    btnO2Stop = new QPushButton(QStringLiteral("Stop"), strip);
    btnO2Stop->setObjectName(QStringLiteral("btnO2Stop"));
    btnO2Stop->setAccessibleName(QStringLiteral("Stop"));
    btnO2Stop->setAccessibleDescription(QStringLiteral("Ends the read of the monitor tests"));
    btnO2Stop->setToolTip(QStringLiteral("End the read; the tests read so far stay"));
    btnO2Stop->setEnabled(false);
    barO2Busy = new QProgressBar(strip);
    barO2Busy->setObjectName(QStringLiteral("barO2Busy"));
    barO2Busy->setAccessibleName(QStringLiteral("Reading the monitor tests"));
    // No end known: the bar runs to and fro while the read is under way.
    barO2Busy->setRange(0, 0);
    barO2Busy->setTextVisible(false);
    barO2Busy->setFixedWidth(60);
    barO2Busy->hide();
    labTestSummary = new QLabel(strip);
    labTestSummary->setObjectName(QStringLiteral("labTestSummary"));
    labTestSummary->setAccessibleName(QStringLiteral("Monitor test summary"));
    // A long reason is cut in the strip; the tooltip holds the whole line.
    labTestSummary->setMinimumWidth(1);
    labTestSummary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(btnO2Read);
    row->addWidget(btnO2Stop);
    row->addWidget(barO2Busy);
    row->addWidget(labTestSummary, 1);
    column->addWidget(strip);

    connect(btnO2Read, &QPushButton::clicked, this, &TO2SensorsPage::btnO2ReadClick);
    connect(btnO2Stop, &QPushButton::clicked, this, &TO2SensorsPage::btnO2StopClick);

    SensorThread = new TSensorThread(this);
    SensorThread->setObjectName(QStringLiteral("O2SensorThread"));
    SensorThread->OnExecute = [this](TSensorThread& thread) { SensorThreadExecute(thread); };
    SensorThread->OnTerminate = [this] { RunAction([this] { SensorThreadTerminate(); }); };
}

TO2SensorsPage::~TO2SensorsPage() {
    // The thread's cycle reads the sensors list; it ends before they go.
    delete SensorThread;
    SensorThread = nullptr;
}

void TO2SensorsPage::FillSensorGrid() {
    gridO2Sensors->setRowCount(static_cast<int>(sensors_.size()));
    bool wideBand = false;
    for (int r = 0; r < sensors_.size(); ++r) {
        const TO2Sensor& s = sensors_[r];
        QString value;
        QString failure;
        if (SensorTable != nullptr && s.Pid >= 1 && s.Pid <= static_cast<int>(SensorTable->size())) {
            const TSensorData& data = (*SensorTable)[static_cast<std::size_t>(s.Pid - 1)];
            value = RowValue(data);
            if (value == strError)
                failure = RowFailure(data);
        }
        constexpr auto kNumber = Qt::AlignRight | Qt::AlignVCenter;
        const QString pidText = QStringLiteral("%1").arg(s.Pid, 2, 16, QLatin1Char('0')).toUpper();
        if (IsWideBand(s.Pid)) {
            // "lambda 0.998, voltage 0.512 V": the ratio in its column, the
            // voltage as the narrow-band rows show it, the current with its
            // caption, as the column says voltage. A failed read says why.
            wideBand = true;
            QString second;
            QString lambda;
            if (value == strError) {
                second = failure.isEmpty() ? strNotRead : QStringLiteral("not read (%1)").arg(failure);
            } else {
                for (const QString& part : value.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
                    if (part.startsWith(QStringLiteral("lambda ")))
                        lambda = part.mid(7).trimmed();
                    else if (part.startsWith(QStringLiteral("voltage ")))
                        second = part.mid(8).trimmed();
                    else
                        second = part.trimmed();
                }
            }
            gridO2Sensors->setItem(r, 0, Cell(s.Name + QStringLiteral(" (wide band)")));
            gridO2Sensors->setItem(r, 1, Cell(pidText));
            auto* item = Cell(second, kNumber);
            item->setToolTip(failure);
            gridO2Sensors->setItem(r, 2, item);
            gridO2Sensors->setItem(r, 3, Cell(QString()));
            gridO2Sensors->setItem(r, kLambdaColumn, Cell(lambda, kNumber));
            continue;
        }
        // The sensor table's "0.450V - -0.8%" in two cells, each number with
        // its unit: "0.450 V" and "-0.8 %". Anything else ("Error", "N/A")
        // stays whole in the first.
        QString voltage = value.trimmed();
        QString trim;
        if (const qsizetype dash = value.indexOf(QStringLiteral("V - ")); dash >= 0) {
            voltage = value.left(dash).trimmed() + QStringLiteral(" V");
            trim = value.mid(dash + 4).trimmed();
            if (trim.endsWith(QLatin1Char('%')))
                trim = trim.chopped(1).trimmed() + QStringLiteral(" %");
        }
        gridO2Sensors->setItem(r, 0, Cell(s.Name));
        gridO2Sensors->setItem(r, 1, Cell(pidText));
        gridO2Sensors->setItem(r, 2, Cell(voltage, kNumber));
        gridO2Sensors->setItem(r, 3, Cell(trim, kNumber));
        gridO2Sensors->setItem(r, kLambdaColumn, Cell(QString()));
    }
    // A car without wide-band sensors sees the table as before.
    gridO2Sensors->setColumnHidden(kLambdaColumn, !wideBand);
    labSensorReason->setText(sensorReason_.isEmpty()
                                 ? QString()
                                 : QStringLiteral("Oxygen sensors not read (%1)").arg(sensorReason_));
    labSensorReason->setVisible(sensors_.isEmpty() && !sensorReason_.isEmpty());
}

void TO2SensorsPage::FillTestGrid(const TMonitorTests& tests) {
    gridMonitorTests->setRowCount(static_cast<int>(tests.Tests.size()));
    constexpr auto kNumber = Qt::AlignRight | Qt::AlignVCenter;
    for (int r = 0; r < tests.Tests.size(); ++r) {
        const TMonitorTest& t = tests.Tests[r];
        // The whole name, its ECU and why a value is raw or missing, where the
        // columns cut them: on every cell of the row.
        QString tip = t.Name();
        if (!t.Ecu.isEmpty())
            tip += QStringLiteral("\nECU ") + t.Ecu;
        if (!t.Note.isEmpty())
            tip += QStringLiteral("\n") + t.Note;
        const QStringList cells{t.Name(), t.Value, t.Minimum, t.Maximum, t.Unit, ResultText(t), t.Ecu};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = Cell(cells[c], c >= 1 && c <= 3 ? kNumber : Qt::AlignLeft | Qt::AlignVCenter);
            item->setToolTip(tip);
            gridMonitorTests->setItem(r, c, item);
        }
    }
    labTestSummary->setText(MonitorTestsLine(tests));
    labTestSummary->setToolTip(labTestSummary->text());
}

void TO2SensorsPage::btnO2ReadClick() {
    RunAction([this] {
        WriteLogEvent(QStringLiteral(" - Read O2 sensors"));
        if (reading_ || LinkLost())
            return;
        readStopped_ = false;
        readWanted_ = true;
        ShowReading(true);
        // The polling thread makes the read in place of its next cycle: the
        // tests' requests and the polling's would only take turns.
        if (!SensorThread->Running())
            SensorThread->Start();
    });
}

void TO2SensorsPage::btnO2StopClick() {
    readStopped_ = true;
}

void TO2SensorsPage::ShowReading(bool reading) {
    reading_ = reading;
    btnO2Read->setEnabled(!reading);
    btnO2Stop->setEnabled(reading);
    barO2Busy->setVisible(reading);
    if (reading) {
        labTestSummary->setText(strReadingTests);
        labTestSummary->setToolTip(QString());
    }
}

void TO2SensorsPage::StartPolling() {
    if (!reading_ && !sensors_.isEmpty() && isVisible() && !LinkFailed && !SensorThread->Running())
        SensorThread->Start();
}

void TO2SensorsPage::SensorThreadTerminate() {
    if (!reading_)
        return;
    // The thread was stopped (the page left, "Update", the close) before it
    // took the read, or the read raised (the port went away): what it had
    // read stays, the line says why it ended. It never starts again by
    // itself: whoever stopped it may be waiting for it to end.
    readWanted_ = false;
    QString why = QStringLiteral("polling ended before the read began");
    if (const std::exception_ptr error = SensorThread->Error()) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            why = QString::fromStdString(e.what());
            while (why.endsWith(QLatin1Char('.'))) why.chop(1);
        } catch (...) {
            why = strUnexpectedError;
        }
    }
    ShowReading(false);
    TMonitorTests failed;
    failed.Reason = why;
    lastTests_ = failed;
    FillTestGrid(failed);
}

void TO2SensorsPage::ReadInThread(TSensorThread& thread) {
    QString reason;
    const QList<TO2Sensor> sensors = ReadO2Sensors(&reason);
    // Queued, not waited for: the results reach the page also after a stop.
    thread.Queue([this, sensors, reason] {
        sensors_ = WithWideBand(sensors);
        sensorReason_ = reason;
        FillSensorGrid();
    });
    const TMonitorTests tests =
        ReadMonitorTests(sensors, [this, &thread] { return readStopped_ || thread.Terminated(); });
    thread.Queue([this, tests] {
        lastTests_ = tests;
        FillTestGrid(tests);
        ShowReading(false);
    });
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
    // The read when "Read" asked for one, then the PIDs of the sensors as the
    // page holds them, after the read's hand-overs have run.
    const auto takeRead = [&](bool first) {
        if (readWanted_.exchange(false))
            ReadInThread(thread);
        else if (!first)
            return;
        if (thread.Terminated())
            return;
        QList<TO2Sensor> sensors;
        thread.Synchronize([&] { sensors = sensors_; });
        pids.clear();
        for (const TO2Sensor& s : sensors)
            pids.append(QStringLiteral("%1").arg(s.Pid, 2, 16, QLatin1Char('0')).toUpper());
    };
    takeRead(true);
    if (thread.Terminated() || pids.isEmpty())
        return;
    RunPollingLoop(
        thread,
        [&] {
            takeRead(false);
            if (thread.Terminated())
                return;
            // A read that found no sensor leaves nothing to poll.
            if (pids.isEmpty())
                thread.Stop();
            else if (PollSensorPids(*SensorTable, pids) == 0)
                thread.Pause(kIdleCycleMs);
        },
        [this] { FillSensorGrid(); });
}
