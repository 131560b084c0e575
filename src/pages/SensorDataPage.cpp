#include "pages/SensorDataPage.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableWidget>
#include <QTime>
#include <QVBoxLayout>
#include <vector>

#include "j1979/CsvLines.h"
#include "j1979/DashBoard.h"
#include "j1979/Helpers.h"
#include "j1979/OBD_J1979.h"
#include "j1979/SensorPolling.h"
#include "j1979/SensorThread.h"
#include "j1979/Units.h"
#include "j1979/const_str.h"
#include "link/ActivityLog.h"
#include "link/FileFolders.h"
#include "link/OBD_ComPort.h"
#include "pages/DashBoardView.h"
#include "pages/LcdReadout.h"
#include "pages/RealTimeView.h"
#include "widgets/Dialogs.h"
#include "widgets/SaveDialog.h"

namespace {

// The name of "Record" for a screen reader.
const QString kRecordName = QStringLiteral("Record to a CSV file");
const QColor kCellColor(0xF0, 0xF0, 0xF0);
const QColor kPanelColor(0xFF, 0xF8, 0xB3);
constexpr int kRowHeight = 17;
constexpr int kColumnWidths[] = {15, 17, 22, 228, 101, 42};
constexpr int kValueColumn = 4;

const QString strLostCommunication = QStringLiteral("Lost communication!!!");

// The numbers are the positions at which the constructor adds the tabs and the stacked pages; all
// three orders have to change together.
enum TTab { TableTab = 0, RealTimeTab = 1, DashBoardTab = 2 };

// A cycle with nothing to ask still hands over, so the counter goes on, but
// only a few times a second: without the pause the loop would spin through
// thousands of empty cycles and keep a core busy.
constexpr int kIdleCycleMs = 250;

// Hands the E, S and Value cells to the page's drawing; the rest is plain text.
class TSensorGridDelegate : public QStyledItemDelegate {
  public:
    TSensorGridDelegate(TSensorDataPage* page, QObject* parent) : QStyledItemDelegate(parent), page_(page) {}

    // The model counts data rows from 0 while SensorDataGridDrawCell counts the header as row 0,
    // hence the + 1: model row 0 is passed as row 1. These columns skip the base class, so their
    // background and selection colour are the page's job too.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const int col = index.column();
        if (col == 0 || col == 1 || col == kValueColumn) {
            page_->SensorDataGridDrawCell(*painter, col, index.row() + 1, option.rect,
                                          option.state & QStyle::State_Selected);
            return;
        }
        QStyledItemDelegate::paint(painter, option, index);
    }

  private:
    TSensorDataPage* page_;
};

// Mouse-up on the grid's cells, whichever button.
class TMouseUpFilter : public QObject {
  public:
    TMouseUpFilter(TSensorDataPage* page, QObject* parent) : QObject(parent), page_(page) {}

  protected:
    // The event is passed on after the page has handled it, so the grid still does its own work on
    // a release. The position is relative to the viewport, which is what indexAt expects later.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
            RunAction([&] { page_->SensorDataGridMouseUp(pos); });
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    TSensorDataPage* page_;
};

QPushButton* MakeButton(const QString& name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

}  // namespace

