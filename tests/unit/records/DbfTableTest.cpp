// The data-set behaviour of a table: insert, edit, post, cancel, delete,
// moving with a pending record, the before-post hook and notifications.
#include <gtest/gtest.h>

#include <QDate>
#include <functional>

#include "TableFixture.h"
#include "records/DbfErrors.h"

namespace {

using State = TDbfTable::State;

class DbfTableTest : public TableFixture {};

TEST_F(DbfTableTest, PostedInsertReachesTheFileAndBecomesCurrent) {
    addNames({QStringLiteral("Alpha")});
    // Alpha holds row 0, so the pending record takes row 1. It starts with empty fields and not
    // with a copy of Alpha.
    table.insert();
    EXPECT_EQ(table.state(), State::Insert);
    EXPECT_EQ(table.currentRow(), 1);
    EXPECT_EQ(name(), QString());
    table.fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("Beta"));
    table.fieldByName(QStringLiteral("CUST_NR")).setAsInteger(7);
    table.fieldByName(QStringLiteral("DATE")).setAsDate(QDate(2024, 2, 29));
    EXPECT_TRUE(namesOnDisk() == QStringList{QStringLiteral("Alpha")})
        << "nothing is written before the post";
    table.post();

    EXPECT_EQ(table.state(), State::Browse);
    EXPECT_EQ(table.currentRow(), 1);
    EXPECT_EQ(name(), QStringLiteral("Beta"));
    // A second table object on the same path has to load the record from the file, so these values
    // cannot come from the memory of the one that posted.
    TDbfTable other(path);
    other.open();
    other.last();
    EXPECT_EQ(other.fieldByName(QStringLiteral("NAME")).asString(), QStringLiteral("Beta"));
    EXPECT_EQ(other.fieldByName(QStringLiteral("CUST_NR")).asInteger(), 7);
    EXPECT_EQ(other.fieldByName(QStringLiteral("DATE")).asDate(), QDate(2024, 2, 29));
}

TEST_F(DbfTableTest, CancelDropsPendingChanges) {
    addNames({QStringLiteral("Alpha"), QStringLiteral("Beta")});
    // The cancel below must return to row 0. Starting there tells that apart from simply landing
    // on the last record.
    table.first();

    table.insert();
    table.fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("Gamma"));
    table.cancel();
    EXPECT_EQ(table.state(), State::Browse);
    EXPECT_EQ(table.recordCount(), 2);
    EXPECT_EQ(table.currentRow(), 0) << "the record current before Insert returns";
    EXPECT_EQ(name(), QStringLiteral("Alpha"));

    // Cancelling an edit differs from cancelling an insert: the record stays and its old text must
    // come back, both in memory and on disk.
    table.edit();
    table.fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("Changed"));
    table.cancel();
    EXPECT_EQ(name(), QStringLiteral("Alpha"));
    EXPECT_EQ(namesOnDisk(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
}

// The order of the names is the proof: a record rewritten by deleting and appending would come out
// as Beta, Alpha II.
TEST_F(DbfTableTest, EditPostRewritesTheRecordInPlace) {
    addNames({QStringLiteral("Alpha"), QStringLiteral("Beta")});
    table.first();
    table.edit();
    EXPECT_EQ(table.state(), State::Edit);
    table.fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("Alpha II"));
    table.post();
    EXPECT_EQ(namesOnDisk(), (QStringList{QStringLiteral("Alpha II"), QStringLiteral("Beta")}));
}

// With no record to edit, edit turns into an insert, so a caller can fill in the first record
// without asking whether the table is empty.
TEST_F(DbfTableTest, EditOnAnEmptyTableInserts) {
    table.edit();
    EXPECT_EQ(table.state(), State::Insert);
    table.fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("First"));
    table.post();
    EXPECT_EQ(namesOnDisk(), QStringList{QStringLiteral("First")});
}

