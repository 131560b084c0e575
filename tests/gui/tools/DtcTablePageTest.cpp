// The "DTC's" page over a real trouble code table: its strip and columns, an
// empty table, the inert language box and "Open", and Ctrl+Delete, also on a
// table that can only be read.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTest>

#include "DbfReadBack.h"
#include "records/DbfTable.h"
#include "records/DbfTableModel.h"
#include "records/TableLayouts.h"
#include "support/ReadOnlyFile.h"
#include "tools/DbGrid.h"
#include "tools/DtcTablePage.h"
#include "widgets/Dialogs.h"

namespace {

// Gives each test a folder and an empty trouble code table of its own. Fill puts rows into the
// file through a separate table object that is gone when it returns, Open then shows the page over
// table_, and CodesOnDisk reads the file back. The order matters: Fill comes before Open, so that
// the page opens on the finished rows.
class DtcTablePageTest : public ::testing::Test {
  protected:
    // A failed assertion here is fatal, so the test body is not run on a path without a folder.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        path_ = QDir(dir_.path()).filePath(TTableLayouts::kDTCMainFile);
        TDbfTable::createFile(path_, TTableLayouts::dtcMain());
    }

    void Fill(const QList<std::pair<const char*, const char*>>& rows) {
        TDbfTable t(path_);
        t.open();
        for (const auto& [code, text] : rows) {
            t.insert();
            t.fieldByName(QStringLiteral("CODE")).setAsString(QLatin1String(code));
            t.fieldByName(QStringLiteral("DESCRIPTIO")).setAsString(QLatin1String(text));
            t.post();
        }
    }

    // The fixture owns the page, so the reference holds until the test ends or Open is called
    // again. The page is given a size and shown so that the grid has a layout with row positions
    // that can be clicked.
    TDtcTablePage& Open() {
        table_.setFileName(path_);
        table_.open();
        page_ = std::make_unique<TDtcTablePage>(table_);
        page_->resize(540, 400);
        page_->show();
        return *page_;
    }

    // Reads the file with the separate reader instead of asking table_, so a change that only
    // reached memory does not count. EXPECT stands here because ASSERT cannot be used in a
    // function that returns a value.
    QStringList CodesOnDisk() {
        const TReadBack back = readWithDbfread(path_);
        EXPECT_TRUE(back.ok) << back.error.toStdString();
        QStringList codes;
        for (const auto& r : back.records) codes << r.toObject().value(QStringLiteral("CODE")).toString();
        return codes;
    }

    // Members are destroyed from the last to the first: the page goes before the table it was
    // built on, and the table before the folder that holds its file.
    QTemporaryDir dir_;
    QString path_;
    TDbfTable table_;
    TDialogRecorder dialogs_;
    std::unique_ptr<TDtcTablePage> page_;
};

TEST_F(DtcTablePageTest, ShowsEveryCodeInFileOrderUnderItsStrip) {
    Fill({{"P0300", "Random/Multiple Cylinder Misfire Detected"},
          {"P0133", "O2 Sensor Circuit Slow Response"}});
    TDtcTablePage& p = Open();
    EXPECT_EQ(p.FlatComboBox3->currentText(), QStringLiteral("Generic (English)"));
    EXPECT_EQ(p.FlatComboBox3->count(), 1);
    EXPECT_TRUE(p.FlatComboBox3->isEditable());
    EXPECT_EQ(p.FlatComboBox3->width(), 281);
    EXPECT_EQ(p.dxButton6->text(), QStringLiteral("Open"));
    const TDbfTableModel* model = p.DBGrid3->Model();
    ASSERT_EQ(model->columnCount(), 2);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Code"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Description"));
    // 45 pixels, or what a bold code needs in the font that stands in for Tahoma.
    EXPECT_GE(p.DBGrid3->columnWidth(0), 45);
    QFont bold = p.DBGrid3->font();
    bold.setBold(true);
    EXPECT_GE(p.DBGrid3->columnWidth(0), QFontMetrics(bold).horizontalAdvance(QStringLiteral("P0300")) + 6);
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("P0300"));
    EXPECT_EQ(model->index(1, 1).data().toString(), QStringLiteral("O2 Sensor Circuit Slow Response"));
    // The codes are bold, the descriptions not: bold text needs more room.
    QStyleOptionViewItem option;
    // Both delegates measure with the grid's own font and style, so a wider result can only come
    // from what the grid's delegate does to the column. For the descriptions the two widths have
    // to agree, hence the EXPECT_FALSE.
    option.initFrom(p.DBGrid3);
    const QStyledItemDelegate plain;
    auto wider = [&](int column) {
        const QModelIndex index = model->index(0, column);
        return p.DBGrid3->itemDelegateForIndex(index)->sizeHint(option, index).width() >
               plain.sizeHint(option, index).width();
    };
    EXPECT_TRUE(wider(0));
    EXPECT_FALSE(wider(1));
}

