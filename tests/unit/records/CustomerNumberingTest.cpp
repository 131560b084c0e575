// Customer numbers come from the counter in options.dbf when a customer
// record is first posted.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <limits>
#include <optional>

#include "TableFixture.h"
#include "records/DataTables.h"
#include "records/DbfErrors.h"
#include "records/TableLayouts.h"

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

class CustomerNumberingTest : public ::testing::Test {
  protected:
    // The four tables as delivered, the counter holding `counter` (none: no record).
    void openTables(std::optional<int> counter) {
        ASSERT_TRUE(dir.isValid());
        CreateDeliveredTables(dir.path(), counter);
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

// However a customer record is posted (here by a second insert, a move, a
// post of its own), one without a name, or with blanks only, which dBase
// stores as none, is refused before a number is given, and stays pending.
TEST_F(CustomerNumberingTest, EveryPostRefusesARecordWithoutANameAndGivesItNoNumber) {
    openTables(1);
    const QString noName = QStringLiteral("Das Feld \"Name\" darf nicht leer sein.");
    const std::function<void()> posts[] = {
        [this] { tables.tCustomer.insert(); },
        [this] { tables.tCustomer.first(); },
        [this] { tables.tCustomer.post(); },
    };
    for (const QString& name : {QString(), QStringLiteral("   ")}) {
        tables.tCustomer.insert();
        tables.tCustomer.fieldByName(QStringLiteral("DATE")).setAsDate(QDate(2025, 1, 2));
        tables.tCustomer.fieldByName(QStringLiteral("NAME")).setAsString(name);
        for (const auto& post : posts) {
            try {
                post();
                ADD_FAILURE() << "posted without a name";
            } catch (const EDbfError& e) {
                EXPECT_EQ(e.message(), noName);
            }
            EXPECT_EQ(tables.tCustomer.state(), TDbfTable::State::Insert);
            EXPECT_TRUE(tables.tCustomer.fieldByName(QStringLiteral("CUST_NR")).asString().isEmpty());
        }
        tables.tCustomer.cancel();
    }
    EXPECT_EQ(tables.tCustomer.recordCount(), 0);
    EXPECT_EQ(counterOnDisk(), 1);
    // A stored customer cannot lose its name either.
    addCustomer(QStringLiteral("First"));
    EXPECT_EQ(number(), 1);
    tables.tCustomer.edit();
    tables.tCustomer.fieldByName(QStringLiteral("NAME")).setAsString(QString());
    EXPECT_THROW(tables.tCustomer.post(), EDbfError);
    tables.tCustomer.cancel();
    EXPECT_EQ(tables.tCustomer.fieldByName(QStringLiteral("NAME")).asString(), QStringLiteral("First"));
    EXPECT_EQ(counterOnDisk(), 2);
}

// A counter below 0 gives no number, as one at its end: nothing is written.
TEST_F(CustomerNumberingTest, ANegativeCounterIsRefusedBeforeAnythingIsWritten) {
    for (const int counter : {-1, -999999999}) {
        SCOPED_TRACE(counter);
        for (TDbfTable* table : {&tables.tOptions, &tables.tCustomer, &tables.tDTCHead, &tables.tDTCMain})
            table->close();
        openTables(counter);
        try {
            addCustomer(QStringLiteral("First"));
            ADD_FAILURE() << "numbered from a negative counter";
        } catch (const EDbfError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("The customer counter 'CUSTOMERNR' holds %1, which is no "
                                                  "customer number: no new customer can be numbered, nothing "
                                                  "was saved")
                                       .arg(counter));
        }
        EXPECT_EQ(tables.tCustomer.state(), TDbfTable::State::Insert);
        tables.tCustomer.cancel();
        EXPECT_EQ(tables.tCustomer.recordCount(), 0);
    }
}

TEST_F(CustomerNumberingTest, WithoutAnOptionsRecordTheFirstCustomerGetsZero) {
    openTables(std::nullopt);
    addCustomer(QStringLiteral("First"));
    EXPECT_EQ(number(), 0);
    EXPECT_EQ(counterOnDisk(), 1) << "the options table gains its record";
}

// The counter moves on after the customer is written; a program killed in
// between leaves it one behind a customer that is there, deleted or not.
TEST_F(CustomerNumberingTest, ACounterLeftBehindIsSteppedOver) {
    openTables(1);
    auto setCounterOnDisk = [this](int value) {
        tables.tOptions.first();
        tables.tOptions.edit();
        tables.tOptions.fieldByName(QStringLiteral("CUSTOMERNR")).setAsInteger(value);
        tables.tOptions.post();
    };
    addCustomer(QStringLiteral("First"));
    setCounterOnDisk(1);
    addCustomer(QStringLiteral("Second"));
    EXPECT_EQ(number(), 2);
    EXPECT_EQ(counterOnDisk(), 3);
    tables.tCustomer.deleteRecord();
    setCounterOnDisk(2);
    addCustomer(QStringLiteral("Third"));
    EXPECT_EQ(number(), 3) << "the deleted customer's number is not given again";
    EXPECT_EQ(counterOnDisk(), 4);
}

// At the counter's end the new customer is refused before anything is
// written, whether the counter or the highest stored number got there.
TEST_F(CustomerNumberingTest, CounterAtItsEndRefusesTheNewCustomerAndWritesNothing) {
    constexpr int kLast = std::numeric_limits<int>::max();
    openTables(kLast - 1);
    addCustomer(QStringLiteral("Second to last"));
    EXPECT_EQ(number(), kLast - 1);
    EXPECT_EQ(counterOnDisk(), kLast);

    const QDir folder(dir.path());
    auto refused = [&](const QString& name) {
        const QByteArray customersBefore = ReadAll(folder.filePath(TTableLayouts::kCustomerFile));
        const QByteArray optionsBefore = ReadAll(folder.filePath(TTableLayouts::kOptionsFile));
        try {
            addCustomer(name);
            ADD_FAILURE() << "a customer was numbered past the counter's end";
        } catch (const EDbfError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("The customer counter 'CUSTOMERNR' has reached 2147483647, "
                                                  "the highest number it can hold: no new customer can be "
                                                  "numbered, nothing was saved"));
        }
        EXPECT_EQ(tables.tCustomer.state(), TDbfTable::State::Insert) << "the customer stays pending";
        tables.tCustomer.cancel();
        EXPECT_EQ(ReadAll(folder.filePath(TTableLayouts::kCustomerFile)), customersBefore);
        EXPECT_EQ(ReadAll(folder.filePath(TTableLayouts::kOptionsFile)), optionsBefore);
    };
    refused(QStringLiteral("Last"));
    EXPECT_EQ(tables.tCustomer.recordCount(), 1);