// Deleting row 1 of A, B, C leaves A, C with C now at row 1. Deleting that leaves no row 1, so the
// current row falls back to 0, which is A. Deleting A gives row -1, and from then on a delete has
// no record to act on and throws.
TEST_F(DbfTableTest, DeleteRemovesTheRecordAndMovesOn) {
    addNames({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    table.moveTo(1);
    table.deleteRecord();
    EXPECT_EQ(table.recordCount(), 2);
    EXPECT_EQ(name(), QStringLiteral("C")) << "the following record becomes current";
    table.deleteRecord();
    EXPECT_EQ(name(), QStringLiteral("A")) << "after the last one, the one before it";
    EXPECT_EQ(namesOnDisk(), QStringList{QStringLiteral("A")});
    table.deleteRecord();
    EXPECT_TRUE(table.isEmpty());
    EXPECT_EQ(table.currentRow(), -1);
    EXPECT_THROW(table.deleteRecord(), EDbfError);
}

// The pending record exists only in memory, so deleting it acts as a cancel: the record current
// before the insert returns and no stored record is touched.
TEST_F(DbfTableTest, DeleteWhileInsertingOnlyDropsTheNewRecord) {
    addNames({QStringLiteral("A"), QStringLiteral("B")});
    table.first();
    table.insert();
    table.fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("New"));
    table.deleteRecord();
    EXPECT_EQ(table.state(), State::Browse);
    EXPECT_EQ(name(), QStringLiteral("A"));
    EXPECT_EQ(namesOnDisk(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}

// Moving away from a pending record posts it when a field was written and
// drops it otherwise.
struct MoveCase {
    // It also becomes the last part of the test's name, so it must be unique and use only letters,
    // digits and underscores.
    const char* label;
    bool inserting;  // else editing row 0
    bool write;
    std::function<void(TDbfTable&)> move;
    // The names in the file after the move, in file order.
    QStringList expected;
};

// GoogleTest finds this overload by argument type and prints the label in failures instead of the
// raw bytes of the struct.
void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.label;
}

class DbfTableMoveTest : public TableFixture, public ::testing::WithParamInterface<MoveCase> {};

// The file is checked and not the table, because some moves leave a new pending record behind. In
// insert_untouched_insert the table still shows a third row while the file holds A and B.
TEST_P(DbfTableMoveTest, PostsWrittenRecordsAndDropsUntouchedOnes) {
    const MoveCase& c = GetParam();
    addNames({QStringLiteral("A"), QStringLiteral("B")});
    table.first();
    if (c.inserting)
        table.insert();
    else
        table.edit();
    if (c.write)
        table.fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("X"));
    c.move(table);
    EXPECT_EQ(namesOnDisk(), c.expected);
}

const auto first = [](TDbfTable& t) { t.first(); };
const auto last = [](TDbfTable& t) { t.last(); };
const auto next = [](TDbfTable& t) { t.next(); };
const auto prior = [](TDbfTable& t) { t.prior(); };
const auto row1 = [](TDbfTable& t) { t.moveTo(1); };
const auto insert = [](TDbfTable& t) { t.insert(); };

// A written insert lands behind the stored records, giving A, B, X, while a written edit replaces
// row 0, giving X, B. Untouched records leave A, B whichever way the move goes.
INSTANTIATE_TEST_SUITE_P(
    Moves, DbfTableMoveTest,
    ::testing::Values(MoveCase{"insert_written_first", true, true, first, {"A", "B", "X"}},
                      MoveCase{"insert_untouched_first", true, false, first, {"A", "B"}},
                      MoveCase{"insert_written_row", true, true, row1, {"A", "B", "X"}},
                      MoveCase{"insert_untouched_prior", true, false, prior, {"A", "B"}},
                      MoveCase{"insert_written_insert", true, true, insert, {"A", "B", "X"}},
                      MoveCase{"insert_untouched_insert", true, false, insert, {"A", "B"}},
                      MoveCase{"edit_written_next", false, true, next, {"X", "B"}},
                      MoveCase{"edit_written_last", false, true, last, {"X", "B"}},
                      MoveCase{"edit_untouched_row", false, false, row1, {"A", "B"}}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.label); });

// The second insert counts as a move away from the first record. One has a written field, so it is
// posted, and the new empty record becomes row 1 of 2: one stored row and one pending.
TEST_F(DbfTableTest, InsertTwiceKeepsTheSecondPending) {
    table.insert();
    table.fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("One"));
    table.insert();
    EXPECT_EQ(table.state(), State::Insert);
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.currentRow(), 1);
    EXPECT_EQ(namesOnDisk(), QStringList{QStringLiteral("One")});
}

TEST_F(DbfTableTest, BeforePostHookRunsFirstAndItsWritesAreStored) {
    QString seen;
    // The hook works on the record that is about to be stored. It can read what the user entered,
    // and a field it sets goes out with the same post, so 42 reaches the file without a second
    // one.
    table.setBeforePost([&seen](TDbfTable& t) {
        seen = t.fieldByName(QStringLiteral("NAME")).asString();
        t.fieldByName(QStringLiteral("CUST_NR")).setAsInteger(42);
    });
    // Nothing is pending here, so post returns without effect and seen keeps its empty start
    // value.
    table.post();
    EXPECT_EQ(seen, QString()) << "a post while browsing does not run the hook";
    addNames({QStringLiteral("Hooked")});
    EXPECT_EQ(seen, QStringLiteral("Hooked"));
    TDbfTable other(path);
    other.open();
    EXPECT_EQ(other.fieldByName(QStringLiteral("CUST_NR")).asInteger(), 42);
}