TSensorDataPage::TSensorDataPage(const TBitmapSet& bitmaps, QWidget* parent)
    : QWidget(parent), bitmaps_(bitmaps) {
    setObjectName(QStringLiteral("Sensordaten"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    tcSensordata = new QTabBar(this);
    tcSensordata->setObjectName(QStringLiteral("tcSensordata"));
    tcSensordata->setAccessibleName(QStringLiteral("Sensor data view"));
    tcSensordata->setExpanding(false);
    for (const char* text : {"Table Data", "Real Time Data", "Dashboard"})
        tcSensordata->addTab(QString::fromLatin1(text));
    layout->addWidget(tcSensordata);

    nbSensordata = new QStackedWidget(this);
    nbSensordata->setObjectName(QStringLiteral("nbSensordata"));
    nbSensordata->addWidget(BuildTablePage());
    RealTimeView = new TRealTimeView(nbSensordata);
    nbSensordata->addWidget(RealTimeView);
    DashBoardView = new TDashBoardView(nbSensordata);
    nbSensordata->addWidget(DashBoardView);
    layout->addWidget(nbSensordata, 1);
    layout->addWidget(BuildStoppedLine());
    layout->addWidget(BuildStrip());
    clock_.start();

    connect(tcSensordata, &QTabBar::currentChanged, this,
            [this] { RunAction([this] { tcSensordataTabChanged(); }); });
    connect(RealTimeView, &TRealTimeView::SensorsChosen, this, [this] {
        const QStringList pids = RealTimeView->ShownPids();
        std::lock_guard lock(realTimeLock_);
        realTimePids_ = pids;
    });

    SensorThread = new TSensorThread(this);
    SensorThread->setObjectName(QStringLiteral("SensorThread"));
    SensorThread->OnStart = [this] { SensorThreadStart(); };
    SensorThread->OnExecute = [this](TSensorThread& thread) { SensorThreadExecute(thread); };
    SensorThread->OnTerminate = [this] { RunAction([this] { SensorThreadTerminate(); }); };
}

TSensorDataPage::~TSensorDataPage() {
    // The thread reads this page's tab and the tables; it ends before they go.
    delete SensorThread;
    SensorThread = nullptr;
    // An open recording keeps every line written so far.
    if (recordFile_)
        recordFile_->close();
}

QWidget* TSensorDataPage::BuildTablePage() {
    auto* table = new QWidget(this);
    table->setObjectName(QStringLiteral("Tabelle"));
    auto* column = new QVBoxLayout(table);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Starts with one empty data row, the same state FillSensorGrid returns to when there is
    // nothing to list.
    SensorDataGrid = new QTableWidget(1, 6, table);
    SensorDataGrid->setObjectName(QStringLiteral("SensorDataGrid"));
    SensorDataGrid->setAccessibleName(QStringLiteral("Sensor data"));
    // Cells cannot be typed into; the E column is switched by SensorDataGridMouseUp instead.
    SensorDataGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SensorDataGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    SensorDataGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    SensorDataGrid->setFrameShape(QFrame::NoFrame);
    SensorDataGrid->setShowGrid(true);
    SensorDataGrid->setWordWrap(false);
    // "0D" fills the narrow PID column; it is cut, not turned into "...".
    SensorDataGrid->setTextElideMode(Qt::ElideNone);
    SensorDataGrid->verticalHeader()->hide();
    SensorDataGrid->verticalHeader()->setMinimumSectionSize(1);
    SensorDataGrid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    SensorDataGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* header = SensorDataGrid->horizontalHeader();
    // Qt's minimum section width would widen the narrow E, S and PID columns.
    header->setMinimumSectionSize(1);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setFixedHeight(kRowHeight + 1);
    header->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: #FFD157; border: none;"
                       " border-right: 1px solid #A0A0A0; border-bottom: 1px solid #A0A0A0;"
                       " padding: 0px 1px; }"));
    for (int c = 0; c < 6; ++c) SensorDataGrid->setColumnWidth(c, kColumnWidths[c]);
    QPalette pal = SensorDataGrid->palette();
    pal.setColor(QPalette::Base, kCellColor);
    SensorDataGrid->setPalette(pal);
    // The grid does not take ownership of a delegate, so the grid is also given as its parent and
    // deletes it as a child.
    SensorDataGrid->setItemDelegate(new TSensorGridDelegate(this, SensorDataGrid));
    // An item view receives its mouse events on the viewport; a filter on the grid itself would
    // miss the clicks on cells.
    SensorDataGrid->viewport()->installEventFilter(new TMouseUpFilter(this, SensorDataGrid));
    column->addWidget(SensorDataGrid, 1);

    auto* strip = new QWidget(table);
    strip->setFixedHeight(21);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(16);
    labLegendEnabled = new QLabel(QStringLiteral("E - Enabled"), strip);
    labLegendEnabled->setObjectName(QStringLiteral("labLegendEnabled"));
    labLegendSupported = new QLabel(QStringLiteral("S - Supported"), strip);
    labLegendSupported->setObjectName(QStringLiteral("labLegendSupported"));
    cbShowNotSupported = new QCheckBox(QStringLiteral("Show not Supported"), strip);
    cbShowNotSupported->setObjectName(QStringLiteral("cbShowNotSupported"));
    row->addWidget(labLegendEnabled);
    row->addWidget(labLegendSupported);
    row->addStretch(1);
    row->addWidget(cbShowNotSupported);
    // clicked comes from the user's action and not from setChecked, so code that sets the box has
    // to call FillSensorGrid itself.
    connect(cbShowNotSupported, &QCheckBox::clicked, this,
            [this] { RunAction([this] { FillSensorGrid(); }); });
    column->addWidget(strip);
    return table;
}

