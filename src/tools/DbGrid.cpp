#include "tools/DbGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QStyledItemDelegate>

#include "records/DbfTable.h"
#include "records/DbfTableModel.h"
#include "widgets/Dialogs.h"

namespace {

const QColor kGridBackground(0xF0, 0xF0, 0xF0);

class TBoldDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->font.setBold(true);
    }
};

}  // namespace

void StyleRecordGrid(QTableView* grid) {
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setAlternatingRowColors(false);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 4);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->horizontalHeader()->setStyleSheet(QStringLiteral(
        "QHeaderView::section { background: #FFD157; border: 1px solid #A0A0A0; padding: 1px; }"));
    QPalette pal = grid->palette();
    pal.setColor(QPalette::Base, kGridBackground);
    pal.setColor(QPalette::Window, kGridBackground);
    // The chosen row stays marked when another control has the focus.
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    grid->setPalette(pal);
}

void FitColumnsToGrid(QTableView* grid, int givingColumn) {
    QHeaderView* header = grid->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(givingColumn, QHeaderView::Stretch);
}

TDbGrid::TDbGrid(TDbfTable& table, const QStringList& fields, QWidget* parent)
    : QTableView(parent), table_(&table), model_(new TDbfTableModel(table, fields, this)) {
    // While rows come and go the view moves its current row by itself; that
    // is no choice of the user's and must not move (and post) the table.
    // Connected before the view's own handlers, so the flag is up first.
    auto busy = [this] { modelChanging_ = true; };
    auto done = [this] { modelChanging_ = false; };
    connect(model_, &QAbstractItemModel::rowsAboutToBeInserted, this, busy);
    connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this, busy);
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, busy);
    connect(model_, &QAbstractItemModel::rowsInserted, this, done);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, done);
    connect(model_, &QAbstractItemModel::modelReset, this, done);
    setModel(model_);
    StyleRecordGrid(this);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!following_ && !modelChanging_ && current.isValid())
                    RowChosen(current.row());
            });
    // The table announces every move, insert, cancel, post and delete after
    // its rows are in place (suspended notifications end with one): the
    // selection then catches up.
    connect(table_, &TDbfTable::dataChange, this, [this] { FollowTable(); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { FollowTable(); });
    FollowTable();
}

void TDbGrid::SetColumn(int column, const QString& title, int width, bool bold) {
    model_->setHeaderData(column, Qt::Horizontal, title);
    if (width >= 0)
        setColumnWidth(column, width);
    if (bold)
        setItemDelegateForColumn(column, new TBoldDelegate(this));
}

void TDbGrid::RowChosen(int row) {
    // Leaving a pending record posts it (or drops it when nothing was written
    // to it); a post that fails keeps it, and the selection goes back there.
    RunAction([this, row] { table_->moveTo(row); });
    FollowTable();
}

void TDbGrid::FollowTable() {
    if (following_)
        return;
    following_ = true;
    const int row = table_->isActive() ? table_->currentRow() : -1;
    if (row >= 0 && row < model_->rowCount()) {
        const QModelIndex index = model_->index(row, 0);
        selectionModel()->setCurrentIndex(index,
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    } else {
        selectionModel()->clear();
    }
    following_ = false;
}

void TDbGrid::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
        event->accept();
        RunAction([this] {
            if (!table_->isActive() || table_->rowCount() == 0)
                return;
            // A file that cannot be changed says so instead of asking first.
            table_->checkWritable();
            if (MessageDlg(QString::fromUtf8(QT_TRANSLATE_NOOP("Messages", "Datensatz löschen?")),
                           TMsgKind::Confirmation, {TMsgButton::Ok, TMsgButton::Cancel},
                           this) == TMsgButton::Ok)
                table_->deleteRecord();
        });
        return;
    }
    QTableView::keyPressEvent(event);
}
