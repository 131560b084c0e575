// The number converter half of the "Terminal" page: typing through the key
// filters, the outputs of each row, the 32 bit boxes and pasted text.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "TerminalFixture.h"

namespace {

const QString k32Zeros = QString(32, QLatin1Char('0'));

// The boxes that are ticked, by their numbers cb1 to cb32.
QList<int> ticked(const TTerminalPage& page) {
    QList<int> boxes;
    // Boxes counts from 0 and the names from 1, so index 0 is reported as 1. The numbers come out
    // ascending, and the expected lists have to be written in that order.
    for (int i = 0; i < 32; ++i)
        if (page.Boxes[static_cast<std::size_t>(i)]->isChecked())
            boxes << i + 1;
    return boxes;
}

// Sends real key events, so the text passes the key filter, which setText would bypass. The keys
// go in at the cursor and are added to what the field already holds; call clear first for a fresh
// value.
void type(QLineEdit* field, const QString& keys) {
    field->setFocus();
    QTest::keyClicks(field, keys);
}

// Empties the field by keyboard as well. This works at the length limit too, because Backspace is
// let through there. On a field that is already empty the text does not change.
void clear(QLineEdit* field) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
}

TEST_F(TerminalTest, ConverterStartsEmptyWithZeroOutputsAndClearBoxes) {
    for (QLineEdit* in : {page_->Edit1, page_->FlatEdit7, page_->Edit3}) {
        EXPECT_TRUE(in->text().isEmpty());
        EXPECT_TRUE(in->isEnabled());
        EXPECT_FALSE(in->accessibleName().isEmpty());
    }
    for (QLineEdit* out :
         {page_->Edit2, page_->FlatEdit4, page_->FlatEdit6, page_->FlatEdit5, page_->Edit5, page_->Edit4}) {
        EXPECT_EQ(out->text(), QStringLiteral("0")) << out->objectName().toStdString();
        EXPECT_FALSE(out->isEnabled());
        EXPECT_FALSE(out->accessibleName().isEmpty());
    }
    // The title, the object names and the bit labels together fix the order of the boxes: within a
    // byte the high bit comes first, so cb1 is Bit7 and cb32 is Bit0.
    EXPECT_EQ(page_->FlatGroupBox6->title(), QStringLiteral("Byte 1-4"));
    EXPECT_TRUE(ticked(*page_).isEmpty());
    EXPECT_EQ(page_->Boxes[0]->objectName(), QStringLiteral("cb1"));
    EXPECT_EQ(page_->Boxes[0]->text(), QStringLiteral("Bit7"));
    EXPECT_EQ(page_->Boxes[31]->objectName(), QStringLiteral("cb32"));
    EXPECT_EQ(page_->Boxes[31]->text(), QStringLiteral("Bit0"));
    // Index 24 is 3 * 8, the first box of the fourth group of eight.
    EXPECT_EQ(page_->Boxes[24]->accessibleName(), QStringLiteral("Byte 4 Bit7"));
}

// One typing run: keys go into field, shown is what the filter leaves there, and out1 and out2 are
// two outputs of the same row. The fields are given as pointers to members, so the table names
// them without a page and the loop applies them to page_.
struct TTypedCase {
    const char* name;
    QLineEdit* TTerminalPage::*field;
    QString keys;
    QString shown;
    QLineEdit* TTerminalPage::*out1;
    QString out1Text;
    QLineEdit* TTerminalPage::*out2;
    QString out2Text;
};

