// Customer numbers come from the counter in options.dbf when a customer
// record is first posted.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <optional>

#include "records/DataTables.h"
#include "records/TableLayouts.h"

namespace {

class CustomerNumberingTest : public ::testing::Test {
  protected:
    // The four tables as delivered, the counter holding `counter` (none: no record).
    void openTables(std::optional<int> counter) {
        ASSERT_TRUE(dir.isValid());
        const QDir folder(dir.path());
        TDbfTable::createFile(folder.filePath(TTableLayouts::kOptionsFile), TTableLayouts::options());
        TDbfTable::createFile(folder.filePath(TTableLayouts::kCustomerFile), TTableLayouts::customer());
        TDbfTable::createFile(folder.filePath(TTableLayouts::kDTCHeadFile), TTableLayouts::dtcHead());
        TDbfTable::createFile(folder.filePath(TTableLayouts::kDTCMainFile), TTableLayouts::dtcMain());
        if (counter) {
            TDbfTable options(folder.filePath(TTableLayouts::kOptionsFile));
            options.open();
            options.insert();
            options.fieldByName(QStringLiteral("CUSTOMERNR")).setAsInteger(*counter);
            options.post();
        }
        tables.open(dir.path());
    }

    void addCustomer(const QString& name) {
        tables.tCustomer.insert();
        tables.tCustomer.fieldByName(QStringLiteral("NAME")).setAsString(name);
        tables.tCustomer.post();
    }

    int number() { return tables.tCustomer.fieldByName(QStringLiteral("CUST_NR")).asInteger(); }
    int counterOnDisk() {
        TDbfTable options(QDir(dir.path()).filePath(TTableLayouts::kOptionsFile));
        options.open();
        EXPECT_EQ(options.recordCount(), 1);
        return options.fieldByName(QStringLiteral("CUSTOMERNR")).asInteger();
    }

    QTemporaryDir dir;
    TDataTables tables;
};

TEST_F(CustomerNumberingTest, NewCustomersGetTheCounterInPostOrder) {
    openTables(1);
    addCustomer(QStringLiteral("First"));
    EXPECT_EQ(number(), 1);
    EXPECT_EQ(counterOnDisk(), 2);
    addCustomer(QStringLiteral("Second"));
    EXPECT_EQ(number(), 2);
    tables.tCustomer.deleteRecord();
    addCustomer(QStringLiteral("Third"));
    EXPECT_EQ(number(), 3) << "a deleted customer's number is not given again";
    EXPECT_EQ(counterOnDisk(), 4);
}

TEST_F(CustomerNumberingTest, AnExistingNumberIsKept) {
    openTables(10);
    addCustomer(QStringLiteral("Known"));
    tables.tCustomer.edit();
    tables.tCustomer.fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("Renamed"));
    tables.tCustomer.post();
    EXPECT_EQ(number(), 10);
    EXPECT_EQ(counterOnDisk(), 11);
}

TEST_F(CustomerNumberingTest, AddTwiceNumbersTheFirstRecordWhenItIsPosted) {
    openTables(1);
    tables.tCustomer.insert();
    tables.tCustomer.fieldByName(QStringLiteral("DATE")).setAsDate(QDate(2025, 1, 2));
    tables.tCustomer.insert();
    EXPECT_EQ(counterOnDisk(), 2);
    tables.tCustomer.first();
    EXPECT_EQ(number(), 1);
    EXPECT_EQ(tables.tCustomer.fieldByName(QStringLiteral("NAME")).asString(), QString());
    EXPECT_EQ(tables.tCustomer.recordCount(), 1) << "the untouched second record was dropped by the move";
}

TEST_F(CustomerNumberingTest, WithoutAnOptionsRecordTheFirstCustomerGetsZero) {
    openTables(std::nullopt);
    addCustomer(QStringLiteral("First"));
    EXPECT_EQ(number(), 0);
    EXPECT_EQ(counterOnDisk(), 1) << "the options table gains its record";
}

}  // namespace
