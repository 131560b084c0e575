// A table's rows for a grid: one row per record in file order (a pending new
// record last), one column per chosen field, read only.
#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QVector>

class TDbfTable;

class TDbfTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    // Without field names every field of the table is a column, in file order.
    explicit TDbfTableModel(TDbfTable& table, const QStringList& fields = {}, QObject* parent = nullptr);

    TDbfTable& table() const { return *table_; }
    // The table's current record as a row of this model; -1 when there is none.
    int currentRow() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Column titles are the field names until a page sets its own.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    void resolveColumns();

    TDbfTable* table_;
    QStringList names_;
    QVector<int> columns_;        // field index per column, -1 for a name the table lacks
    QStringList fieldNames_;      // per column
    QHash<int, QString> titles_;  // titles a page set, they outlive reopening
};