// The line stays hidden until SensorThreadTerminate has an error to report, and the next start
// hides it again.
QWidget* TSensorDataPage::BuildStoppedLine() {
    PanelPollingStopped = new QWidget(this);
    PanelPollingStopped->setObjectName(QStringLiteral("PanelPollingStopped"));
    PanelPollingStopped->setMinimumHeight(21);
    PanelPollingStopped->setAutoFillBackground(true);
    QPalette pal = PanelPollingStopped->palette();
    pal.setColor(QPalette::Window, kPanelColor);
    PanelPollingStopped->setPalette(pal);
    auto* row = new QHBoxLayout(PanelPollingStopped);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);
    imgPollingStopped = new QLabel(PanelPollingStopped);
    imgPollingStopped->setObjectName(QStringLiteral("imgPollingStopped"));
    imgPollingStopped->setFixedSize(15, 13);
    labPollingStopped = new QLabel(PanelPollingStopped);
    labPollingStopped->setObjectName(QStringLiteral("labPollingStopped"));
    labPollingStopped->setAccessibleName(QStringLiteral("Polling state"));
    // A long reason (a port's own text) takes a second line.
    labPollingStopped->setWordWrap(true);
    row->addWidget(imgPollingStopped, 0, Qt::AlignTop);
    row->addWidget(labPollingStopped, 1);
    PanelPollingStopped->hide();
    return PanelPollingStopped;
}

QWidget* TSensorDataPage::BuildStrip() {
    Panel9 = new QWidget(this);
    Panel9->setObjectName(QStringLiteral("Panel9"));
    Panel9->setFixedHeight(31);
    auto* row = new QHBoxLayout(Panel9);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);
    btnSensorsRead = MakeButton(QStringLiteral("btnSensorsRead"), QStringLiteral("Read"), Panel9);
    btnSensorsStop = MakeButton(QStringLiteral("btnSensorsStop"), QStringLiteral("Stop"), Panel9);
    btnSensorsStop->setEnabled(false);
    dxButton1 = MakeButton(QStringLiteral("dxButton1"), QStringLiteral("Reset"), Panel9);
    dxButton1->setFixedWidth(41);
    btnSensorsRecord = MakeButton(QStringLiteral("btnSensorsRecord"), strRecord, Panel9);
    btnSensorsRecord->setAccessibleName(kRecordName);
    btnSensorsRecord->setToolTip(QStringLiteral(
        "Record the polled values to a CSV file, a line per cycle (as torqlyn-cli watch --csv)"));
    labRecording = new QLabel(Panel9);
    labRecording->setObjectName(QStringLiteral("labRecording"));
    labRecording->setAccessibleName(QStringLiteral("Recording"));
    // The file's name; its tooltip has the whole path.
    labRecording->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    labRecording->setMinimumWidth(1);
    labCounter = new TLcdReadout(6, Panel9);
    labCounter->setObjectName(QStringLiteral("labCounter"));
    labCounter->setAccessibleName(QStringLiteral("Polling cycles"));
    labCounter->setFixedSize(111, 27);
    row->addWidget(btnSensorsRead);
    row->addWidget(btnSensorsStop);
    row->addWidget(dxButton1);
    row->addWidget(btnSensorsRecord);
    row->addWidget(labRecording, 1);
    row->addWidget(labCounter);
    connect(btnSensorsRead, &QPushButton::clicked, this,
            [this] { RunAction([this] { btnSensorsReadClick(); }); });
    connect(btnSensorsStop, &QPushButton::clicked, this,
            [this] { RunAction([this] { btnSensorsStopClick(); }); });
    connect(dxButton1, &QPushButton::clicked, this, [this] { RunAction([this] { dxButton1Click(); }); });
    connect(btnSensorsRecord, &QPushButton::clicked, this,
            [this] { RunAction([this] { btnSensorsRecordClick(); }); });
    return Panel9;
}

