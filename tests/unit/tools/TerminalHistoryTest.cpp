// The terminal's history file: the stamp of its proposed name and its bytes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include "support/ReadOnlyFile.h"
#include "tools/TerminalHistory.h"

namespace {

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

const QDate kDate(2003, 12, 21);

TEST(SaveStamp, KeepsTheDigitsOfTheDateAndTimeInTheirOrder) {
    EXPECT_EQ(StampDigits(QStringLiteral("21.12.2003 14:05:09")), QStringLiteral("21122003140509"));
    EXPECT_EQ(StampDigits(QStringLiteral("12/21/2003 2:05:09 PM")), QStringLiteral("1221200320509"));
    EXPECT_EQ(StampDigits(QString()), QString());
}

TEST(SaveStamp, TheDateTimeTextLeavesOutTheTimeAtMidnightAndTheTimeZone) {
    const QLocale german(QLocale::German, QLocale::Germany);
    const QString date = german.toString(kDate, QLocale::ShortFormat);
    EXPECT_EQ(StampDigits(date), QStringLiteral("211203"));  // Qt writes the short year
    EXPECT_EQ(DateTimeText(QDateTime(kDate, QTime(0, 0)), german), date);
    EXPECT_EQ(DateTimeText(QDateTime(kDate, QTime(14, 5, 9)), german), date + QStringLiteral(" 14:05:09"));
    // A second past midnight is a time like any other.
    EXPECT_EQ(DateTimeText(QDateTime(kDate, QTime(0, 0, 1)), german), date + QStringLiteral(" 00:00:01"));
    // The offset of a time zone would add its digits to the stamp.
    const QDateTime zoned(kDate, QTime(14, 5, 9), QTimeZone(3600));
    EXPECT_EQ(DateTimeText(zoned, german), date + QStringLiteral(" 14:05:09"));
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(StampDigits(DateTimeText(zoned, us)),
              StampDigits(us.toString(kDate, QLocale::ShortFormat)) + QStringLiteral("20509"));
}

TEST(HistoryLines, AFinalLineBreakEndsTheLastLine) {
    EXPECT_TRUE(HistoryLines(QString()).isEmpty());
    EXPECT_EQ(HistoryLines(QStringLiteral("a")), QStringList{QStringLiteral("a")});
    EXPECT_EQ(HistoryLines(QStringLiteral("a\n")), QStringList{QStringLiteral("a")});
    EXPECT_EQ(HistoryLines(QStringLiteral("\n")), QStringList{QString()});
    EXPECT_EQ(HistoryLines(QStringLiteral("a\nb\n\n")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), {}}));
}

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
    SaveHistory({QStringLiteral("a much longer first history line"), QStringLiteral("and a second")}, file);
    SaveHistory({QStringLiteral("short")}, file);
    EXPECT_EQ(fileBytes(file), QByteArray("short\r\n"));
}

TEST_F(SaveHistoryTest, AFileThatCannotBeCreatedNamesItself) {
    QStringList paths = {path(QStringLiteral("missing/folder/TL.txt")), dir_.path()};
    // A read-only file stays as it is.
    const QString readOnly = path(QStringLiteral("kept.txt"));
    SaveHistory({QStringLiteral("kept")}, readOnly);
    const TReadOnlyFile marked(readOnly);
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
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("missing"))));
    EXPECT_EQ(fileBytes(readOnly), QByteArray("kept\r\n"));
}

}  // namespace