TEST_F(DbfTableTest, FailingBeforePostHookLeavesTheRecordPending) {
    // The flag lets one hook first fail and then pass, which shows that the same record can be
    // posted again without entering it anew.
    bool refuse = true;
    table.setBeforePost([&refuse](TDbfTable&) {
        if (refuse)
            throw EDbfError(QStringLiteral("refused"));
    });
    table.insert();
    table.fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("Later"));
    EXPECT_THROW(table.post(), EDbfError);
    EXPECT_EQ(table.state(), State::Insert);
    EXPECT_EQ(name(), QStringLiteral("Later"));
    EXPECT_TRUE(namesOnDisk().isEmpty());
    // Because first has to post the written record before it can move, the hook's exception passes
    // through it and the table stays on the pending record.
    EXPECT_THROW(table.first(), EDbfError) << "moving posts, and the post fails the same way";
    EXPECT_EQ(table.state(), State::Insert);
    refuse = false;
    table.post();
    EXPECT_EQ(namesOnDisk(), QStringList{QStringLiteral("Later")});
}

TEST_F(DbfTableTest, ChangeNotificationsCanBeSuspendedAndResumed) {
    QStringList events;
    // An empty field name announces a change of the whole record, logged here as a star. A write
    // to a single field carries that field's name.
    QObject::connect(&table, &TDbfTable::dataChange, [&events](const QString& field) {
        events.append(field.isEmpty() ? QStringLiteral("*") : field);
    });
    table.insert();
    table.fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("A"));
    table.post();
    EXPECT_EQ(events, (QStringList{"*", "NAME", "*"}));

    events.clear();
    // Suspensions are counted: two calls to disableControls need two calls to enableControls. The
    // edit, the write and the post in between are not queued, so the last resume gives one star
    // and not three events.
    table.disableControls();
    table.disableControls();
    table.edit();
    table.fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("B"));
    table.post();
    table.enableControls();
    EXPECT_TRUE(events.isEmpty()) << "nested: only the outermost resume speaks";
    table.enableControls();
    EXPECT_EQ(events, QStringList{"*"}) << "resuming announces the record once";
    table.enableControls();
    EXPECT_EQ(events, QStringList{"*"}) << "an extra resume does nothing";

    events.clear();
    // The table is already open, yet open still notifies. The two stars are therefore one for
    // first and one for open.
    table.first();
    table.cancel();
    table.open();
    EXPECT_EQ(events, (QStringList{"*", "*"}))
        << "moving and opening notify; a cancel with nothing pending not";
}

TEST_F(DbfTableTest, NavigationSetsBofAndEof) {
    EXPECT_TRUE(table.bof() && table.eof()) << "an empty table";
    addNames({QStringLiteral("A"), QStringLiteral("B")});
    table.first();
    EXPECT_TRUE(table.bof());
    EXPECT_FALSE(table.eof());
    table.next();
    EXPECT_EQ(name(), QStringLiteral("B"));
    EXPECT_FALSE(table.eof());
    // Stepping on from the last record only sets eof and keeps the row. A loop from first to eof
    // therefore visits each record once, and its end has to be found by eof and not by a change of
    // row.
    table.next();
    EXPECT_TRUE(table.eof());
    EXPECT_EQ(name(), QStringLiteral("B")) << "past the end stays on the last record";
    // The first step goes from B back to A, and the second finds nothing before A and stays there.
    table.prior();
    table.prior();
    EXPECT_TRUE(table.bof());
    EXPECT_EQ(name(), QStringLiteral("A"));
}

TEST_F(DbfTableTest, MisuseThrowsInsteadOfCorrupting) {
    addNames({QStringLiteral("A")});
    EXPECT_THROW(table.fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("x")), EDbfError)
        << "writing while browsing";
    // The message is examined as well, which EXPECT_THROW does not allow. FAIL ends the test if
    // the lookup returns normally.
    try {
        table.fieldByName(QStringLiteral("ADDRESS"));
        FAIL();
    } catch (const EDbfError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("ADDRESS")));
    }
    EXPECT_EQ(table.fieldIndex(QStringLiteral("name")), 0) << "names are found in any case";
    // A closed table refuses to move or insert, so callers must open it first.
    table.close();
    EXPECT_THROW(table.first(), EDbfError);
    EXPECT_THROW(table.insert(), EDbfError);
}

// Closing is the exception to the rule that leaving a written record posts it. Code that wants to
// keep the record must post before it closes.
TEST_F(DbfTableTest, ClosingDropsAPendingRecord) {
    table.insert();
    table.fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("Unsaved"));
    table.close();
    EXPECT_EQ(table.state(), State::Inactive);
    EXPECT_TRUE(namesOnDisk().isEmpty());
}

// With no current record, reads give the empty value of the type asked for and do not throw: empty
// text, 0 and a null date. Writes while browsing do throw.
TEST_F(DbfTableTest, FieldsOfAnEmptyTableReadEmpty) {
    EXPECT_EQ(name(), QString());
    EXPECT_EQ(table.fieldByName(QStringLiteral("CUST_NR")).asInteger(), 0);
    EXPECT_TRUE(table.fieldByName(QStringLiteral("DATE")).isNull());
}

}  // namespace
