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
#include <algorithm>
#include <functional>
#include <random>
#include <set>

#include "DbfReadBack.h"
#include "TableFixture.h"
#include "WideRecord.h"
#include "records/DataTables.h"
#include "records/TableLayouts.h"

namespace {

// Long enough for a process to start, or to end after a kill, on a machine
// that is busy with other things.
constexpr int kWaitMs = 60000;

// A record as both readers see it: its number and its texts.
struct TRow {
    int number = 0;
    QStringList texts;
    bool operator==(const TRow&) const = default;
};

void PrintTo(const TRow& row, std::ostream* os) {
    *os << "#" << row.number;
    for (const QString& text : row.texts)
        *os << " \"" << text.left(12).toStdString() << (text.size() > 12 ? "...\"" : "\"") << "("
            << text.size() << ")";
}

// The table under test: its file, the field holding the running number and
// the texts compared.
struct TTable {
    QString path;
    QString numberField;
    QStringList textFields;
};

std::vector<TRow> RowsOf(const TReadBack& read, const TTable& table) {
    std::vector<TRow> rows;
    for (const auto& value : read.records) {
        const QJsonObject record = value.toObject();
        TRow row{record.value(table.numberField).toInt(), {}};
        for (const QString& field : table.textFields) row.texts.append(record.value(field).toString());
        rows.push_back(row);
    }
    return rows;
}

std::vector<TRow> RowsOf(TDbfTable& dbf, const TTable& table) {
    std::vector<TRow> rows;
    for (dbf.first(); !dbf.eof(); dbf.next()) {
        TRow row{dbf.fieldByName(table.numberField).asInteger(), {}};
        for (const QString& field : table.textFields) row.texts.append(dbf.fieldByName(field).asString());
        rows.push_back(row);
    }
    return rows;
}

// Rows compared by count and the first that differs: a table holds many long
// rows, and the one that matters is where the two part.
testing::AssertionResult SameRows(const std::vector<TRow>& a, const std::vector<TRow>& b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i)
        if (!(a[i] == b[i]))
            return testing::AssertionFailure() << "row " << i << ": " << testing::PrintToString(a[i])
                                               << " vs " << testing::PrintToString(b[i]);
    if (a.size() != b.size()) {
        const TRow& extra = a.size() > b.size() ? a[common] : b[common];
        return testing::AssertionFailure() << a.size() << " vs " << b.size() << " rows, the first extra one "
                                           << testing::PrintToString(extra);
    }
    return testing::AssertionSuccess();
}

// Busy for a while: a kill then lands at some point inside the append that
// follows the last one the worker reported, not always at the same one.
void Spin(std::chrono::microseconds span) {
    QElapsedTimer timer;
    timer.start();
    while (timer.nsecsElapsed() < span.count() * 1000) {
    }
}

// Starts the worker, lets it report one to three posts and kills it somewhere
// in the appends after them; the numbers it reported go to acknowledged.
void KillWhileAppending(const QStringList& args, std::mt19937& random, std::set<int>& acknowledged) {
    QProcess worker;
    worker.start(QStringLiteral(TORQLYN_APPEND_WORKER), args);
    ASSERT_TRUE(worker.waitForStarted(kWaitMs)) << worker.errorString().toStdString();
    const int lines = 1 + static_cast<int>(random() % 3);
    QByteArray out;
    while (out.count('\n') < lines && worker.state() == QProcess::Running) {
        worker.waitForReadyRead(kWaitMs);
        out += worker.readAllStandardOutput();
    }
    Spin(std::chrono::microseconds(random() % 400));
    // A worker that ended by itself has nothing left to kill; its exit status
    // and standard error below say why it ended.
    if (worker.state() != QProcess::NotRunning) {
        worker.kill();
        ASSERT_TRUE(worker.waitForFinished(kWaitMs)) << worker.errorString().toStdString();
    }
    ASSERT_EQ(worker.exitStatus(), QProcess::CrashExit) << worker.readAllStandardError().toStdString();
    out += worker.readAllStandardOutput();
    // A line is written in one piece after its post returned, so the last one
    // may be missing but is never cut.
    ASSERT_TRUE(out.isEmpty() || out.endsWith('\n')) << out.toStdString();
    for (const QByteArray& line : out.split('\n'))
        if (!line.isEmpty())
            acknowledged.insert(line.toInt());
}

struct TAfterKill {
    std::vector<TRow> ours;
    bool uncountedTail = false;  // a whole record the header did not count yet
    bool bytesPastEnd = false;   // bytes after the counted records and the end mark
};

