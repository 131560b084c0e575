// The table files themselves: a missing file's message, what a second reader
// finds in what we wrote, and posts that survive a killed program or fail
// loudly when the disk refuses them.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <QAbstractItemModelTester>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <functional>

#include "DbfReadBack.h"
#include "TableFixture.h"
#include "records/DataTables.h"
#include "records/DbfErrors.h"
#include "records/DbfTableModel.h"
#include "support/ReadOnlyFile.h"

namespace {

// Tests start with the fixture's table open and empty on the file at path, which is why they post
// at once, and why those that change the file's bytes close the table first.
class DbfFileTest : public TableFixture {};

TEST_F(DbfFileTest, MissingFileGivesTheOpenMessageWithTheFullPath) {
    TDbfTable missing(QStringLiteral("nothere.dbf"));
    missing.setFolder(dir.path());
    const QString full =
        QDir::toNativeSeparators(QFileInfo(dir.filePath(QStringLiteral("nothere.dbf"))).absoluteFilePath());
    try {
        missing.open();
        FAIL() << "opened a missing file";
    } catch (const std::runtime_error& e) {
        // Catching the standard base type shows that the full text also reaches callers that know
        // only what().
        EXPECT_EQ(QString::fromStdString(e.what()),
                  QStringLiteral("Open: file not found: \"%1\".").arg(full));
    }
    EXPECT_FALSE(missing.isActive());
}

TEST_F(DbfFileTest, StartUpCreatesTheFolderAndOpensInItsOrder) {
    TDataTables tables;
    // This folder does not exist yet. The first open has to create it even though it then fails
    // for want of options.dbf.
    const QString folder = dir.filePath(QStringLiteral("data"));
    try {
        tables.open(folder);
        FAIL() << "opened tables that are not there";
    } catch (const EDbfError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("options.dbf"))) << "options comes first";
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // With exactly these two files present, the next open gets past both and stops at dtchead.dbf,
    // which proves the order.
    for (const auto& [file, fields] : {std::pair{TTableLayouts::kOptionsFile, TTableLayouts::options()},
                                       std::pair{TTableLayouts::kCustomerFile, TTableLayouts::customer()}})
        TDbfTable::createFile(QDir(folder).filePath(file), fields);
    try {
        tables.open(folder);
        FAIL();
    } catch (const EDbfError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("dtchead.dbf"))) << "then customer, then dtchead";
    }
    // A failed start-up does not undo itself: tables opened before the missing one stay open, and
    // those after it are not reached.
    EXPECT_TRUE(tables.tOptions.isActive());
    EXPECT_TRUE(tables.tCustomer.isActive());
    EXPECT_FALSE(tables.tDTCMain.isActive());
}

TEST_F(DbfFileTest, AFileThatIsNoTableIsRefused) {
    QFile junk(dir.filePath(QStringLiteral("junk.dbf")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a table");
    // Closing writes out the buffered bytes, so the table sees all eleven of them, fewer than the
    // 32 a dBASE header starts with.
    junk.close();
    TDbfTable table2(junk.fileName());
    EXPECT_THROW(table2.open(), EDbfError);
}

// A table cut inside a record its header counts (a copy that stopped, a full
// disk) opens for reading with the whole records before the cut, says so, and
// is left as it is; an independent reader finds the same whole records.
TEST_F(DbfFileTest, AFileCutShortOpensReadOnlyWithItsWholeRecords) {
    addNames({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    table.close();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(file.size() - 10));  // into the last record
    ASSERT_TRUE(file.seek(0));
    const QByteArray cut = file.readAll();
    file.close();

    TDbfTableModel model(table);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    table.open();
    EXPECT_TRUE(table.isReadOnly());
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(namesOnDisk(), (QStringList{"A", "B"}));
    ASSERT_EQ(table.openNotes().size(), 1);
    // A record is 79 bytes; the 10 cut off were the end mark and 9 of the last record.
    const qint64 part = 79 - 9;
    EXPECT_EQ(
        table.openNotes()[0],
        QStringLiteral("customer.dbf is damaged: its header counts 3 records, the file ends %1 bytes "
                       "into record 3. The 2 records before that are shown; the table is opened only for "
                       "reading and left as it is.")
            .arg(part));
    try {
        table.insert();
        ADD_FAILURE() << "a damaged table took a record";
    } catch (const EDbfError& e) {
        EXPECT_TRUE(
            e.message().endsWith(QStringLiteral("the file is damaged (it ends inside a record) and "
                                                "opened only for reading")))
            << e.message().toStdString();
    }
    table.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), cut) << "a damaged table is left as it is";
    file.close();
    const TReadBack back = readWithDbfread(path);
    ASSERT_TRUE(back.ok) << back.error.toStdString();
    ASSERT_GE(back.records.size(), 2);
    EXPECT_EQ(back.records.at(0).toObject().value(QStringLiteral("NAME")).toString(), QStringLiteral("A"));
    EXPECT_EQ(back.records.at(1).toObject().value(QStringLiteral("NAME")).toString(), QStringLiteral("B"));
}

#ifndef _WIN32
// What stands in place of a table and is no file is refused naming it, not as
// a missing file; a link to a file of another user is read, never written or
// repaired there.
TEST_F(DbfFileTest, WhatStandsInPlaceOfATableIsNamed) {
    const QString full =
        QDir::toNativeSeparators(QFileInfo(dir.filePath(QStringLiteral("t.dbf"))).absoluteFilePath());
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        QString says;
    };
    const Case cases[] = {
        {"a directory", [](const QString& at) { ASSERT_TRUE(QDir().mkdir(at)); }, "t.dbf is a directory"},
        {"a FIFO", [](const QString& at) { ASSERT_EQ(::mkfifo(QFile::encodeName(at).constData(), 0600), 0); },
         "t.dbf is a FIFO (named pipe)"},
        {"a link to a device", [](const QString& at) { ASSERT_TRUE(QFile::link("/dev/null", at)); },
         "t.dbf is a link to /dev/null, a device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString at = dir.filePath(QStringLiteral("t.dbf"));
        c.make(at);
        TDbfTable other(at);
        try {
            other.open();
            ADD_FAILURE() << "opened";
        } catch (const EDbfError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Open: cannot open \"%1\": %2").arg(full, c.says));
        }
        EXPECT_FALSE(other.isActive());
        QFile::remove(at);
        QDir().rmdir(at);
    }
}

