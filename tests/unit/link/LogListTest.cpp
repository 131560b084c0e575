// The log list items the Start page draws.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "link/LogList.h"

TEST(LogList, ItemsCarryTextAndPictureAndClearEmptiesIt) {
    TLogList list;
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    list.AddLogLine("Port: COM1 ready", "BMP_OK");
    list.AddLogLine("Interface is not responding", "BMP_ERROR");
    list.AddLogLine("plain", "");
    EXPECT_EQ(inserted.count(), 3);
    ASSERT_EQ(list.rowCount(), 3);
    EXPECT_EQ(list.data(list.index(1), Qt::DisplayRole).toString(), "Interface is not responding");
    EXPECT_EQ(list.data(list.index(1), TLogList::PictureRole).toString(), "BMP_ERROR");
    EXPECT_EQ(list.data(list.index(2), TLogList::PictureRole).toString(), "");
    EXPECT_FALSE(list.data(list.index(5), Qt::DisplayRole).isValid());
    list.Clear();
    EXPECT_EQ(list.rowCount(), 0);
}