// The file's size beyond its counted records, as the header gives them.
qint64 BytesPastCounted(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray header = file.read(12);
    if (header.size() < 12)
        return 0;
    const auto word = [&header](int at, int size) {
        qint64 value = 0;
        for (int i = size - 1; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(header.at(at + i));
        return value;
    };
    return file.size() - (word(8, 2) + word(4, 4) * word(10, 2));
}

// What another program sees right after the kill, what ours sees when it
// opens the file then, and what the other one sees after that.
void CheckBothReadersAgree(const TTable& table, const std::function<std::vector<TRow>()>& openOurs,
                           const std::set<int>& acknowledged, TAfterKill& result) {
    const qint64 pastCounted = BytesPastCounted(table.path);
    const TReadBack before = readWithDbfread(table.path);
    ASSERT_TRUE(before.ok) << before.error.toStdString();
    result.uncountedTail = before.headerCount < static_cast<int>(before.records.size());
    result.bytesPastEnd = !result.uncountedTail && pastCounted > 1;

    result.ours = openOurs();
    EXPECT_TRUE(SameRows(result.ours, RowsOf(before, table))) << "ours, then the other reader's";
    const TReadBack after = readWithDbfread(table.path);
    ASSERT_TRUE(after.ok) << after.error.toStdString();
    EXPECT_TRUE(SameRows(RowsOf(after, table), result.ours))
        << "opening it changed what the other reader sees";
    EXPECT_EQ(after.headerCount, static_cast<int>(after.records.size())) << "every record is counted";

    // Numbers 1, 2, 3 ... in post order: none twice, none missing.
    std::set<int> numbers;
    for (std::size_t i = 0; i < result.ours.size(); ++i) {
        EXPECT_EQ(result.ours[i].number, static_cast<int>(i) + 1) << testing::PrintToString(result.ours[i]);
        numbers.insert(result.ours[i].number);
    }
    for (const int number : acknowledged)
        EXPECT_TRUE(numbers.count(number)) << "record " << number << " was saved and is gone";
}

}  // namespace

TEST(DbfKillTest, KilledAppendsLeaveTablesBothReadersAgreeOn) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir folder(dir.path());
    CreateDeliveredTables(dir.path());
    const QString optionsPath = folder.filePath(TTableLayouts::kOptionsFile);
    const TTable customers{
        folder.filePath(TTableLayouts::kCustomerFile), QStringLiteral("CUST_NR"), {QStringLiteral("NAME")}};

    std::mt19937 random(12);
    std::set<int> acknowledged;  // numbers of posts that returned
    int uncountedTails = 0;      // kills that left a record the header did not count yet
    constexpr int kKills = 100;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(kill);
        ASSERT_NO_FATAL_FAILURE(KillWhileAppending({dir.path()}, random, acknowledged));
        TAfterKill result;
        ASSERT_NO_FATAL_FAILURE(CheckBothReadersAgree(
            customers,
            [&] {
                TDataTables tables;
                tables.open(dir.path());
                return RowsOf(tables.tCustomer, customers);
            },
            acknowledged, result));
        uncountedTails += result.uncountedTail ? 1 : 0;

        const TReadBack options = readWithDbfread(optionsPath);
        ASSERT_TRUE(options.ok) << options.error.toStdString();
        ASSERT_EQ(options.records.size(), 1);
        const int counter = options.records.at(0).toObject().value(QStringLiteral("CUSTOMERNR")).toInt();
        // The counter is the next number, or one behind it when the kill came
        // between the customer and the counter.
        EXPECT_GE(counter, static_cast<int>(result.ours.size())) << "the counter is at most one behind";
        if (HasFailure())
            break;
    }
    RecordProperty("kills", kKills);
    RecordProperty("kills_leaving_an_uncounted_record", uncountedTails);
    std::printf("%d kills, %d left a record the header did not count yet\n", kKills, uncountedTails);
}

// Records longer than a page: the kernel may end a write between two pages
// when the kill comes, so many kills here land inside the write of a record.
// A record cut short is no record for either reader, and every record either
// reader lists is whole.
TEST(DbfKillTest, KillsInsideTheWriteOfARecordLeaveNoPartOfItToAnyReader) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TTable wide{QDir(dir.path()).filePath(TWideRecord::kFile), TWideRecord::kNumberField, {}};
    for (int i = 0; i < TWideRecord::kTextFields; ++i) wide.textFields.append(TWideRecord::textField(i));
    TDbfTable::createFile(wide.path, TWideRecord::fields());

    std::mt19937 random(5);
    std::set<int> acknowledged;
    int uncountedTails = 0;
    int bytesPastEnd = 0;  // kills that left bytes no reader takes for a record
    constexpr int kKills = 60;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(kill);
        ASSERT_NO_FATAL_FAILURE(
            KillWhileAppending({QStringLiteral("--wide"), wide.path}, random, acknowledged));
        TAfterKill result;
        ASSERT_NO_FATAL_FAILURE(CheckBothReadersAgree(
            wide,
            [&] {
                TDbfTable table(TWideRecord::kFile);
                table.setFolder(dir.path());
                table.open();
                return RowsOf(table, wide);
            },
            acknowledged, result));
        uncountedTails += result.uncountedTail ? 1 : 0;
        bytesPastEnd += result.bytesPastEnd ? 1 : 0;
        for (const TRow& row : result.ours)
            for (int f = 0; f < TWideRecord::kTextFields; ++f)
                ASSERT_EQ(row.texts.at(f), TWideRecord::text(row.number, f)) << "record " << row.number;
        if (HasFailure())
            break;
    }
    RecordProperty("kills", kKills);
    RecordProperty("kills_leaving_an_uncounted_record", uncountedTails);
    RecordProperty("kills_leaving_bytes_past_the_end", bytesPastEnd);
    std::printf("%d kills, %d left a record the header did not count yet, %d left bytes past the end\n",
                kKills, uncountedTails, bytesPastEnd);
}