TEST_F(TerminalTest, TypedNumbersShowInTheOtherBases) {
    using P = TTerminalPage;
    const QString ones32 = QString(32, QLatin1Char('1'));
    const TTypedCase cases[] = {
        {"binary 1010", &P::Edit1, QStringLiteral("1010"), QStringLiteral("1010"), &P::Edit2,
         QStringLiteral("10"), &P::FlatEdit4, QStringLiteral("0000000A")},
        {"binary, letters and blanks discarded", &P::Edit1, QStringLiteral("1a2 0x"), QStringLiteral("10"),
         &P::Edit2, QStringLiteral("2"), &P::FlatEdit4, QStringLiteral("00000002")},
        {"32 ones and a 33rd digit", &P::Edit1, ones32 + QLatin1Char('1'), ones32, &P::Edit2,
         QStringLiteral("4294967295"), &P::FlatEdit4, QStringLiteral("FFFFFFFF")},
        {"integer 255", &P::FlatEdit7, QStringLiteral("255"), QStringLiteral("255"), &P::FlatEdit6,
         QStringLiteral("000000FF"), &P::FlatEdit5,
         QString(24, QLatin1Char('0')) + QString(8, QLatin1Char('1'))},
        // Past 32 bits the binary output has every digit, not the low 32 only.
        {"ten nines and an eleventh", &P::FlatEdit7, QStringLiteral("99999999999"),
         QStringLiteral("9999999999"), &P::FlatEdit6, QStringLiteral("2540BE3FF"), &P::FlatEdit5,
         QStringLiteral("1001010100000010111110001111111111")},
        {"integer 4294967296", &P::FlatEdit7, QStringLiteral("4294967296"), QStringLiteral("4294967296"),
         &P::FlatEdit6, QStringLiteral("100000000"), &P::FlatEdit5, QLatin1Char('1') + k32Zeros},
        {"integer with leading zeros", &P::FlatEdit7, QStringLiteral("007"), QStringLiteral("007"),
         &P::FlatEdit6, QStringLiteral("00000007"), &P::FlatEdit5,
         QString(29, QLatin1Char('0')) + QStringLiteral("111")},
        {"integer, sign and letters discarded", &P::FlatEdit7, QStringLiteral("-1x2 "), QStringLiteral("12"),
         &P::FlatEdit6, QStringLiteral("0000000C"), &P::FlatEdit5,
         QString(28, QLatin1Char('0')) + QStringLiteral("1100")},
        {"hex ff turned upper-case", &P::Edit3, QStringLiteral("ff"), QStringLiteral("FF"), &P::Edit5,
         QStringLiteral("255"), &P::Edit4, QString(24, QLatin1Char('0')) + QString(8, QLatin1Char('1'))},
        {"hex, g and x discarded", &P::Edit3, QStringLiteral("g1xA"), QStringLiteral("1A"), &P::Edit5,
         QStringLiteral("26"), &P::Edit4, QString(27, QLatin1Char('0')) + QStringLiteral("11010")},
        {"hex, a ninth digit", &P::Edit3, QStringLiteral("ffffffff1"), QStringLiteral("FFFFFFFF"), &P::Edit5,
         QStringLiteral("4294967295"), &P::Edit4, ones32},
    };
    for (const TTypedCase& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit* field = (*page_).*c.field;
        clear(field);
        type(field, c.keys);
        EXPECT_EQ(field->text(), c.shown);
        EXPECT_EQ(((*page_).*c.out1)->text(), c.out1Text);
        EXPECT_EQ(((*page_).*c.out2)->text(), c.out2Text);
    }
    EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join(QLatin1Char('\n')).toStdString();
}

TEST_F(TerminalTest, AtTheLimitOnlyBackspaceGetsInEvenOverASelection) {
    type(page_->Edit3, QStringLiteral("12345678"));
    page_->Edit3->selectAll();
    // A line edit would normally replace the selection with the typed key. The filter goes by the
    // length alone, so even this valid hex digit is refused while eight digits are there.
    QTest::keyClick(page_->Edit3, Qt::Key_A);
    EXPECT_EQ(page_->Edit3->text(), QStringLiteral("12345678"));
    // Moving the cursor drops the selection; otherwise Backspace would delete all eight digits and
    // not just the last.
    page_->Edit3->setCursorPosition(8);
    QTest::keyClick(page_->Edit3, Qt::Key_Backspace);
    EXPECT_EQ(page_->Edit3->text(), QStringLiteral("1234567"));
    // Seven digits are left, so there is room for one more key.
    QTest::keyClick(page_->Edit3, Qt::Key_9);
    EXPECT_EQ(page_->Edit3->text(), QStringLiteral("12345679"));
    // Cursor keys, Delete and Tab still work at the limit.
    QTest::keyClick(page_->Edit3, Qt::Key_Home);
    QTest::keyClick(page_->Edit3, Qt::Key_Delete);
    EXPECT_EQ(page_->Edit3->text(), QStringLiteral("2345679"));
    QTest::keyClick(page_->Edit3, Qt::Key_Tab);
    EXPECT_FALSE(page_->Edit3->hasFocus());
}

