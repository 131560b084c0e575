#include "link/LogList.h"

void TLogList::AddLogLine(const QString& text, const QString& picture) {
    beginInsertRows({}, items_.size(), items_.size());
    items_.append({text, picture});
    endInsertRows();
}

void TLogList::Clear() {
    beginResetModel();
    items_.clear();
    endResetModel();
}

int TLogList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant TLogList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= items_.size())
        return {};
    const TLogItem& item = items_.at(index.row());
    // The tooltip holds the whole line where the list's width cuts it.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return item.text;
    if (role == PictureRole)
        return item.picture;
    return {};
}
