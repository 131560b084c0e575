// The number converter half of the "Terminal" page: typing through the key
// filters, the outputs of each row, the 32 bit boxes and pasted text.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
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
    // Typing stops at 32 binary, 10 decimal and 8 hex digits. Ten decimal digits can exceed 32
    // bits: 9999999999 is 2540BE3FF in hex, shown whole with nine digits, while the binary output
    // shows the low 32 bits, 540BE3FF.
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
        {"ten nines and an eleventh", &P::FlatEdit7, QStringLiteral("99999999999"),
         QStringLiteral("9999999999"), &P::FlatEdit6, QStringLiteral("2540BE3FF"), &P::FlatEdit5,
         QStringLiteral("01010100000010111110001111111111")},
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
        // Several cases share a field, and a field left full by the case before would refuse the
        // new keys.
        clear(field);
        type(field, c.keys);
        EXPECT_EQ(field->text(), c.shown);
        // The outer parentheses are needed: -> binds tighter than .*, so without them text() would
        // be looked up on the member pointer.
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

struct TPasteCase {
    const char* name;
    QLineEdit* TTerminalPage::*field;
    QString pasted;
    QString box;  // the error box's text, empty when none
};

TEST_F(TerminalTest, PastedTextThatIsNoNumberShowsTheErrorBoxAndKeepsTheOutputs) {
    using P = TTerminalPage;
    // Gives the outputs of all three rows values other than their starting ones and ticks some
    // boxes, so that a failed paste resetting them would be noticed.
    type(page_->FlatEdit7, QStringLiteral("255"));
    type(page_->Edit3, QStringLiteral("A5"));
    type(page_->Edit1, QStringLiteral("11"));
    const TPasteCase cases[] = {
        {"integer", &P::FlatEdit7, QStringLiteral("12a"),
         QStringLiteral("'12a' ist kein gültiger Integerwert.")},
        {"integer with a minus", &P::FlatEdit7, QStringLiteral("-5"),
         QStringLiteral("'-5' ist kein gültiger Integerwert.")},
        {"hex", &P::Edit3, QStringLiteral("xyz"), QStringLiteral("'$xyz' ist kein gültiger Integerwert.")},
        {"hex with a blank", &P::Edit3, QStringLiteral("A 5"),
         QStringLiteral("'$A 5' ist kein gültiger Integerwert.")},
    };
    for (const TPasteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case. The fields are not restored in between, so the second integer
        // case starts with the rejected text of the first still in the field.
        const QStringList before = {page_->Edit2->text(),     page_->FlatEdit4->text(),
                                    page_->FlatEdit6->text(), page_->FlatEdit5->text(),
                                    page_->Edit5->text(),     page_->Edit4->text()};
        const QList<int> boxes = ticked(*page_);
        // The recorder keeps the boxes of the earlier cases, so the check is for one more than
        // before, not for a fixed number.
        const auto shown = dialogs_->Dialogs().size();
        QLineEdit* field = (*page_).*c.field;
        // With everything selected the paste replaces the old text, so the field holds exactly the
        // pasted string, and the message quotes it; for the hex row with a $ in front.
        field->selectAll();
        QApplication::clipboard()->setText(c.pasted);
        // Uses the shortcut and not paste(), so the key filter has to let the combination through.
        // The characters that come with it are not filtered as typed ones are: the rejected text
        // stays in the field.
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(field->text(), c.pasted);
        ASSERT_EQ(dialogs_->Dialogs().size(), shown + 1);
        EXPECT_EQ(dialogs_->Dialogs().last().kind, TMsgKind::Error);
        EXPECT_EQ(dialogs_->Dialogs().last().text, c.box);
        const QStringList after = {page_->Edit2->text(),     page_->FlatEdit4->text(),
                                   page_->FlatEdit6->text(), page_->FlatEdit5->text(),
                                   page_->Edit5->text(),     page_->Edit4->text()};
        EXPECT_EQ(after, before);
        EXPECT_EQ(ticked(*page_), boxes);
    }
}