TEST_F(DtcTablePageTest, EveryControlHasANameForScreenReaders) {
    TDtcTablePage& p = Open();
    // Goes over the combo box, the button and the grid. The ASSERT keeps a control without an
    // accessible interface from being dereferenced.
    for (QWidget* control : std::initializer_list<QWidget*>{p.FlatComboBox3, p.dxButton6, p.DBGrid3}) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(a, nullptr) << control->objectName().toStdString();
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << control->objectName().toStdString();
    }
}

TEST_F(DtcTablePageTest, AnEmptyTableShowsOnlyTheTitles) {
    TDtcTablePage& p = Open();
    EXPECT_EQ(p.DBGrid3->model()->rowCount(), 0);
    EXPECT_EQ(p.DBGrid3->model()->columnCount(), 2);
    // With no row there is nothing to confirm, so the key has to end without any box; the recorder
    // would have kept one.
    QTest::keyClick(p.DBGrid3, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(dialogs_.Dialogs().isEmpty()) << "nothing to delete, nothing asked";
}

TEST_F(DtcTablePageTest, OpenAndTheLanguageBoxChangeNothing) {
    Fill({{"P0300", "Misfire"}});
    TDtcTablePage& p = Open();
    p.FlatComboBox3->setEditText(QStringLiteral("Deutsch"));
    QTest::mouseClick(p.dxButton6, Qt::LeftButton);
    EXPECT_EQ(p.DBGrid3->model()->rowCount(), 1);
    EXPECT_EQ(CodesOnDisk(), QStringList{QStringLiteral("P0300")});
    EXPECT_TRUE(dialogs_.Dialogs().isEmpty());
}

TEST_F(DtcTablePageTest, CtrlDeleteAsksAndOkRemovesTheRowFromTheFile) {
    Fill({{"P0100", "Mass Air Flow Circuit"},
          {"P0101", "Mass Air Flow Range"},
          {"P0102", "Mass Air Flow Low"}});
    TDtcTablePage& p = Open();
    TDbGrid* grid = p.DBGrid3;
    // visualRect counts in viewport coordinates, so the click goes to the viewport and not to the
    // grid itself. Row 1 is P0101, and the table's current row has to follow the click, because
    // the delete works on it.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(1, 0)).center());
    EXPECT_EQ(table_.currentRow(), 1);

    // The answer is queued before the key is pressed, since the question is asked and answered
    // while keyClick is still running. Cancel has to leave all three codes in the file.
    dialogs_.AddAnswer(TMsgButton::Cancel);
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(dialogs_.Dialogs().size(), 1);
    EXPECT_EQ(dialogs_.Dialogs()[0].caption, QStringLiteral("Bestätigung"));
    EXPECT_EQ(dialogs_.Dialogs()[0].text, QStringLiteral("Datensatz löschen?"));
    EXPECT_EQ(dialogs_.Dialogs()[0].buttons, (QList<TMsgButton>{TMsgButton::Ok, TMsgButton::Cancel}));
    EXPECT_EQ(CodesOnDisk().size(), 3);

    dialogs_.AddAnswer(TMsgButton::Ok);
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(CodesOnDisk(), (QStringList{"P0100", "P0102"}));
    EXPECT_EQ(grid->model()->rowCount(), 2);
    // The row after the deleted one is the current one now.
    EXPECT_EQ(grid->currentIndex().row(), 1);
    // Row 1 was P0101; after the delete P0102 has moved up from row 2 to row 1, so the row number
    // stays the same while the code under it changes.
    EXPECT_EQ(grid->model()->index(grid->currentIndex().row(), 0).data().toString(), QStringLiteral("P0102"));
}

// A table installed where it can only be read (a read-only medium or folder)
// is listed all the same; Ctrl+Delete says why it cannot delete instead of
// asking first.
TEST_F(DtcTablePageTest, AReadOnlyTableIsListedAndCtrlDeleteSaysItCannotDelete) {
    Fill({{"P0100", "Mass Air Flow Circuit"}, {"P0101", "Mass Air Flow Range"}});
    // Set after Fill, which has to write, and before Open, so that the table is opened while its
    // file is already read-only. The protection is a local of the test and stays on for all the
    // checks below.
    const TReadOnlyFile readOnly(path_);
    // Where the protection has no effect the delete could go through, and the checks below would
    // say nothing about a read-only table.
    if (!readOnly.Holds())
        GTEST_SKIP() << "this system lets the test write a read-only file";
    TDtcTablePage& p = Open();
    ASSERT_EQ(p.DBGrid3->model()->rowCount(), 2);
    QTest::keyClick(p.DBGrid3, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(dialogs_.Dialogs().size(), 1);
    // The only box is the error itself, which shows that no question came before it. Its text has
    // to name the file, so that the user knows which table is meant.
    EXPECT_EQ(dialogs_.Dialogs()[0].kind, TMsgKind::Error);
    EXPECT_TRUE(dialogs_.Dialogs()[0].text.contains(QStringLiteral("dtcmain.dbf")))
        << dialogs_.Dialogs()[0].text.toStdString();
    EXPECT_EQ(p.DBGrid3->model()->rowCount(), 2);
    EXPECT_EQ(CodesOnDisk(), (QStringList{"P0100", "P0101"}));
}

}  // namespace
