// The grid model follows the table row by row, checked by Qt's model tester.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include "TableFixture.h"
#include "records/DbfTableModel.h"

namespace {

class DbfTableModelTest : public TableFixture {
  protected:
    // Values are read through index and data, as a view would read them. The loop runs to
    // rowCount, so a pending record is included as one more row.
    QStringList column(const TDbfTableModel& model, int col) const {
        QStringList values;
        for (int row = 0; row < model.rowCount(); ++row)
            values.append(model.data(model.index(row, col)).toString());
        return values;
    }
};

TEST_F(DbfTableModelTest, RowsFollowInsertPostCancelDeleteAndReopen) {
    TDbfTableModel model(table, {QStringLiteral("NAME"), QStringLiteral("DATE"), QStringLiteral("CUST_NR")});
    // The tester listens to the model's signals from here on, so it has to exist before the table
    // changes. In Fatal mode a breach of Qt's model rules aborts the run at the change that caused
    // it.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.rowCount(), 0);

    addNames({QStringLiteral("A"), QStringLiteral("B")});
    EXPECT_EQ(column(model, 0), (QStringList{"A", "B"}));

    // With row 0 current, a pending record at row 2 shows that insert adds at the end and not
    // beside the current record.
    table.first();
    table.insert();
    EXPECT_EQ(model.rowCount(), 3) << "the pending record shows after the stored ones";
    EXPECT_EQ(model.currentRow(), 2);
    table.fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("New"));
    EXPECT_EQ(column(model, 0), (QStringList{"A", "B", "New"}));
    table.cancel();
    EXPECT_EQ(column(model, 0), (QStringList{"A", "B"}));

    table.moveTo(1);
    table.edit();
    table.fieldByName(QStringLiteral("CUST_NR")).setAsInteger(9);
    // Column 2 is CUST_NR because columns follow the list given to the constructor. In the table
    // itself that field has index 1.
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), QStringLiteral("9"))
        << "an edit shows before the post";
    // Posting first makes the 9 part of B's stored record. Deleting A then moves B from row 1 to
    // row 0, and its number must move with it.
    table.post();
    table.first();
    table.deleteRecord();
    EXPECT_EQ(column(model, 0), QStringList{"B"});
    EXPECT_EQ(column(model, 2), QStringList{"9"});

    table.close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 3) << "the titles stay";
    table.open();
    EXPECT_EQ(column(model, 0), QStringList{"B"});
}

TEST_F(DbfTableModelTest, HeadersAreFieldNamesUntilAPageSetsTitles) {
    // Without a field list the model shows the table's own fields in their order.
    TDbfTableModel all(table);
    EXPECT_EQ(all.columnCount(), 3);
    EXPECT_EQ(all.headerData(1, Qt::Horizontal).toString(), QStringLiteral("CUST_NR"));

    TDbfTableModel chosen(table, {QStringLiteral("DATE"), QStringLiteral("NOSUCH")});
    EXPECT_TRUE(chosen.setHeaderData(0, Qt::Horizontal, QStringLiteral("Date")));
    // Closing and reopening checks that a title, once set, outlives a reset of the rows. Column 1
    // got no title, so it shows the name asked for, although the table has no such field.
    table.close();
    table.open();
    EXPECT_EQ(chosen.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Date"));
    EXPECT_EQ(chosen.headerData(1, Qt::Horizontal).toString(), QStringLiteral("NOSUCH"));
    addNames({QStringLiteral("A")});
    EXPECT_EQ(chosen.data(chosen.index(0, 1)).toString(), QString()) << "a field the table lacks stays empty";
    EXPECT_FALSE(chosen.flags(chosen.index(0, 0)).testFlag(Qt::ItemIsEditable));
}

}  // namespace