    // A customer typed in with the highest number (the grid lets one be
    // given) leaves the next one nowhere to go either.
    tables.tCustomer.edit();
    tables.tCustomer.fieldByName(QStringLiteral("CUST_NR")).setAsInteger(kLast);
    tables.tCustomer.post();
    refused(QStringLiteral("After the highest"));
}

// A foreign or damaged options table whose counter is a number with decimals
// that no int holds: the post fails with a text naming the field and the file,
// the new customer stays pending, and nothing on disk changes.
TEST_F(CustomerNumberingTest, CounterThatIsNoWholeNumberFailsThePostAndChangesNothing) {
    for (const char* fixture : {"options-nan.dbf", "options-1e30.dbf"}) {
        SCOPED_TRACE(fixture);
        openTables(1);
        const QString options = QDir(dir.path()).filePath(TTableLayouts::kOptionsFile);
        QFile::remove(options);
        ASSERT_TRUE(QFile::copy(QStringLiteral(TORQLYN_RECORDS_FIXTURES "/") + fixture, options));
        QFile::setPermissions(options, QFile::ReadOwner | QFile::WriteOwner);
        const QByteArray before = ReadAll(options);
        tables.open(dir.path());

        try {
            addCustomer(QStringLiteral("First"));
            ADD_FAILURE() << "the counter was used";
        } catch (const EDbfError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Field 'CUSTOMERNR' of \"") +
                                               QDir::toNativeSeparators(options) +
                                               QStringLiteral("\" holds '")))
                << e.what();
            EXPECT_TRUE(
                e.message().endsWith(QStringLiteral("which is not a whole number from -2147483648 to "
                                                    "2147483647")))
                << e.what();
        }
        EXPECT_EQ(tables.tCustomer.state(), TDbfTable::State::Insert) << "the customer stays pending";
        tables.tCustomer.cancel();
        EXPECT_EQ(tables.tCustomer.recordCount(), 0);
        for (TDbfTable* table : {&tables.tOptions, &tables.tCustomer, &tables.tDTCHead, &tables.tDTCMain})
            table->close();
        EXPECT_EQ(ReadAll(options).mid(4), before.mid(4)) << "only the header's date may change";
    }
}

}  // namespace
