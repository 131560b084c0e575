// A grid bound to a dBase table, as the record pages show one: a row per
// record, whole-row selection that follows the table's current record and
// moves it, no editing in cells, and Ctrl+Delete that deletes the current
// record after asking.
#pragma once

#include <QStringList>
#include <QTableView>

class QKeyEvent;
class TDbfTable;
class TDbfTableModel;

// The look of the program's record grids: background #F0F0F0, title row
// #FFD157, the selection shown also without focus, no editing in cells.
void StyleRecordGrid(QTableView* grid);

// Every column fits the grid, so there is no scroll bar across and no title is
// cut: the others as wide as their titles and contents, the column that gives
// way (the one with the long texts) with the width that is left.
void FitColumnsToGrid(QTableView* grid, int givingColumn);

class TDbGrid : public QTableView {
    Q_OBJECT
  public:
    // fields: the table's fields shown, one column each, in this order.
    TDbGrid(TDbfTable& table, const QStringList& fields, QWidget* parent = nullptr);

    TDbfTable& Table() const { return *table_; }
    TDbfTableModel* Model() const { return model_; }
    // A column's title, its width in pixels (-1 keeps the width) and whether
    // its cells are bold.
    void SetColumn(int column, const QString& title, int width = -1, bool bold = false);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // Puts the selection on the table's current record.
    void FollowTable();
    void RowChosen(int row);

    TDbfTable* table_;
    TDbfTableModel* model_;
    QList<int> boldColumns_;
    bool following_ = false;
    bool modelChanging_ = false;
};