// The sixth head is empty: that column holds the units.
void TSensorDataPage::SetColumnHeads() {
    SensorDataGrid->setHorizontalHeaderLabels({QStringLiteral(" E"), QStringLiteral(" S"),
                                               QStringLiteral("PID"), QStringLiteral("Sensor"),
                                               QStringLiteral("Value"), QString()});
}

void TSensorDataPage::FillSensorGrid() {
    // The view's lists offer what the grid's supported rows show.
    RealTimeView->FillSensorLists(*SensorTable);
    DashBoardView->FillChoices(*SensorTable);
    const bool all = cbShowNotSupported->isChecked();
    std::vector<const TSensorData*> shown;
    // "Show not Supported" shows every listed row up to $C4, so that a user
    // can see what the car does not offer past $20 as well.
    for (const TSensorData& row : *SensorTable)
        if (row.Listed && (row.Supported || all))
            shown.push_back(&row);
    // One data row stays even when nothing is listed, as a string grid keeps
    // it; it is emptied so that no row of an earlier fill lingers there.
    if (shown.empty()) {
        SensorDataGrid->clearContents();
        SensorDataGrid->setRowCount(1);
        return;
    }
    // The rows are written over in place, as after every polling cycle: the
    // grid keeps its scroll position and the row the user has chosen.
    SensorDataGrid->setRowCount(static_cast<int>(shown.size()));
    for (int r = 0; r < static_cast<int>(shown.size()); ++r) {
        const TSensorData& row = *shown[static_cast<std::size_t>(r)];
        const bool enabled = RowEnabled(row);
        const QString cells[] = {
            enabled ? QStringLiteral("1") : QStringLiteral("0"),
            row.Supported ? QStringLiteral("1") : QStringLiteral("0"),
            row.PIDText,
            row.Name,
            enabled ? RowValue(row) : strNotAvailable,
            UnitText(row.Unit),
        };
        for (int c = 0; c < 6; ++c) {
            if (QTableWidgetItem* item = SensorDataGrid->item(r, c))
                item->setText(cells[c]);
            else
                SensorDataGrid->setItem(r, c, new QTableWidgetItem(cells[c]));
        }
        // "Error" alone does not say what went wrong: the value's tooltip does.
        const QString failure = enabled && cells[kValueColumn] == strError ? RowFailure(row) : QString();
        SensorDataGrid->item(r, kValueColumn)->setToolTip(failure);
    }
}

// Changing the tab also runs tcSensordataTabChanged, which moves the stack and updates activeTab_.
// If the tab is already current no signal comes, and the second line sets the stack directly.
void TSensorDataPage::ShowTablePage() {
    tcSensordata->setCurrentIndex(TableTab);
    nbSensordata->setCurrentIndex(TableTab);
}

// Draws from the cell's text, where "1" means on. A cell without an item counts as empty text and
// gets the off or error picture. The painter is shared with the other cells, so clip and pen are
// put back by save and restore.
void TSensorDataPage::SensorDataGridDrawCell(QPainter& painter, int col, int row, const QRect& rect,
                                             bool selected) {
    if (row < 1)
        return;
    const QTableWidgetItem* item = SensorDataGrid->item(row - 1, col);
    const QString text = item ? item->text() : QString();
    const QPalette& pal = SensorDataGrid->palette();
    painter.save();
    painter.setClipRect(rect);
    painter.fillRect(rect, selected ? pal.color(QPalette::Highlight) : kCellColor);
    switch (col) {
        case 0:
            painter.drawPixmap(rect.left(), rect.top() + 1,
                               text == QLatin1String("1") ? bitmaps_.cbOn : bitmaps_.cbOff);
            break;
        case 1:
            painter.drawPixmap(rect.left() + 1, rect.top() + 2,
                               text == QLatin1String("1") ? bitmaps_.ok : bitmaps_.error);
            break;
        case kValueColumn: {
            painter.setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
            // Two pixels stay free at the top and at the right: a rectangle of 100 x 16 leaves an
            // area of 98 x 14 for the right-aligned value.
            const QRect area(rect.left(), rect.top() + 2, rect.width() - 2, rect.height() - 2);
            painter.drawText(area, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, text);
            break;
        }
        default:
            break;
    }
    painter.restore();
}