TEST_F(TerminalTest, ClearingAnInputShowsZeros) {
    // Each input gets a digit first. Clearing a field that is still empty would change nothing,
    // and the outputs would merely show their starting text.
    type(page_->Edit1, QStringLiteral("1"));
    type(page_->FlatEdit7, QStringLiteral("1"));
    type(page_->Edit3, QStringLiteral("1"));
    clear(page_->Edit1);
    clear(page_->FlatEdit7);
    clear(page_->Edit3);
    EXPECT_EQ(page_->Edit2->text(), QStringLiteral("0"));
    // The hex output of the binary row keeps its eight digits for an empty input, so it differs
    // from the "0" it had at the start; the other outputs go back to a plain "0".
    EXPECT_EQ(page_->FlatEdit4->text(), QStringLiteral("00000000"));
    EXPECT_EQ(page_->FlatEdit6->text(), QStringLiteral("0"));
    EXPECT_EQ(page_->FlatEdit5->text(), QStringLiteral("0"));
    EXPECT_EQ(page_->Edit5->text(), QStringLiteral("0"));
    EXPECT_EQ(page_->Edit4->text(), QStringLiteral("0"));
    EXPECT_TRUE(ticked(*page_).isEmpty());
}

// The digits typed into the hex input and the numbers of the boxes they tick, in ascending order
// as ticked returns them.
struct TBoxCase {
    QString hex;
    QList<int> boxes;
};

TEST_F(TerminalTest, TheHexRowSetsTheBoxesByteOneBeingTheLowByte) {
    // Bit b of the value belongs to box 8 * (b / 8) + 8 - b % 8. Bit 31 gives 24 + 8 - 7 = 25 and
    // bit 8 gives 8 + 8 - 0 = 16. A5 is 10100101, so bits 7, 5, 2 and 0 tick the boxes 1, 3, 6 and
    // 8.
    const TBoxCase cases[] = {
        {QStringLiteral("FF"), {1, 2, 3, 4, 5, 6, 7, 8}},
        {QStringLiteral("80000000"), {25}},  // Bit7 of Byte 4
        {QStringLiteral("1"), {8}},          // Bit0 of Byte 1
        {QStringLiteral("100"), {16}},       // Bit0 of Byte 2
        {QStringLiteral("800000"), {17}},    // Bit7 of Byte 3
        {QStringLiteral("A5"), {1, 3, 6, 8}},
    };
    for (const TBoxCase& c : cases) {
        clear(page_->Edit3);
        type(page_->Edit3, c.hex);
        EXPECT_EQ(ticked(*page_), c.boxes) << c.hex.toStdString();
    }
    clear(page_->Edit3);
    type(page_->Edit3, QStringLiteral("FFFFFFFF"));
    EXPECT_EQ(page_->Edit5->text(), QStringLiteral("4294967295"));
    EXPECT_EQ(ticked(*page_).size(), 32);

    // A box ticked by hand changes nothing else, and the next change of the
    // hex input sets all 32 again.
    clear(page_->Edit3);
    type(page_->Edit3, QStringLiteral("1"));
    // Index 0 is cb1, Bit7 of Byte 1. If the boxes fed back into the row, the value would become
    // 81 in hex.
    QTest::mouseClick(page_->Boxes[0], Qt::LeftButton);
    EXPECT_EQ(ticked(*page_), (QList<int>{1, 8}));
    EXPECT_EQ(page_->Edit3->text(), QStringLiteral("1"));
    EXPECT_EQ(page_->Edit5->text(), QStringLiteral("1"));
    // The key lands behind the 1 already there, making 10. This conversion also clears cb1, which
    // was ticked by hand.
    type(page_->Edit3, QStringLiteral("0"));
    EXPECT_EQ(ticked(*page_), QList<int>{4});  // 10: Bit4 of Byte 1
    // The binary and integer rows leave the boxes alone.
    type(page_->Edit1, QStringLiteral("1111"));
    type(page_->FlatEdit7, QStringLiteral("4"));
    EXPECT_EQ(ticked(*page_), QList<int>{4});
}

// What a field's error label shows, empty when it is hidden.
QString errorShown(const QLabel* label) {
    return label->isVisible() ? label->text() : QString();
}

