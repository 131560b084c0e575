// A scratch folder with a customer-like table in it, and small helpers to
// fill and read tables in tests.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

#include "records/DbfTable.h"
#include "records/TableLayouts.h"

// The four tables as delivered, empty, in folder, the customer counter of
// options.dbf holding counter (none: the options table has no record).
inline void CreateDeliveredTables(const QString& folder, std::optional<int> counter = 1) {
    const QDir dir(folder);
    TDbfTable::createFile(dir.filePath(TTableLayouts::kOptionsFile), TTableLayouts::options());
    TDbfTable::createFile(dir.filePath(TTableLayouts::kCustomerFile), TTableLayouts::customer());
    TDbfTable::createFile(dir.filePath(TTableLayouts::kDTCHeadFile), TTableLayouts::dtcHead());
    TDbfTable::createFile(dir.filePath(TTableLayouts::kDTCMainFile), TTableLayouts::dtcMain());
    if (counter) {
        TDbfTable options(dir.filePath(TTableLayouts::kOptionsFile));
        options.open();
        options.insert();
        options.fieldByName(QStringLiteral("CUSTOMERNR")).setAsInteger(*counter);
        options.post();
    }
}

class TableFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("customer.dbf"));
        TDbfTable::createFile(path, TTableLayouts::customer());
        table.setFileName(path);
        table.open();
    }

    // Appends one stored record per name.
    void addNames(const QStringList& names) {
        for (const QString& name : names) {
            table.insert();
            table.fieldByName(QStringLiteral("NAME")).setAsString(name);
            table.post();
        }
    }

    QString name() { return table.fieldByName(QStringLiteral("NAME")).asString(); }

    // The NAME of every record as a fresh table on the same file sees them.
    QStringList namesOnDisk() const {
        TDbfTable other(path);
        other.open();
        QStringList names;
        for (other.first(); !other.eof(); other.next())
            names.append(other.fieldByName(QStringLiteral("NAME")).asString());
        return names;
    }

    QTemporaryDir dir;
    QString path;
    TDbfTable table;
};