// Acts on the E column alone. It flips the cell at once and then stores the new state in
// SensorTable; the Value cell follows with the next FillSensorGrid.
void TSensorDataPage::SensorDataGridMouseUp(const QPoint& viewportPos) {
    const QModelIndex index = SensorDataGrid->indexAt(viewportPos);
    if (!index.isValid() || index.column() != 0)
        return;
    QTableWidgetItem* cell = SensorDataGrid->item(index.row(), 0);
    if (cell == nullptr) {
        cell = new QTableWidgetItem;
        SensorDataGrid->setItem(index.row(), 0, cell);
    }
    // Text other than "1" counts as off, so a cell just created, still empty, turns to "1".
    const bool on = cell->text() != QLatin1String("1");
    cell->setText(on ? QStringLiteral("1") : QStringLiteral("0"));
    const QTableWidgetItem* pidCell = SensorDataGrid->item(index.row(), 2);
    const QString pid = pidCell ? pidCell->text() : QString();
    // PIDs $02 to $20; the first match only.
    for (std::size_t i = 1; i < SensorTable->size(); ++i) {
        TSensorData& row = (*SensorTable)[i];
        if (row.PIDText == pid) {
            SetRowEnabled(row, on);
            break;
        }
    }
}

// Runs in the window's thread. The index is copied into activeTab_ because the polling thread must
// not ask the tab bar; a running cycle finishes with the tab it began with.
void TSensorDataPage::tcSensordataTabChanged() {
    const int tab = tcSensordata->currentIndex();
    nbSensordata->setCurrentIndex(tab);
    activeTab_ = tab;
}

void TSensorDataPage::btnSensorsReadClick() {
    WriteLogEvent(QStringLiteral(" - Sensordata read"));
    if (LinkLost())
        return;
    if (!CheckEcuPresent()) {
        MessageDlg(strLostCommunication, TMsgKind::Error, {TMsgButton::Ok}, this);
        return;
    }
    // Filled before the start so that the real time lists have their choices, and realTimePids_
    // its PIDs, by the first cycle.
    FillSensorGrid();
    SensorThread->Start();
}

// The buttons are not changed here but in SensorThreadTerminate, once polling has really ended.
void TSensorDataPage::btnSensorsStopClick() {
    SensorThread->Stop();
}

// Sets the number and its display together; the display would otherwise keep the old count until
// the next hand-over. Polling itself goes on.
void TSensorDataPage::dxButton1Click() {
    counter_ = 0;
    labCounter->SetText(QStringLiteral("0"));
}

namespace {

// The strip has room for the file's name; the tooltip and the log have the path.
void ShowRecordingLine(QLabel* label, const QString& text, const QString& path) {
    const QString shown = QDir::toNativeSeparators(path);
    label->setText(QString(text).replace(shown, QFileInfo(path).fileName()));
    label->setToolTip(text);
}

}  // namespace

void TSensorDataPage::btnSensorsRecordClick() {
    if (Recording()) {
        EndRecording(QStringLiteral("Recorded %1 line(s) to %2")
                         .arg(recordLines_)
                         .arg(QDir::toNativeSeparators(recordFile_->fileName())));
        return;
    }
    TSaveDialog dialog;
    dialog.Title = QStringLiteral("Record sensor data to...");
    dialog.InitialDir = FilesFolder().Path;
    dialog.FileName =
        QStringLiteral("SD") + LocalTimeOfDay().toString(QStringLiteral("HHmmss")) + QStringLiteral(".csv");
    dialog.Filters = {QStringLiteral("csv (*.csv)")};
    dialog.DefaultExt = QStringLiteral("csv");
    if (!dialog.Execute(this))
        return;
    StartRecording(dialog.FileName);
}