// A table that is a link to another user's file is read there, never repaired
// or written: what a killed program left in it stays, and the note says why.
TEST_F(DbfFileTest, ALinkToAnotherUsersTableIsOnlyRead) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file away to make one of another user";
    addNames({QStringLiteral("A"), QStringLiteral("B")});
    table.close();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(4));
    ASSERT_EQ(file.write(QByteArray("\1\0\0\0", 4)), 4);  // one of the two records uncounted
    ASSERT_TRUE(file.seek(0));
    const QByteArray before = file.readAll();
    file.close();
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    const QString link = dir.filePath(QStringLiteral("linked.dbf"));
    ASSERT_TRUE(QFile::link(path, link));

    TDbfTable linked(link);
    linked.open();
    EXPECT_TRUE(linked.isReadOnly());
    EXPECT_EQ(linked.recordCount(), 1);
    ASSERT_EQ(linked.openNotes().size(), 2) << linked.openNotes().join('\n').toStdString();
    EXPECT_EQ(linked.openNotes()[0],
              QStringLiteral("linked.dbf is a link to %1, a file of another user: it is "
                             "opened only for reading.")
                  .arg(QDir::toNativeSeparators(path)));
    EXPECT_TRUE(
        linked.openNotes()[1].startsWith(QStringLiteral("linked.dbf holds what a killed program left")));
    EXPECT_THROW(linked.insert(), EDbfError);
    linked.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.bak-*")}).isEmpty());
}

// A field 0 wide holds nothing and puts other readers' offsets out of step.
TEST_F(DbfFileTest, AFieldZeroWideIsNoTableOfOurs) {
    table.close();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(32 + 16));  // the first field's width
    ASSERT_EQ(file.write("\0", 1), 1);
    file.close();
    try {
        table.open();
        ADD_FAILURE() << "opened";
    } catch (const EDbfError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Open: \"%1\" is not a table this program can use: its field "
                                              "NAME is 0 wide.")
                                   .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
    }
    EXPECT_FALSE(table.isActive());
}
#endif

// A file the system lets us only read opens for reading; every change is
// refused with the file's name before anything is touched, so no record is
// left pending that could not be stored.
TEST_F(DbfFileTest, AReadOnlyFileIsListedAndEveryChangeRefusedNamingIt) {
    addNames({QStringLiteral("A"), QStringLiteral("B")});
    table.close();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    const TReadOnlyFile readOnly(path);
    // File permissions do not bind every account, root for example, and then there is nothing to
    // test.
    if (!readOnly.Holds())
        GTEST_SKIP() << "this system lets the test write a read-only file";

    table.open();
    EXPECT_TRUE(table.isReadOnly());
    EXPECT_EQ(table.recordCount(), 2);
    EXPECT_EQ(name(), QStringLiteral("A"));
    const QString refused = QStringLiteral("Write: cannot write \"%1\": the file is read-only")
                                .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"insert", [this] { table.insert(); }},
        {"edit", [this] { table.edit(); }},
        {"delete", [this] { table.deleteRecord(); }},
    };
    // All three changes run on the same open table, so a refusal that left a record pending would
    // also show in the next round.
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        try {
            change();
            ADD_FAILURE() << "not refused";
        } catch (const EDbfError& e) {
            EXPECT_EQ(e.message(), refused);
        }
        EXPECT_EQ(table.state(), TDbfTable::State::Browse);
        EXPECT_EQ(table.recordCount(), 2);
    }
    table.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The comparison covers the whole file, header included: opening and closing a read-only table
    // may not write even there.
    EXPECT_EQ(file.readAll(), before);
}

