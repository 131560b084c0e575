// A process killed at any point of its appends leaves tables that our layer and
// an independent reader (python3-dbfread) read alike, and customer numbers that
// were neither given twice nor used up without a customer to show for them.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <random>
#include <set>

#include "DbfReadBack.h"
#include "records/DataTables.h"
#include "records/TableLayouts.h"

namespace {

struct TCustomerRow {
    QString name;
    int number = 0;
    bool operator==(const TCustomerRow&) const = default;
};

void PrintTo(const TCustomerRow& row, std::ostream* os) {
    *os << row.name.toStdString() << " #" << row.number;
}

std::vector<TCustomerRow> RowsOf(const TReadBack& read) {
    std::vector<TCustomerRow> rows;
    for (const auto& value : read.records) {
        const QJsonObject record = value.toObject();
        rows.push_back({record.value(QStringLiteral("NAME")).toString(),
                        record.value(QStringLiteral("CUST_NR")).toInt()});
    }
    return rows;
}

std::vector<TCustomerRow> RowsOf(TDbfTable& table) {
    std::vector<TCustomerRow> rows;
    for (table.first(); !table.eof(); table.next())
        rows.push_back({table.fieldByName(QStringLiteral("NAME")).asString(),
                        table.fieldByName(QStringLiteral("CUST_NR")).asInteger()});
    return rows;
}

// Busy for a while: a kill then lands at some point inside the append that
// follows the last one the worker reported, not always at the same one.
void Spin(std::chrono::microseconds span) {
    QElapsedTimer timer;
    timer.start();
    while (timer.nsecsElapsed() < span.count() * 1000) {
    }
}

}  // namespace

TEST(DbfKillTest, KilledAppendsLeaveTablesBothReadersAgreeOn) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir folder(dir.path());
    TDbfTable::createFile(folder.filePath(TTableLayouts::kCustomerFile), TTableLayouts::customer());
    TDbfTable::createFile(folder.filePath(TTableLayouts::kDTCHeadFile), TTableLayouts::dtcHead());
    TDbfTable::createFile(folder.filePath(TTableLayouts::kDTCMainFile), TTableLayouts::dtcMain());
    const QString optionsPath = folder.filePath(TTableLayouts::kOptionsFile);
    TDbfTable::createFile(optionsPath, TTableLayouts::options());
    {
        TDbfTable options(optionsPath);
        options.open();
        options.insert();
        options.fieldByName(QStringLiteral("CUSTOMERNR")).setAsInteger(1);
        options.post();
    }
    const QString customerPath = folder.filePath(TTableLayouts::kCustomerFile);

    std::mt19937 random(12);
    std::set<int> acknowledged;  // numbers of posts that returned
    int uncountedTails = 0;      // kills that left a record the header did not count yet
    constexpr int kKills = 100;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(kill);
        QProcess worker;
        worker.start(QStringLiteral(TORQLYN_APPEND_WORKER), {dir.path()});
        ASSERT_TRUE(worker.waitForStarted());
        const int lines = 1 + static_cast<int>(random() % 3);
        QByteArray out;
        while (out.count('\n') < lines && worker.state() == QProcess::Running) {
            worker.waitForReadyRead(10000);
            out += worker.readAllStandardOutput();
        }
        Spin(std::chrono::microseconds(random() % 400));
        worker.kill();
        ASSERT_TRUE(worker.waitForFinished(10000));
        ASSERT_EQ(worker.exitStatus(), QProcess::CrashExit) << worker.readAllStandardError().toStdString();
        out += worker.readAllStandardOutput();
        for (const QByteArray& line : out.split('\n'))
            if (!line.isEmpty())
                acknowledged.insert(line.toInt());

        // What another program sees right after the kill, before ours opens it.
        const TReadBack before = readWithDbfread(customerPath);
        ASSERT_TRUE(before.ok) << before.error.toStdString();
        if (before.headerCount < static_cast<int>(before.records.size()))
            ++uncountedTails;

        TDataTables tables;
        tables.open(dir.path());
        const std::vector<TCustomerRow> ours = RowsOf(tables.tCustomer);
        EXPECT_EQ(ours, RowsOf(before));
        const TReadBack after = readWithDbfread(customerPath);
        ASSERT_TRUE(after.ok) << after.error.toStdString();
        EXPECT_EQ(RowsOf(after), ours) << "opening it changed what the other reader sees";
        EXPECT_EQ(after.headerCount, static_cast<int>(after.records.size())) << "every record is counted";

        // Numbers 1, 2, 3 ... in post order: none twice, none missing.
        std::set<int> numbers;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            EXPECT_EQ(ours[i].number, static_cast<int>(i) + 1) << ours[i].name.toStdString();
            numbers.insert(ours[i].number);
        }
        for (const int number : acknowledged)
            EXPECT_TRUE(numbers.count(number)) << "customer " << number << " was saved and is gone";
        const TReadBack options = readWithDbfread(optionsPath);
        ASSERT_TRUE(options.ok) << options.error.toStdString();
        ASSERT_EQ(options.records.size(), 1);
        const int counter = options.records.at(0).toObject().value(QStringLiteral("CUSTOMERNR")).toInt();
        EXPECT_GE(counter, static_cast<int>(ours.size())) << "the counter is at most one behind";
        if (HasFailure())
            break;
    }
    RecordProperty("kills", kKills);
    RecordProperty("kills_leaving_an_uncounted_record", uncountedTails);
    std::printf("%d kills, %d left a record the header did not count yet\n", kKills, uncountedTails);
}