void TSensorDataPage::StartRecording(const QString& path) {
    const int tab = tcSensordata->currentIndex();
    // The columns: what the shown tab polls now.
    QStringList pids;
    switch (tab) {
        case TableTab:
            for (const TSensorData& row : *SensorTable)
                if (row.Listed && RowEnabled(row))
                    pids << row.PIDText;
            break;
        case RealTimeTab:
            pids = RealTimePids();
            break;
        default: {
            // The ticked dials, each by its place in the record ("0".."3").
            const TDashBoardValues v = DashBoard->Values();
            for (const auto& [on, dial] : {std::pair{v.KmhOn, KmhDial}, std::pair{v.RpmOn, RpmDial},
                                           std::pair{v.WaterOn, WaterDial}, std::pair{v.LoadOn, LoadDial}})
                if (on)
                    pids << QString::number(dial);
            break;
        }
    }
    QList<TCsvColumn> columns;
    if (tab == DashBoardTab) {
        for (const QString& dial : pids)
            if (const TDialChoice* c = DialChoiceOf(DashBoard->Quantities()[dial.toUInt()]))
                columns.append({c->Name, ShownUnit(c->UnitPid, c->Unit)});
    } else {
        for (const QString& pid : pids)
            for (const TSensorData& row : *SensorTable)
                if (row.PIDText == pid)
                    columns.append({row.Name, row.Unit});
    }
    auto file = std::make_unique<QFile>(path);
    const QString shown = QDir::toNativeSeparators(path);
    const QByteArray header = CsvHeader(columns).toUtf8() + '\n';
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate) || file->write(header) != header.size() ||
        !file->flush()) {
        const QString line = QStringLiteral("Cannot record to %1: %2").arg(shown, file->errorString());
        WriteLogEvent(QStringLiteral(" - ") + line);
        ShowRecordingLine(labRecording, line, path);
        return;
    }
    WriteLogEvent(QStringLiteral(" - Recording to ") + shown);
    recordFile_ = std::move(file);
    recordTab_ = tab;
    recordPids_ = pids;
    recordQuantities_ = DashBoard != nullptr ? DashBoard->Quantities() : decltype(recordQuantities_){};
    recordLines_ = 0;
    btnSensorsRecord->setText(strEndRecording);
    btnSensorsRecord->setAccessibleName(QStringLiteral("End recording"));
    ShowRecordingLine(labRecording, QStringLiteral("Recording to %1").arg(shown), path);
}

void TSensorDataPage::WriteRecordLine() {
    // Only the cycles of the recorded tab read the recorded values; others
    // would repeat old ones as new, and a dial that shows another quantity
    // now would write it under the old one's head.
    if (!Recording() || tcSensordata->currentIndex() != recordTab_ ||
        (recordTab_ == RealTimeTab && RealTimePids() != recordPids_) ||
        (recordTab_ == DashBoardTab && DashBoard->Quantities() != recordQuantities_))
        return;
    QStringList values;
    if (recordTab_ == DashBoardTab) {
        const TDashBoardValues v = DashBoard->Values();
        for (const QString& dial : recordPids_)
            values << (dial.toInt() == KmhDial     ? v.KmhValue
                       : dial.toInt() == RpmDial   ? v.RpmValue
                       : dial.toInt() == WaterDial ? v.WaterValue
                                                   : v.LoadValue);
    } else {
        for (const QString& pid : recordPids_)
            for (const TSensorData& row : *SensorTable)
                if (row.PIDText == pid) {
                    values << RowValue(row);
                    break;
                }
    }
    const QByteArray line = CsvLine(QDateTime::currentDateTime(), values).toUtf8() + '\n';
    // Flushed at once: a full disk shows at the line it hits, and what was
    // written is on disk if the program ends.
    if (recordFile_->write(line) != line.size() || !recordFile_->flush()) {
        EndRecording(QStringLiteral("Recording stopped after %1 line(s): cannot write %2 (%3)")
                         .arg(recordLines_)
                         .arg(QDir::toNativeSeparators(recordFile_->fileName()), recordFile_->errorString()));
        return;
    }
    ++recordLines_;
}

void TSensorDataPage::EndRecording(const QString& line) {
    const QString path = recordFile_->fileName();
    recordFile_->close();
    recordFile_.reset();
    WriteLogEvent(QStringLiteral(" - ") + line);
    btnSensorsRecord->setText(strRecord);
    btnSensorsRecord->setAccessibleName(kRecordName);
    ShowRecordingLine(labRecording, line, path);
}