void paste(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QApplication::clipboard()->setText(text);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
}

struct TPasteCase {
    const char* name;
    QLineEdit* TTerminalPage::*field;
    QString pasted;
    QString error;  // shown under the field, empty when none
    QStringList outputs;
};

// Pasted text is read exactly: what is no number of the row is said under the
// field, its outputs are empty and no box opens.
TEST_F(TerminalTest, PastedTextIsReadExactlyAndWhatIsNoNumberIsSaidUnderTheField) {
    using P = TTerminalPage;
    page_->show();
    const qreal basePoints = page_->FlatEdit5->font().pointSizeF();
    const QString k64Max = QStringLiteral(
        "More than 64 bits: the converter holds at most 18446744073709551615 (FFFFFFFFFFFFFFFF).");
    const auto notA = [](const char* base, int place, const char* what, const char* digits) {
        return QStringLiteral("Not a %1 number: character %2 is %3; only %4 are %1 digits.")
            .arg(QLatin1String(base), QString::number(place), QString::fromUtf8(what), QLatin1String(digits));
    };
    const QString ones64 = QString(64, QLatin1Char('1'));
    const TPasteCase cases[] = {
        {"binary with a blank",
         &P::Edit1,
         QStringLiteral("1 1"),
         notA("binary", 2, "a blank", "0 and 1"),
         {QString(), QString()}},
        {"binary with a two",
         &P::Edit1,
         QStringLiteral("12x1"),
         notA("binary", 2, "\"2\"", "0 and 1"),
         {QString(), QString()}},
        {"binary of 64 ones",
         &P::Edit1,
         ones64,
         {},
         {QStringLiteral("18446744073709551615"), QStringLiteral("FFFFFFFFFFFFFFFF")}},
        {"binary of 65 digits",
         &P::Edit1,
         QLatin1Char('1') + QString(64, QLatin1Char('0')),
         k64Max,
         {QString(), QString()}},
        {"40 binary ones",
         &P::Edit1,
         QString(40, QLatin1Char('1')),
         {},
         {QStringLiteral("1099511627775"), QStringLiteral("FFFFFFFFFF")}},
        {"integer with a letter",
         &P::FlatEdit7,
         QStringLiteral("12a"),
         notA("decimal", 3, "\"a\"", "0 to 9"),
         {QString(), QString()}},
        {"integer with a minus",
         &P::FlatEdit7,
         QStringLiteral("-5"),
         notA("decimal", 1, "\"-\"", "0 to 9"),
         {QString(), QString()}},
        {"integer with blanks",
         &P::FlatEdit7,
         QStringLiteral(" 255 "),
         notA("decimal", 1, "a blank", "0 to 9"),
         {QString(), QString()}},
        {"integer percent signs",
         &P::FlatEdit7,
         QStringLiteral("%1 %3"),
         notA("decimal", 1, "\"%\"", "0 to 9"),
         {QString(), QString()}},
        {"the widest integer",
         &P::FlatEdit7,
         QStringLiteral("18446744073709551615"),
         {},
         {QStringLiteral("FFFFFFFFFFFFFFFF"), ones64}},
        {"an integer past 64 bits",
         &P::FlatEdit7,
         QStringLiteral("18446744073709551616"),
         k64Max,
         {QString(), QString()}},
        {"hex xyz",
         &P::Edit3,
         QStringLiteral("xyz"),
         notA("hex", 1, "\"x\"", "0 to 9 and A to F"),
         {QString(), QString()}},
        {"hex with a blank",
         &P::Edit3,
         QStringLiteral("A 5"),
         notA("hex", 2, "a blank", "0 to 9 and A to F"),
         {QString(), QString()}},
        {"hex of 16 digits",
         &P::Edit3,
         QStringLiteral("ffffffff00000001"),
         {},
         {QStringLiteral("18446744069414584321"),
          QString(32, QLatin1Char('1')) + QString(31, QLatin1Char('0')) + QLatin1Char('1')}},
        {"hex of 17 digits", &P::Edit3, QStringLiteral("10000000000000000"), k64Max, {QString(), QString()}},
    };
    for (const TPasteCase& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit* field = (*page_).*c.field;
        paste(field, c.pasted);
        EXPECT_EQ(field->text(), c.pasted) << "the field holds what was pasted, whole";
        QLabel* label = field == page_->Edit1       ? page_->Edit1Error
                        : field == page_->FlatEdit7 ? page_->FlatEdit7Error
                                                    : page_->Edit3Error;
        EXPECT_EQ(errorShown(label), c.error);
        EXPECT_EQ(field->accessibleDescription(), c.error);
        const QStringList outputs =
            field == page_->Edit1       ? QStringList{page_->Edit2->text(), page_->FlatEdit4->text()}
            : field == page_->FlatEdit7 ? QStringList{page_->FlatEdit6->text(), page_->FlatEdit5->text()}
                                        : QStringList{page_->Edit5->text(), page_->Edit4->text()};
        EXPECT_EQ(outputs, c.outputs);
    }
    // The rows are apart: each label speaks only of its own field.
    EXPECT_EQ(errorShown(page_->Edit1Error), QString());
    EXPECT_EQ(errorShown(page_->FlatEdit7Error), k64Max);
    EXPECT_EQ(errorShown(page_->Edit3Error), k64Max);
    EXPECT_EQ(ticked(*page_), QList<int>{}) << "a hex text that is no number ticks no box";
    // More digits than an output was made for are all shown, in a smaller
    // type, and in its tooltip; a narrow value gets the type back.
    paste(page_->FlatEdit7, QStringLiteral("4294967296"));
    EXPECT_EQ(page_->FlatEdit5->toolTip(), page_->FlatEdit5->text());
    EXPECT_LT(page_->FlatEdit5->font().pointSizeF(), basePoints);
    paste(page_->FlatEdit7, QStringLiteral("255"));
    EXPECT_TRUE(page_->FlatEdit5->toolTip().isEmpty());
    EXPECT_EQ(page_->FlatEdit5->font().pointSizeF(), basePoints);
    paste(page_->FlatEdit7, QStringLiteral("18446744073709551616"));
    // Put right by hand, the error goes.
    page_->Edit3->setFocus();
    page_->Edit3->setCursorPosition(1);
    QTest::keyClick(page_->Edit3, Qt::Key_Backspace);
    EXPECT_EQ(errorShown(page_->Edit3Error), QString());
    EXPECT_EQ(page_->Edit5->text(), QStringLiteral("0"));
    EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join(QLatin1Char('\n')).toStdString();
    for (const QLabel* label : {page_->Edit1Error, page_->FlatEdit7Error, page_->Edit3Error})
        EXPECT_FALSE(label->accessibleName().isEmpty()) << label->objectName().toStdString();
}

