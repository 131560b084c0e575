// The items of the log list on the Start page: one line per step of the latest
// initialisation, each with the name of its picture ("BMP_OK", "BMP_ERROR").
#pragma once

#include <QAbstractListModel>
#include <QList>

struct TLogItem {
    QString text;
    QString picture;  // empty: text only
};

class TLogList : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Roles { PictureRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    void AddLogLine(const QString& text, const QString& picture);
    void Clear();
    const QList<TLogItem>& Items() const { return items_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    QList<TLogItem> items_;
};