void TSensorDataPage::SensorThreadStart() {
    btnSensorsRead->setEnabled(false);
    btnSensorsStop->setEnabled(true);
    PanelPollingStopped->hide();
    // StopReason prefers this text, so one left from an earlier run would be given as the reason
    // for a later, different failure.
    handOverFailure_.clear();
}

// Runs for each end of polling, wanted or not. The stored exception tells them apart: a null
// pointer just restores the buttons, otherwise the line is filled and the visible view is drawn
// once more.
void TSensorDataPage::SensorThreadTerminate() {
    btnSensorsRead->setEnabled(true);
    btnSensorsStop->setEnabled(false);
    // Stop and a page change end polling without an error: nothing to say.
    const std::exception_ptr error = SensorThread->Error();
    if (!error)
        return;
    const QString since = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    const QString line =
        QStringLiteral("Polling stopped at %1: %2. The values shown are not updated since then.")
            .arg(since, StopReason(error));
    imgPollingStopped->setPixmap(bitmaps_.error);
    labPollingStopped->setText(line);
    PanelPollingStopped->show();
    // The rows the ended cycle could not read now say "Error" instead of
    // keeping a value of an earlier cycle.
    switch (tcSensordata->currentIndex()) {
        case TableTab:
            FillSensorGrid();
            break;
        case RealTimeTab:
            RealTimeView->UpdateRealTime(*SensorTable, ChartTime());
            break;
        default:
            break;
    }
}

QString TSensorDataPage::StopReason(const std::exception_ptr& error) const {
    if (!handOverFailure_.isEmpty())
        return handOverFailure_;
    try {
        std::rethrow_exception(error);
    } catch (const EConvertError& e) {
        return QStringLiteral("a reply could not be read (%1)").arg(QString::fromStdString(e.what()));
    } catch (...) {
        return ReadErrorReason(std::current_exception());
    }
}

// Both sources count milliseconds. The chart needs times that do not jump back, so the wall clock
// is not used.
qint64 TSensorDataPage::ChartTime() const {
    return ChartClock ? ChartClock() : clock_.elapsed();
}

// Returns a copy, made while the lock is still held, so the caller can use the list without it.
QStringList TSensorDataPage::RealTimePids() const {
    std::lock_guard lock(realTimeLock_);
    return realTimePids_;
}

void TSensorDataPage::SensorThreadExecute(TSensorThread& thread) {
    RunPollingLoop(
        thread,
        [this, &thread] {
            // Zero after the switch means that nothing was asked in this cycle, which leads to the
            // pause below.
            int requests = 0;
            // Read once per cycle, so a change of tab takes effect with the next one.
            switch (activeTab_.load()) {
                case TableTab:
                    requests = PollSensorTable(*SensorTable);
                    break;
                case DashBoardTab: {
                    // One copy of the values serves all four tests. With all four switches off no
                    // request is made and the cycle counts as idle.
                    const TDashBoardValues v = DashBoard->Values();
                    if (v.RpmOn || v.KmhOn || v.WaterOn || v.LoadOn) {
                        PollDashBoard(*DashBoard);
                        // Works as a flag that something was asked, not as a count.
                        requests = 1;
                    }
                    break;
                }
                default:
                    requests = PollSensorPids(*SensorTable, RealTimePids());
                    break;
            }
            if (requests == 0)
                thread.Pause(kIdleCycleMs);
        },
        [this] { NotifyEvent1(); });
}

void TSensorDataPage::NotifyEvent1() {
    switch (tcSensordata->currentIndex()) {
        case TableTab:
            FillSensorGrid();
            break;
        case DashBoardTab:
            try {
                DashBoardView->UpdateDashBoard();
            } catch (...) {
                handOverFailure_ = DashBoardView->LastFailure();
                throw;
            }
            break;
        default:
            RealTimeView->UpdateRealTime(*SensorTable, ChartTime());
            break;
    }
    ++counter_;
    labCounter->SetText(QString::number(counter_));
    WriteRecordLine();
}
