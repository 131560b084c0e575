/*
 * Shows a table's rows and a choice of its fields to Qt views, read-only. It keeps no record data:
 * cells are fetched from the table on request, and the table's paired signals are turned into the
 * model's begin and end calls. Field names are resolved to column indexes at construction and
 * again on each reset.
 */
#include "records/DbfTableModel.h"

#include "records/DbfTable.h"

#include <exception>

TDbfTableModel::TDbfTableModel(TDbfTable& table, const QStringList& fields, QObject* parent)
    : QAbstractTableModel(parent), table_(&table), names_(fields) {
    // The table may already be open, in which case no reset is coming to fill the columns.
    resolveColumns();
    connect(table_, &TDbfTable::aboutToReset, this, [this] { beginResetModel(); });
    connect(table_, &TDbfTable::resetDone, this, [this] {
        // Columns may differ for the newly opened file, so they are replaced before
        // endResetModel() lets views ask again.
        resolveColumns();
        endResetModel();
    });
    connect(table_, &TDbfTable::rowAboutToBeInserted, this,
            [this](int row) { beginInsertRows({}, row, row); });
    connect(table_, &TDbfTable::rowInserted, this, [this] { endInsertRows(); });
    connect(table_, &TDbfTable::rowAboutToBeRemoved, this,
            [this](int row) { beginRemoveRows({}, row, row); });
    connect(table_, &TDbfTable::rowRemoved, this, [this] { endRemoveRows(); });
    connect(table_, &TDbfTable::rowChanged, this, [this](int row) {
        // Without this check a model with no columns would report a range ending at column -1.
        if (row >= 0 && row < rowCount() && columnCount() > 0)
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

int TDbfTableModel::currentRow() const {
    return table_->currentRow();
}

int TDbfTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !table_->isActive() ? 0 : table_->rowCount();
}

int TDbfTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TDbfTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole || index.column() >= columns_.size())
        return {};
    // Views ask while painting, where an exception must not go: a record that
    // cannot be read shows empty, and the next action on the table reports it.
    try {
        // A column whose field was not found holds -1, for which text() returns an empty string.
        return table_->text(index.row(), columns_.at(index.column()));
    } catch (const std::exception&) {
        return {};
    }
}

QVariant TDbfTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= fieldNames_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    // A title set by setHeaderData() wins over the field name. Titles are kept by column position
    // and resolveColumns() leaves them alone, so they survive reopening.
    return titles_.value(section, fieldNames_.at(section));
}

bool TDbfTableModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                   int role) {
    if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole) || section < 0 ||
        section >= fieldNames_.size())
        return false;
    titles_[section] = value.toString();
    Q_EMIT headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags TDbfTableModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

// With chosen names a closed table still has its columns, an empty one shows
// only their titles.
void TDbfTableModel::resolveColumns() {
    QStringList names = names_;
    if (names.isEmpty()) {
        for (int i = 0; i < table_->fieldCount(); ++i) names.append(table_->fieldDef(i).name);
    }
    columns_.clear();
    // An unknown name keeps its place with index -1, so columns_ and fieldNames_ stay equally long
    // and later columns do not shift.
    for (const QString& name : names) columns_.append(table_->isActive() ? table_->fieldIndex(name) : -1);
    fieldNames_ = names;
}
