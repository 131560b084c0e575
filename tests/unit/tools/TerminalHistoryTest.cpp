// The terminal's history file: the stamp of its proposed name and its bytes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include "support/ReadOnlyFile.h"
#include "tools/TerminalHistory.h"

namespace {

// Opened without the Text flag, so carriage returns stay visible to the comparison. The marker
// text tells a file that cannot be opened from an empty one.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A day above 12 shows at once if day and month change places.
const QDate kDate(2003, 12, 21);

TEST(SaveStamp, IsDayMonthYearAndTimeInFixedDigitsWhateverTheLocale) {
    struct Case {
        QDateTime moment;
        QString stamp;
    };
    const Case cases[] = {
        {QDateTime(kDate, QTime(14, 5, 9)), QStringLiteral("21122003140509")},
        // At exactly midnight the date alone; a second past it is a time like any other.
        {QDateTime(kDate, QTime(0, 0)), QStringLiteral("21122003")},
        {QDateTime(kDate, QTime(0, 0, 1)), QStringLiteral("21122003000001")},
        // Leading zeros of day and month, and a year of four digits.
        {QDateTime(QDate(2026, 2, 4), QTime(9, 3, 7)), QStringLiteral("04022026090307")},
        // The clock on the wall: no digits of a time zone's offset.
        {QDateTime(kDate, QTime(14, 5, 9), QTimeZone(3600)), QStringLiteral("21122003140509")},
    };
    // Locales whose short date drops the century or puts the month first.
    const QLocale saved;
    // The default locale belongs to the whole process, so the loop's changes are undone after it;
    // EXPECT_EQ does not leave the test, so a mismatch still reaches that step. Egyptian Arabic
    // brings digits of its own, which must not get into the stamp.
    for (const QLocale& locale :
         {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany),
          QLocale(QLocale::Arabic, QLocale::Egypt)}) {
        QLocale::setDefault(locale);
        for (const Case& c : cases) EXPECT_EQ(HistoryStamp(c.moment), c.stamp) << locale.name().toStdString();
    }
    QLocale::setDefault(saved);
}

TEST(HistoryLines, AFinalLineBreakEndsTheLastLine) {
    EXPECT_TRUE(HistoryLines(QString()).isEmpty());
    EXPECT_EQ(HistoryLines(QStringLiteral("a")), QStringList{QStringLiteral("a")});
    EXPECT_EQ(HistoryLines(QStringLiteral("a\n")), QStringList{QStringLiteral("a")});
    EXPECT_EQ(HistoryLines(QStringLiteral("\n")), QStringList{QString()});
    // Three breaks give three lines, not four: the last break closes the empty third line and
    // opens nothing after it.
    EXPECT_EQ(HistoryLines(QStringLiteral("a\nb\n\n")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), {}}));
}

// GoogleTest builds a new fixture for each test, so each one gets its own temporary folder,
// removed with its contents when the fixture goes.
class SaveHistoryTest : public ::testing::Test {
  protected:
    QString path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

TEST_F(SaveHistoryTest, WritesCrLfLinesInWindows1252) {
    const QString file = path(QStringLiteral("TL1.txt"));
    SaveHistory({QStringLiteral("Mode: 01 PID: 0C"), QStringLiteral("410C1AF8"), QString(),
                 QStringLiteral("Grüße 5 € — Ω")},
                file);
    // The literal is split after \xDF because a hex escape takes in all hex digits that follow,
    // and the "e" is one. The euro sign becomes 80, the dash 97, and the omega, which the code
    // page lacks, a question mark.
    EXPECT_EQ(fileBytes(file), QByteArray("Mode: 01 PID: 0C\r\n410C1AF8\r\n\r\nGr\xFC\xDF"
                                          "e 5 \x80 \x97 ?\r\n"));
}

TEST_F(SaveHistoryTest, NoLinesGiveAnEmptyFile) {
    const QString file = path(QStringLiteral("empty.txt"));
    SaveHistory({}, file);
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(fileBytes(file), QByteArray());
}

TEST_F(SaveHistoryTest, ReplacesAnExistingFileWhole) {
    const QString file = path(QStringLiteral("old.txt"));
    // The longer text goes first, so bytes left over from it would show behind "short".
    SaveHistory({QStringLiteral("a much longer first history line"), QStringLiteral("and a second")}, file);
    SaveHistory({QStringLiteral("short")}, file);
    EXPECT_EQ(fileBytes(file), QByteArray("short\r\n"));
}

TEST_F(SaveHistoryTest, AFileThatCannotBeCreatedNamesItself) {
    // Two different causes: a parent folder that does not exist, and a path that is itself a
    // folder.
    QStringList paths = {path(QStringLiteral("missing/folder/TL.txt")), dir_.path()};
    // A read-only file stays as it is.
    const QString readOnly = path(QStringLiteral("kept.txt"));
    SaveHistory({QStringLiteral("kept")}, readOnly);
    const TReadOnlyFile marked(readOnly);
    // Where the mark does not hold, the save could succeed, which would count as a missing error
    // and overwrite the bytes checked at the end.
    if (marked.Holds())
        paths << readOnly;
    for (const QString& p : paths) {
        try {
            SaveHistory({QStringLiteral("x")}, p);
            ADD_FAILURE() << "no error for " << p.toStdString();
        } catch (const EFileError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      QStringLiteral("Datei %1 kann nicht erstellt werden").arg(QDir::toNativeSeparators(p)));
        }
    }
    // A failed save must not leave the missing parent folder behind.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("missing"))));
    EXPECT_EQ(fileBytes(readOnly), QByteArray("kept\r\n"));
}

}  // namespace