TEST_F(TerminalTest, PastedBinaryTextKeepsAtMost64DigitsAndNeverShowsABox) {
    // 65 and more digits: the field takes the first 64, whose value it shows,
    // and each Backspace after it converts again without a box.
    const QString pasted = QString(64, QLatin1Char('1')) + QStringLiteral("0101");
    page_->Edit1->selectAll();
    QApplication::clipboard()->setText(pasted);
    QTest::keyClick(page_->Edit1, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(page_->Edit1->text(), pasted.left(64));
    // 64 ones are 2^64 - 1, the largest unsigned 64 bit number, which is why one more digit could
    // not be converted in that width.
    EXPECT_EQ(page_->Edit2->text(), QStringLiteral("18446744073709551615"));
    EXPECT_EQ(page_->FlatEdit4->text(), QStringLiteral("FFFFFFFFFFFFFFFF"));
    QTest::keyClick(page_->Edit1, Qt::Key_End);
    // The field is far above the 32 digits that typing allows, and Backspace still has to work. It
    // leaves 63 ones, so the top hex digit falls from F to 7.
    QTest::keyClick(page_->Edit1, Qt::Key_Backspace);
    EXPECT_EQ(page_->Edit1->text(), QString(63, QLatin1Char('1')));
    EXPECT_EQ(page_->FlatEdit4->text(), QStringLiteral("7FFFFFFFFFFFFFFF"));
    // Text set by other means than the keyboard is held to the same length.
    page_->Edit1->setText(QLatin1Char('1') + QString(70, QLatin1Char('0')));
    // The 71 characters are cut to the first 64, a 1 and 63 zeros, which is 2^63.
    EXPECT_EQ(page_->Edit1->text().size(), 64);
    EXPECT_EQ(page_->FlatEdit4->text(), QStringLiteral("8000000000000000"));
    EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join(QLatin1Char('\n')).toStdString();
}

TEST_F(TerminalTest, PastedNumbersOutsideTheTypedRangeShowWholeValues) {
    QApplication::clipboard()->setText(QStringLiteral("12x1"));
    page_->Edit1->paste();
    // Pasted characters other than 1 count as 0 but keep their place, so 12x1 is read as 1001,
    // which is 9. Typed ones are discarded instead.
    EXPECT_EQ(page_->Edit2->text(), QStringLiteral("9"));
    page_->Edit1->selectAll();
    QApplication::clipboard()->setText(QString(40, QLatin1Char('1')));
    page_->Edit1->paste();
    // 40 ones are 2^40 - 1: the decimal and hex outputs are not cut to 32 bits, and the hex text
    // grows to ten digits.
    EXPECT_EQ(page_->Edit2->text(), QStringLiteral("1099511627775"));
    EXPECT_EQ(page_->FlatEdit4->text(), QStringLiteral("FFFFFFFFFF"));

    // Blanks around the number and a plus sign are accepted in the integer row, unlike the minus
    // sign. The hex output shows the whole 64 bit value, the binary output its low 32 bits.
    QApplication::clipboard()->setText(QStringLiteral(" +18446744073709551615 "));
    page_->FlatEdit7->paste();
    EXPECT_EQ(page_->FlatEdit6->text(), QStringLiteral("FFFFFFFFFFFFFFFF"));
    EXPECT_EQ(page_->FlatEdit5->text(), QString(32, QLatin1Char('1')));

    QApplication::clipboard()->setText(QStringLiteral("ffffffff00000001"));
    page_->Edit3->paste();
    // The value is 2^64 - 2^32 + 1. The decimal output shows it whole, while the binary output and
    // the boxes take the low 32 bits, 00000001, so cb8, Bit0 of Byte 1, is the one ticked.
    EXPECT_EQ(page_->Edit5->text(), QStringLiteral("18446744069414584321"));
    EXPECT_EQ(page_->Edit4->text(), QString(31, QLatin1Char('0')) + QLatin1Char('1'));
    EXPECT_EQ(ticked(*page_), QList<int>{8});
    EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join(QLatin1Char('\n')).toStdString();
}

}  // namespace