// A field holds what was pasted, however long: Backspace takes digits away and
// each change converts again without a box.
TEST_F(TerminalTest, APastedBinaryTextIsKeptWholeAndConvertsAgainOnEachChange) {
    page_->show();
    const QString pasted = QString(64, QLatin1Char('1')) + QStringLiteral("0");
    paste(page_->Edit1, pasted);
    EXPECT_EQ(page_->Edit1->text(), pasted);
    EXPECT_TRUE(page_->Edit1Error->isVisible());
    EXPECT_TRUE(page_->Edit2->text().isEmpty());
    QTest::keyClick(page_->Edit1, Qt::Key_End);
    QTest::keyClick(page_->Edit1, Qt::Key_Backspace);
    EXPECT_FALSE(page_->Edit1Error->isVisible());
    EXPECT_EQ(page_->FlatEdit4->text(), QStringLiteral("FFFFFFFFFFFFFFFF"));
    QTest::keyClick(page_->Edit1, Qt::Key_Backspace);
    EXPECT_EQ(page_->FlatEdit4->text(), QStringLiteral("7FFFFFFFFFFFFFFF"));
    // Text set by other means than the keyboard is read the same way.
    page_->Edit1->setText(QLatin1Char('1') + QString(70, QLatin1Char('0')));
    EXPECT_EQ(page_->Edit1->text().size(), 71);
    EXPECT_TRUE(page_->Edit1Error->isVisible());
    page_->Edit1->setText(QString(70, QLatin1Char('0')) + QLatin1Char('1'));
    EXPECT_FALSE(page_->Edit1Error->isVisible());
    EXPECT_EQ(page_->FlatEdit4->text(), QStringLiteral("00000001"));
    EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join(QLatin1Char('\n')).toStdString();
}

}  // namespace
