// Field values between their text, integer and date forms and the bytes in the
// file: padding, Windows-1252, widths, dates in the short date format.
#include <gtest/gtest.h>

#include <QDir>
#include <QLocale>
#include <optional>

#include "records/DbfDates.h"
#include "records/DbfErrors.h"
#include "records/DbfFieldCodec.h"

namespace {

// The widths of 10 and 5 characters, and the eight digits of a stored date, fix every padded byte
// string below and the limits quoted in the error messages, so changing one means changing those
// too.
const TDbfFieldDef kName = TDbfFieldDef::character(QStringLiteral("NAME"), 10);
const TDbfFieldDef kNumber = TDbfFieldDef::integer(QStringLiteral("NR"), 5);
const TDbfFieldDef kDate = TDbfFieldDef::date(QStringLiteral("DATE"));

// Dates follow the default locale; these tests pin it to German, where the
// program's users live, and put it back afterwards.
class DbfFieldTest : public ::testing::Test {
  protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    // The default locale belongs to the whole process, so German left in place would reach
    // whatever test runs next.
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

// The text read back is kept apart from the text typed because the round trip is not exact:
// trailing spaces vanish, numbers lose their blanks and a date gains its leading zeros.
struct TextCase {
    TDbfFieldDef field;
    QString text;
    QByteArray stored;
    QString readBack;
};

TEST_F(DbfFieldTest, TextIsStoredPaddedAndReadBack) {
    // Text is padded on the right, numbers on the left. "Müller €" is eight characters and eight
    // Windows-1252 bytes (FC for ü, 80 for €), so two spaces fill the ten. Trailing spaces cannot
    // be told from padding and are lost, while leading ones are kept. Empty text is stored as
    // blanks in all three kinds of field.
    const TextCase cases[] = {
        {kName, QStringLiteral("Müller €"), QByteArray("M\xfcller \x80  "), QStringLiteral("Müller €")},
        {kName, QStringLiteral("  lead"), QByteArray("  lead    "), QStringLiteral("  lead")},
        {kName, QStringLiteral("trail  "), QByteArray("trail     "), QStringLiteral("trail")},
        {kName, QStringLiteral("   "), QByteArray("          "), QString()},
        {kName, QString(), QByteArray("          "), QString()},
        {kName, QStringLiteral("0123456789"), QByteArray("0123456789"), QStringLiteral("0123456789")},
        {kNumber, QStringLiteral("42"), QByteArray("   42"), QStringLiteral("42")},
        {kNumber, QStringLiteral(" -7 "), QByteArray("   -7"), QStringLiteral("-7")},
        {kNumber, QString(), QByteArray("     "), QString()},
        {kDate, QStringLiteral("22.12.2025"), QByteArray("20251222"), QStringLiteral("22.12.2025")},
        {kDate, QStringLiteral("2.1.2025"), QByteArray("20250102"), QStringLiteral("02.01.2025")},
        {kDate, QString(), QByteArray("        "), QString()},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QByteArray stored = TDbfFieldCodec::fromText(c.field, c.text);
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(TDbfFieldCodec::toText(c.field, stored), c.readBack);
    }
}

TEST_F(DbfFieldTest, TwoDigitYearsLandInTheHundredYearsAroundToday) {
    // The text is built from today's year so that the case never goes stale: in 2025 it is
    // "22.12.25", and the padding to two digits would turn 2005 into "05". The current year must
    // come back as itself.
    const int year = QDate::currentDate().year();
    const QDate typed =
        TDbfDates::fromText(QStringLiteral("22.12.%1").arg(year % 100, 2, 10, QLatin1Char('0')));
    EXPECT_EQ(typed, QDate(year, 12, 22));
    EXPECT_EQ(TDbfDates::shortFormat(), QStringLiteral("dd.MM.yyyy"))
        << "the year is always shown with four digits";
}

TEST_F(DbfFieldTest, EmptyFieldsOfOtherWritersReadEmpty) {
    // Asterisks are what dBASE-style programs write when a number does not fit its field, so there
    // is no value to show.
    EXPECT_EQ(TDbfFieldCodec::toText(kNumber, "*****"), QString());
    EXPECT_EQ(TDbfFieldCodec::toText(kDate, "00000000"), QString());
    // The explicit length matters: without it the byte array would end at the first zero byte and
    // the zero padding would not be tested.
    EXPECT_EQ(TDbfFieldCodec::toText(kName, QByteArray("ab\0\0\0\0\0\0\0\0", 10)), QStringLiteral("ab"));
    // A blank number reads as 0 through the integer form but as empty text through the text form;
    // only the latter tells blank from zero.
    EXPECT_EQ(TDbfFieldCodec::toInteger(kNumber, "     "), 0);
    EXPECT_FALSE(TDbfFieldCodec::toDate(kDate, "        ").isValid());
}

// The message is compared whole, so its wording, quotes and limit are part of what the codec must
// keep.
struct BadCase {
    TDbfFieldDef field;
    QString text;
    QString message;
};

TEST_F(DbfFieldTest, TextThatDoesNotConvertOrFitIsRefused) {
    // Conversion is checked before width: 99999999999 is too wide for five characters as well, yet
    // gets the integer message because no int holds it. 123456 is a valid int and fails only on
    // its six characters. Text that is too long is refused, not cut. A single space is no number,
    // although empty text is accepted as a blank field.
    const BadCase cases[] = {
        {kNumber, QStringLiteral("12a"), QStringLiteral("'12a' ist kein gültiger Integerwert")},
        {kNumber, QStringLiteral(" "), QStringLiteral("' ' ist kein gültiger Integerwert")},
        {kNumber, QStringLiteral("99999999999"),
         QStringLiteral("'99999999999' ist kein gültiger Integerwert")},
        {kNumber, QStringLiteral("123456"),
         QStringLiteral("Value too long for field 'NR' (at most 5 characters)")},
        {kDate, QStringLiteral("31.02.2025"), QStringLiteral("'31.02.2025' ist kein gültiges Datum")},
        {kDate, QStringLiteral("tomorrow"), QStringLiteral("'tomorrow' ist kein gültiges Datum")},
        {kName, QStringLiteral("01234567890"),
         QStringLiteral("Value too long for field 'NAME' (at most 10 characters)")},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        try {
            TDbfFieldCodec::fromText(c.field, c.text);
            ADD_FAILURE() << "accepted";
        } catch (const EDbfError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

// What a foreign or damaged table may hold in a number field read as an
// integer: only whole numbers within int's range pass, never by a cast of
// something that does not fit.
TEST_F(DbfFieldTest, StoredNumbersThatAreNoIntegerAreRefusedWithFieldAndFile) {
    const TDbfFieldDef money{QStringLiteral("CUSTOMERNR"), 'N', 25, 2, 0};
    // A case without a value must be refused. The pairs sit on the edge of int: 2147483647.00
    // passes and 2147483648.00 does not. 9223372036854775808 is two to the power of 63, one more
    // than a signed 64-bit integer holds, so going through a wider integer does not help either.
    // 12.50 is refused, not rounded. The lowest int is written as a subtraction because 2147483648
    // itself is no int literal.
    const struct {
        TDbfFieldDef field;
        QByteArray stored;
        std::optional<int> value;
    } cases[] = {
        {money, "                   42.00", 42},
        {money, "                   -7.00", -7},
        {money, "          2147483647.00", 2147483647},
        {money, "         -2147483648.00", -2147483647 - 1},
        {money, "                     nan", std::nullopt},
        {money, "                     inf", std::nullopt},
        {money, "                    -inf", std::nullopt},
        {money, "                    1e30", std::nullopt},
        {money, " 9223372036854775808.00", std::nullopt},
        {money, "          2147483648.00", std::nullopt},
        {money, "                   12.50", std::nullopt},
        {kNumber, "  nan", std::nullopt},
        {TDbfFieldDef::integer(QStringLiteral("BIG"), 20), " 9223372036854775808", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        if (c.value) {
            // The path only serves the error text; the test creates no such file.
            EXPECT_EQ(TDbfFieldCodec::toInteger(c.field, c.stored, QStringLiteral("/x/options.dbf")),
                      *c.value);
            continue;
        }
        try {
            TDbfFieldCodec::toInteger(c.field, c.stored, QStringLiteral("/x/options.dbf"));
            ADD_FAILURE() << "read as an integer";
        } catch (const EDbfError& e) {
            // The value is quoted without its padding, so "  nan" appears as 'nan'.
            EXPECT_EQ(e.message(),
                      QStringLiteral("Field '%1' of \"%2\" holds '%3', which is not a whole number "
                                     "from -2147483648 to 2147483647")
                          .arg(c.field.name, QDir::toNativeSeparators(QStringLiteral("/x/options.dbf")),
                               QString::fromLatin1(c.stored.trimmed())));
        }
    }
}

// A folder or a value holding "%1" or "%3" is repeated as it stands, not
// taken for a place of the message.
TEST_F(DbfFieldTest, MessagesRepeatPercentSignsOfFoldersAndValuesAsTheyStand) {
    const struct {
        const char* file;
        QByteArray stored;
    } cases[] = {
        {"/dir%3/options.dbf", "       1.5"},
        {"/dir%1/options.dbf", "%1 %3     "},
        {"/x%2%4/options.dbf", "%4%3%2%1  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = QString::fromLatin1(c.file);
        try {
            TDbfFieldCodec::toInteger(TDbfFieldDef::integer(QStringLiteral("COUNT"), 10), c.stored, file);
            ADD_FAILURE() << "read as an integer";
        } catch (const EDbfError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Field 'COUNT' of \"") + QDir::toNativeSeparators(file) +
                                       QStringLiteral("\" holds '") +
                                       QString::fromLatin1(c.stored.trimmed()) +
                                       QStringLiteral("', which is not a whole number from -2147483648 to "
                                                      "2147483647"));
        }
    }
    // A field name from a foreign file's header, too long a value for it.
    const TDbfFieldDef percent{QStringLiteral("%1%2"), 'C', 3, 0, 0};
    try {
        TDbfFieldCodec::fromText(percent, QStringLiteral("four"));
        ADD_FAILURE() << "stored cut";
    } catch (const EDbfError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Value too long for field '%1%2' (at most 3 characters)"));
    }
}

TEST_F(DbfFieldTest, IntegersAndDatesBetweenTypes) {
    EXPECT_EQ(TDbfFieldCodec::fromInteger(kNumber, 12), QByteArray("   12"));
    EXPECT_EQ(TDbfFieldCodec::fromInteger(kName, 12), QByteArray("12        "))
        << "a text field takes the number";
    EXPECT_EQ(TDbfFieldCodec::toInteger(kName, "12        "), 12);
    // Text that is no number throws instead of reading as 0, which a blank number field does.
    EXPECT_THROW(TDbfFieldCodec::toInteger(kName, "Smith     "), EDbfError);
    // With its sign -123456 takes seven characters, two more than the field has.
    EXPECT_THROW(TDbfFieldCodec::fromInteger(kNumber, -123456), EDbfError);
    EXPECT_THROW(TDbfFieldCodec::fromInteger(kDate, 1), EDbfError);
    EXPECT_EQ(TDbfFieldCodec::fromDate(kDate, QDate(1999, 12, 31)), QByteArray("19991231"));
    EXPECT_EQ(TDbfFieldCodec::toDate(kDate, "19991231"), QDate(1999, 12, 31));
    // An invalid date is how "no date" is written, the counterpart of the blank date field that
    // reads as invalid.
    EXPECT_EQ(TDbfFieldCodec::fromDate(kDate, QDate()), QByteArray("        "));
}

}  // namespace
