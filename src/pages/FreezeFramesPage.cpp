#include "pages/FreezeFramesPage.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "j1979/OBD_J1979.h"
#include "j1979/SensorTable.h"
#include "j1979/Units.h"
#include "j1979/const_str.h"
#include "link/ActivityLog.h"
#include "pages/DtcListDelegate.h"
#include "pages/HeadingBar.h"
#include "pages/PageBitmaps.h"
#include "pages/PageGrid.h"
#include "pages/PageTexts.h"

namespace {

// The grid's heading and its name.
const QString kFreezeFrames = QStringLiteral("Freeze Frames");
constexpr int kUpperBlockHeight = 120;
constexpr int kListWidth = 95;
constexpr int kValueColumn = 2;

// The value column is drawn right-aligned, 2 pixels in from the cell's right
// border and 2 below its top; every other cell as plain text.
class TFreezeFrameCellDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (index.column() != kValueColumn) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // A copy, because option is const and the text has to be taken out of it before the style
        // draws the cell.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // With the text left in, the style would draw it as well, and it would appear twice in the
        // cell.
        opt.text.clear();
        // Background and selection as the other cells, then the text alone.
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        const bool selected = opt.state.testFlag(QStyle::State_Selected);
        // The painter is shared with the cells drawn after this one, so the clip, font and pen set
        // here must be undone.
        painter->save();
        // Right-aligned text that is too wide runs out to the left; the clip keeps it from
        // covering the neighbouring cell.
        painter->setClipRect(opt.rect);
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const QRect textRect = opt.rect.adjusted(0, 2, -2, 0);
        painter->drawText(textRect, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, text);
        painter->restore();
    }
};

void setUpGrid(QTableWidget* grid) {
    SetUpPageGrid(grid, TFreezeFramesPage::kColumnWidths, TFreezeFramesPage::kRowHeight);
    // One blank row stands in the grid until the first fill.
    grid->setRowCount(1);
    // The view does not take ownership of the delegate, so the grid is made its parent and deletes
    // it.
    grid->setItemDelegate(new TFreezeFrameCellDelegate(grid));
}

}  // namespace

TFreezeFramesPage::TFreezeFramesPage(const TBitmapSet& pictures, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FreezeFrames"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    auto* upper = new QWidget(this);
    upper->setObjectName(QStringLiteral("FlatPanel12"));
    upper->setFixedHeight(kUpperBlockHeight);
    auto* grid = new QGridLayout(upper);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(1);
    grid->setVerticalSpacing(1);
    grid->addWidget(MakeHeadingBar(kFreezeFrames, true, upper), 0, 0, 1, 2);

    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(4, 1, 4, 1);
    strip->setSpacing(6);
    auto* frameLabel = new QLabel(QStringLiteral("Frame"), upper);
    FlatSpinEditInteger1 = new QSpinBox(upper);
    FlatSpinEditInteger1->setObjectName(QStringLiteral("FlatSpinEditInteger1"));
    FlatSpinEditInteger1->setRange(0, 0);
    FlatSpinEditInteger1->setValue(0);
    FlatSpinEditInteger1->setEnabled(false);
    FlatSpinEditInteger1->setAccessibleName(QStringLiteral("Frame"));
    frameLabel->setBuddy(FlatSpinEditInteger1);
    strip->addWidget(frameLabel);
    strip->addWidget(FlatSpinEditInteger1);
    strip->addWidget(new QLabel(QStringLiteral("- OBD-II Mandated"), upper));
    strip->addStretch();
    grid->addLayout(strip, 1, 0, 1, 2);

    grid->addWidget(MakeHeadingBar(QStringLiteral("DTC"), false, upper), 2, 0);
    grid->addWidget(MakeHeadingBar(strDtcDescription, false, upper), 2, 1);
    listboxDTCFreezeFrames = new QListWidget(upper);
    listboxDTCFreezeFrames->setObjectName(QStringLiteral("listboxDTCFreezeFrames"));
    listboxDTCFreezeFrames->setAccessibleName(QStringLiteral("Freeze frame DTC"));
    listboxDTCFreezeFrames->setFixedWidth(kListWidth);
    SetUpDtcList(listboxDTCFreezeFrames, pictures.error);
    memoDTCDescriptionFreezeFrames = new QPlainTextEdit(upper);
    memoDTCDescriptionFreezeFrames->setObjectName(QStringLiteral("memoDTCDescriptionFreezeFrames"));
    memoDTCDescriptionFreezeFrames->setAccessibleName(strDtcDescription);
    memoDTCDescriptionFreezeFrames->setReadOnly(true);
    memoDTCDescriptionFreezeFrames->setFrameShape(QFrame::NoFrame);
    // The lines wrap; a scroll bar across would only take the short memo's room.
    memoDTCDescriptionFreezeFrames->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (QWidget* w :
         std::initializer_list<QWidget*>{listboxDTCFreezeFrames, memoDTCDescriptionFreezeFrames}) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Base, kPageGridCellColour);
        w->setPalette(pal);
    }
    grid->addWidget(listboxDTCFreezeFrames, 3, 0);
    grid->addWidget(memoDTCDescriptionFreezeFrames, 3, 1);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(1, 1);
    column->addWidget(upper);

    gridFreezeFrames = new QTableWidget(this);
    gridFreezeFrames->setObjectName(QStringLiteral("gridFreezeFrames"));
    gridFreezeFrames->setAccessibleName(kFreezeFrames);
    setUpGrid(gridFreezeFrames);
    column->addWidget(gridFreezeFrames, 1);
}