// What a program killed inside an append leaves: whole records the header does
// not count yet, or the first bytes of a record. Opening counts the first and
// takes the second away, so that dbfread and we list the same records.
TEST_F(DbfFileTest, RecordsAKilledAppendLeftAreCountedOrTakenAway) {
    const struct {
        const char* name;
        quint32 headerCount;
        QByteArray cutRecord;  // bytes of a fourth record in place of the end mark
    } cases[] = {
        {"two records not counted", 1, {}},
        {"a record cut short", 3, QByteArray(" D") + QByteArray(20, ' ')},
        {"both", 2, QByteArray(" D")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDbfTable::createFile(path, TTableLayouts::customer());
        table.open();
        addNames({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        table.close();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        if (!c.cutRecord.isEmpty()) {
            ASSERT_TRUE(file.resize(file.size() - 1));  // the end mark
            ASSERT_TRUE(file.seek(file.size()));
            file.write(c.cutRecord);
        }
        ASSERT_TRUE(file.seek(4));
        const char count[4] = {static_cast<char>(c.headerCount), 0, 0, 0};
        file.write(count, 4);
        file.close();

        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray asItWas = file.readAll();
        file.close();
        for (const QString& old : QDir(dir.path()).entryList({QStringLiteral("customer.dbf.bak-*")}))
            QFile::remove(dir.filePath(old));

        table.open();
        EXPECT_EQ(table.recordCount(), 3);
        EXPECT_FALSE(table.isReadOnly());
        // The repair says what it did and keeps the file as it was beside it.
        const QStringList copies = QDir(dir.path()).entryList({QStringLiteral("customer.dbf.bak-*")});
        ASSERT_EQ(copies.size(), 1);
        QFile copy(dir.filePath(copies[0]));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), asItWas);
        ASSERT_EQ(table.openNotes().size(), 1);
        const QString& note = table.openNotes()[0];
        EXPECT_TRUE(note.startsWith(QStringLiteral("customer.dbf was repaired: "))) << note.toStdString();
        EXPECT_TRUE(note.endsWith(QStringLiteral(". The table as it was is kept in ") +
                                  QDir::toNativeSeparators(QFileInfo(copy).absoluteFilePath()) + '.'))
            << note.toStdString();
        EXPECT_EQ(note.contains(QStringLiteral(" now counted")), c.headerCount < 3) << note.toStdString();
        if (!c.cutRecord.isEmpty()) {
            EXPECT_TRUE(note.contains(
                QStringLiteral("a record cut short after them (%1 of its 79 bytes) taken away: %2")
                    .arg(c.cutRecord.size())
                    .arg(QString::fromLatin1(c.cutRecord.toHex(' ').toUpper()).left(47))))
                << note.toStdString();
        }
        table.close();
        EXPECT_EQ(namesOnDisk(), (QStringList{"A", "B", "C"}));
        const TReadBack back = readWithDbfread(path);
        ASSERT_TRUE(back.ok) << back.error.toStdString();
        EXPECT_EQ(back.headerCount, 3);
        ASSERT_EQ(back.records.size(), 3);
        EXPECT_EQ(back.records.at(2).toObject().value(QStringLiteral("NAME")).toString(),
                  QStringLiteral("C"));
        table.open();
    }
}

TEST_F(DbfFileTest, DbfreadReadsWhatWeWrote) {
    struct Row {
        QString name;
        QString number;
        QDate date;
    };
    // The rows cover what is easily lost: characters such as €, Œ and curly quotes that
    // Windows-1252 has and Latin-1 lacks, leading spaces, a blank number and date, a negative
    // number and a leap day.
    const Row rows[] = {
        {QStringLiteral("Müller & Söhne €"), QStringLiteral("1"), QDate(2024, 2, 29)},
        {QStringLiteral("  Indented"), QString(), QDate()},
        {QStringLiteral("Gone"), QStringLiteral("3"), QDate(1999, 12, 31)},
        {QStringLiteral("Œuvre “quoted”"), QStringLiteral("-42"), QDate(2000, 1, 1)},
    };
    for (const Row& row : rows) {
        table.insert();
        table.fieldByName(QStringLiteral("NAME")).setAsString(row.name);
        table.fieldByName(QStringLiteral("CUST_NR")).setAsString(row.number);
        table.fieldByName(QStringLiteral("DATE")).setAsDate(row.date);
        table.post();
    }
    // Positions count from 0, so this is the third row, "Gone".
    table.moveTo(2);
    table.deleteRecord();

    const TReadBack read = readWithDbfread(path);
    ASSERT_TRUE(read.ok) << read.error.toStdString();
    EXPECT_EQ(read.encoding, QStringLiteral("cp1252"));
    EXPECT_EQ(read.fields, QJsonArray({QJsonArray{"NAME", "C", 60, 0}, QJsonArray{"CUST_NR", "N", 10, 0},
                                       QJsonArray{"DATE", "D", 8, 0}}));
    // Deleting only marks a record, so the header still counts four: three live ones and one
    // marked.
    EXPECT_EQ(read.headerCount, 4);
    EXPECT_EQ(read.deleted, 1);
    ASSERT_EQ(read.records.size(), 3);
    int i = 0;
    for (const Row& row : rows) {
        if (row.name == QStringLiteral("Gone"))
            continue;
        SCOPED_TRACE(row.name.toStdString());
        // The index moves on only for rows that were not skipped, which keeps it in step with the
        // live records dbfread returns.
        const QJsonObject record = read.records.at(i++).toObject();
        EXPECT_EQ(record.value(QStringLiteral("NAME")).toString(), row.name);
        if (row.number.isEmpty())
            EXPECT_TRUE(record.value(QStringLiteral("CUST_NR")).isNull());
        else
            EXPECT_EQ(record.value(QStringLiteral("CUST_NR")).toInt(), row.number.toInt());
        if (row.date.isValid())
            EXPECT_EQ(record.value(QStringLiteral("DATE")).toString(), row.date.toString(Qt::ISODate));
        else
            EXPECT_TRUE(record.value(QStringLiteral("DATE")).isNull());
    }
}

// The crash and the full-disk cases need fork and setrlimit: POSIX only.
#ifndef _WIN32

// Runs body in a child process that ends with _exit, without closing or
// destroying anything; returns the child's exit code.
template <typename Body>
int InKilledChild(Body body) {
    const pid_t pid = fork();
    if (pid == 0) {
        int code = 0;
        try {
            code = body();
        } catch (...) {
            code = 99;
        }
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(DbfFileTest, PostsSurviveAProgramThatNeverCloses) {
    addNames({QStringLiteral("Old"), QStringLiteral("Doomed")});
    table.close();
    const int code = InKilledChild([this] {
        TDbfTable* child = new TDbfTable(path);  // never deleted: the process just ends
        child->open();
        child->first();
        child->edit();
        child->fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("Edited"));
        child->post();
        child->next();
        child->deleteRecord();
        child->insert();
        child->fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("Added"));
        child->fieldByName(QStringLiteral("CUST_NR")).setAsInteger(5);
        child->post();
        child->insert();
        child->fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("Pending"));
        return 0;
    });
    ASSERT_EQ(code, 0);
    EXPECT_EQ(namesOnDisk(), (QStringList{QStringLiteral("Edited"), QStringLiteral("Added")}));
    const TReadBack read = readWithDbfread(path);
    ASSERT_TRUE(read.ok) << read.error.toStdString();
    EXPECT_EQ(read.headerCount, 3) << "the header counts the appended record";
    ASSERT_EQ(read.records.size(), 2);
    EXPECT_EQ(read.records.at(1).toObject().value(QStringLiteral("CUST_NR")).toInt(), 5);
}

TEST_F(DbfFileTest, APostTheDiskRefusesFailsAndStaysPending) {
    addNames({QStringLiteral("Kept")});
    const qint64 size = QFileInfo(path).size();
    const int code = InKilledChild([this, size] {
        // The file may not grow: the appended record cannot be written.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{static_cast<rlim_t>(size), static_cast<rlim_t>(size)};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
        table.insert();
        table.fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("Too much"));
        try {
            table.post();
        } catch (const EDbfError& e) {
            if (!e.message().startsWith(QStringLiteral("Write: cannot write")))
                return 4;
            return table.state() == TDbfTable::State::Insert ? 0 : 5;
        }
        return 3;  // reported as written
    });
    EXPECT_EQ(code, 0) << "2: no limit, 3: the failed post passed as done, 4: wrong message, 5: record lost";
    const TReadBack read = readWithDbfread(path);
    ASSERT_TRUE(read.ok) << read.error.toStdString();
    EXPECT_EQ(read.headerCount, 1) << "the header does not count the record that was not written";
    EXPECT_EQ(namesOnDisk(), QStringList{QStringLiteral("Kept")});
}

#endif  // _WIN32

}  // namespace