// The fourth column, which takes the unit, has an empty head. A fill leaves the heads alone, since
// clearContents removes only the cells.
void TFreezeFramesPage::SetColumnHeads() {
    gridFreezeFrames->setHorizontalHeaderLabels(
        {QStringLiteral("PID"), QStringLiteral("Sensor"), QStringLiteral("Value"), QString()});
}

void TFreezeFramesPage::MarkNotRead(const QString& why) {
    values_.clear();
    gridFreezeFrames->clearContents();
    gridFreezeFrames->setRowCount(1);
    listboxDTCFreezeFrames->clear();
    LastCode = TCodeList::NotRead(TNotReadReason::NotAsked, why);
    memoDTCDescriptionFreezeFrames->setPlainText(strFreezeFrameCodeLabel + NotReadText(LastCode));
}

void TFreezeFramesPage::FillFreezeFrames() {
    values_.clear();
    gridFreezeFrames->clearContents();
    gridFreezeFrames->setRowCount(1);
    listboxDTCFreezeFrames->clear();
    memoDTCDescriptionFreezeFrames->clear();

    LastCode = Mode02->ReadFreezeFrameDtc();
    const QStringList& codes = LastCode.Codes;
    listboxDTCFreezeFrames->addItems(codes.mid(0, 1));
    if (!codes.isEmpty())
        DescribeCode(codes.first(), memoDTCDescriptionFreezeFrames);
    // An empty list would say that no code froze the values: after a failed
    // read the memo says that it is not known, and why.
    if (const QString notRead = NotReadText(LastCode); !notRead.isEmpty()) {
        const QString line = strFreezeFrameCodeLabel + notRead;
        memoDTCDescriptionFreezeFrames->setPlainText(line);
        WriteLogEvent(QStringLiteral(" - ") + line);
    }

    values_ = Mode02->ReadFreezeFrameValues();
    ShowValues();
}

void TFreezeFramesPage::ShowUnits() {
    for (TFreezeFrameValue& v : values_) {
        if (v.MetricValue.isEmpty())
            continue;
        const int pid = v.PID.toInt(nullptr, 16);
        v.Value = ShownFrameValue(v);
        v.Unit = ShownPidUnit(pid);
    }
    ShowValues();
}

void TFreezeFramesPage::ShowValues() {
    if (values_.isEmpty())
        return;
    int count = 0;
    for (const TFreezeFrameValue& v : values_) {
        gridFreezeFrames->setRowCount(count + 1);
        const QString cells[] = {v.PID, v.Name, v.Value, UnitText(v.Unit)};
        for (int c = 0; c < 4; ++c) {
            if (QTableWidgetItem* item = gridFreezeFrames->item(count, c))
                item->setText(cells[c]);
            else
                gridFreezeFrames->setItem(count, c, new QTableWidgetItem(cells[c]));
        }
        ++count;
    }
}
