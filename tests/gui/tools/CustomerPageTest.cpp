// The "Customer" page over real table files: numbering across Add, Save,
// Delete, Cancel and a restart, read back by python3-dbfread; the warning
// boxes; dates that do not convert; Ctrl+Delete in the grid; bad files.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>
#include <vector>

#include "DbfReadBack.h"
#include "TableFixture.h"
#include "records/DataTables.h"
#include "records/DbfTableModel.h"
#include "records/TableLayouts.h"
#include "support/ReadOnlyFile.h"
#include "tools/CustomerPage.h"
#include "tools/DbGrid.h"
#include "widgets/Dialogs.h"

namespace {

const QString kWarning = QStringLiteral("Warnung");
const QString kAskDelete = QStringLiteral("Wollen Sie wirklich diesen Datensatz löschen?");

struct TCustomerRow {
    QString name;  // "" for an empty field
    int number;    // 0 for an empty field
    QString date;  // ISO, "" for an empty field
    bool operator==(const TCustomerRow&) const = default;
};

void PrintTo(const TCustomerRow& r, std::ostream* os) {
    *os << '{' << r.name.toStdString() << ", " << r.number << ", " << r.date.toStdString() << '}';
}

class CustomerPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Dates as a German system writes them: 22.12.2026.
        previousLocale_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        ASSERT_TRUE(dir_.isValid());
        CreateDeliveredTables(dir_.path());
    }
    void TearDown() override {
        page_.reset();
        tables_.reset();
        QLocale::setDefault(previousLocale_);
    }

    QString File(const QString& name) const { return QDir(dir_.path()).filePath(name); }

    void SetCounter(std::optional<int> value) {
        TDbfTable::createFile(File(TTableLayouts::kOptionsFile), TTableLayouts::options());
        if (!value)
            return;
        TDbfTable options(File(TTableLayouts::kOptionsFile));
        options.open();
        options.insert();
        options.fieldByName(QStringLiteral("CUSTOMERNR")).setAsInteger(*value);
        options.post();
    }

    // Opens the tables and the page as the program does at start; a second
    // call is a restart of the program.
    TCustomerPage& Start() {
        page_.reset();
        tables_ = std::make_unique<TDataTables>();
        for (TDbfTable* t : {&tables_->tOptions, &tables_->tCustomer}) {
            t->setFolder(dir_.path());
            try {
                t->open();
            } catch (const std::exception& e) {
                openErrors_ << QString::fromUtf8(e.what());
            }
        }
        page_ = std::make_unique<TCustomerPage>(tables_->tCustomer);
        page_->resize(640, 480);
        page_->show();
        return *page_;
    }

    TDbfTable& Customers() { return tables_->tCustomer; }

    void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    void Type(QLineEdit* edit, const QString& text) {
        edit->clear();
        TypeOn(edit, text);
    }
    // Key by key, also characters that have no key of their own here (typed
    // through a keyboard layout or an input method's composing).
    static void TypeOn(QLineEdit* edit, const QString& text) {
        for (const QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClick(edit, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    void ClickRow(int row) {
        TDbGrid* grid = page_->DBGrid1;
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // What a second reader finds on disk now, which is also what a process
    // killed at this moment leaves behind.
    QList<TCustomerRow> CustomersOnDisk() {
        const TReadBack back = readWithDbfread(File(TTableLayouts::kCustomerFile));
        EXPECT_TRUE(back.ok) << back.error.toStdString();
        QList<TCustomerRow> rows;
        for (const auto& value : back.records) {
            const QJsonObject r = value.toObject();
            rows.append({r.value(QStringLiteral("NAME")).toString(),
                         r.value(QStringLiteral("CUST_NR")).toInt(),
                         r.value(QStringLiteral("DATE")).toString()});
        }
        return rows;
    }
    int CounterOnDisk() {
        const TReadBack back = readWithDbfread(File(TTableLayouts::kOptionsFile));
        EXPECT_TRUE(back.ok) << back.error.toStdString();
        EXPECT_EQ(back.records.size(), 1);
        return back.records.isEmpty() ? -1 : back.records.first().toObject().value("CUSTOMERNR").toInt();
    }

    static QString Today() { return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")); }
    static QString TodayIso() { return QDate::currentDate().toString(Qt::ISODate); }

    QTemporaryDir dir_;
    QLocale previousLocale_;
    QStringList openErrors_;
    TDialogRecorder dialogs_;
    std::unique_ptr<TDataTables> tables_;
    std::unique_ptr<TCustomerPage> page_;
};

TEST_F(CustomerPageTest, GridHasItsColumnsAndTheVehicleGridOnlyItsTitles) {
    TCustomerPage& p = Start();
    const TDbfTableModel* model = p.DBGrid1->Model();
    ASSERT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Date"));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Customer-Nr."));
    EXPECT_EQ(p.DBGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(p.DBGrid1->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(p.edCustomerNr->isReadOnly());
    EXPECT_EQ(p.DBGrid2->rowCount(), 0);
    ASSERT_EQ(p.DBGrid2->columnCount(), 3);
    EXPECT_EQ(p.DBGrid2->horizontalHeaderItem(0)->text(), QStringLiteral("Vehicle"));
    const QString buttons[] = {p.btnCustomerAdd->text(), p.btnCustomerSave->text(),
                               p.btnCustomerCancel->text(), p.btnCustomerDelete->text()};
    EXPECT_EQ(QStringList(std::begin(buttons), std::end(buttons)),
              (QStringList{"Add", "Save", "Cancel", "Delete"}));
}

// As wide as the page is in the window and wider: no scroll bar across, and
// every title whole, the name column taking what is left.
TEST_F(CustomerPageTest, GridColumnsFitTheGridWithTheirTitlesWhole) {
    TCustomerPage& p = Start();
    for (const char* name : {"Anna Alt", "Bernhard Brandt-Bergmann von Bärenfels zu Birkenau"}) {
        Click(p.btnCustomerAdd);
        Type(p.edCustomerName, QString::fromUtf8(name));
        Click(p.btnCustomerSave);
    }
    for (const int width : {520, 640, 900}) {
        SCOPED_TRACE(width);
        p.resize(width, 480);
        QCoreApplication::processEvents();
        for (QTableView* grid : std::initializer_list<QTableView*>{p.DBGrid1, p.DBGrid2}) {
            SCOPED_TRACE(grid->objectName().toStdString());
            const QHeaderView* header = grid->horizontalHeader();
            EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
            EXPECT_LE(header->length(), grid->viewport()->width());
            for (int column = 1; column < header->count(); ++column) {
                const QString title = grid->model()->headerData(column, Qt::Horizontal).toString();
                EXPECT_GE(header->sectionSize(column), header->fontMetrics().horizontalAdvance(title))
                    << title.toStdString();
            }
            // The name column gets the room the others leave.
            EXPECT_GT(header->sectionSize(0), header->sectionSize(1));
        }
    }
}

// What a screen reader says for each control: its own name or its label's.
TEST_F(CustomerPageTest, EveryControlHasANameForScreenReaders) {
    TCustomerPage& p = Start();
    const QWidget* controls[] = {
        p.DBGrid1,        p.edCustomerNr,          p.edCustomerDate,    p.edCustomerName,
        p.btnCustomerAdd, p.btnCustomerSave,       p.btnCustomerCancel, p.btnCustomerDelete,
        p.DBGrid2,        p.labCustomerNameRefused};
    for (const QWidget* control : controls) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(control));
        ASSERT_NE(a, nullptr) << control->objectName().toStdString();
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << control->objectName().toStdString();
    }
    // The table has no field for an address: none is offered, so nothing
    // typed is lost without a word.
    EXPECT_EQ(p.findChild<QPlainTextEdit*>(), nullptr);
    for (const QLabel* label : p.findChildren<QLabel*>()) EXPECT_NE(label->text(), QStringLiteral("Address"));
}

TEST_F(CustomerPageTest, NumbersFollowTheCounterAcrossAddSaveDeleteCancelAndARestart) {
    TCustomerPage& p = Start();
    // Add, then Save with a name: today's date, the name and the first number,
    // shown at once.
    Click(p.btnCustomerAdd);
    EXPECT_EQ(p.edCustomerDate->text(), Today());
    EXPECT_TRUE(p.edCustomerNr->text().isEmpty());
    Type(p.edCustomerName, QStringLiteral("Anna Alt"));
    Click(p.btnCustomerSave);
    EXPECT_EQ(p.edCustomerNr->text(), QStringLiteral("1"));
    EXPECT_EQ(p.edCustomerName->text(), QStringLiteral("Anna Alt"));
    EXPECT_EQ(CustomersOnDisk(), (QList<TCustomerRow>{{"Anna Alt", 1, TodayIso()}}));
    EXPECT_EQ(CounterOnDisk(), 2);

    // Add twice: the first new record has no name, so it is not posted; it
    // stays pending, as after Save with no name, and nothing reaches the file.
    Click(p.btnCustomerAdd);
    Click(p.btnCustomerAdd);
    ASSERT_EQ(dialogs_.Dialogs().size(), 1);
    EXPECT_EQ(dialogs_.Dialogs()[0].kind, TMsgKind::Warning);
    EXPECT_EQ(dialogs_.Dialogs()[0].text, QStringLiteral("Das Feld \"Name\" darf nicht leer sein."));
    EXPECT_EQ(Customers().state(), TDbfTable::State::Insert);
    EXPECT_EQ(Customers().rowCount(), 2);
    EXPECT_EQ(CustomersOnDisk(), (QList<TCustomerRow>{{"Anna Alt", 1, TodayIso()}}));
    EXPECT_EQ(CounterOnDisk(), 2);
    // Named, it is saved with the next number.
    Type(p.edCustomerName, QStringLiteral("Berta"));
    Click(p.btnCustomerSave);
    EXPECT_EQ(CustomersOnDisk(),
              (QList<TCustomerRow>{{"Anna Alt", 1, TodayIso()}, {"Berta", 2, TodayIso()}}));
    EXPECT_EQ(CounterOnDisk(), 3);

    // A new one typed over, then dropped by Cancel.
    Click(p.btnCustomerAdd);
    Type(p.edCustomerName, QStringLiteral("Nobody"));
    Click(p.btnCustomerCancel);
    EXPECT_EQ(Customers().rowCount(), 2);
    EXPECT_EQ(p.edCustomerNr->text(), QStringLiteral("2"));
    EXPECT_EQ(CounterOnDisk(), 3);

    // Add, then Delete: the question is about the new record, which has no
    // name and so is not stored first; No keeps it pending, Yes drops it.
    dialogs_.AddAnswer(TMsgButton::No);
    Click(p.btnCustomerAdd);
    Click(p.btnCustomerDelete);
    ASSERT_EQ(dialogs_.Dialogs().size(), 2);
    EXPECT_EQ(dialogs_.Dialogs()[1].kind, TMsgKind::Warning);
    EXPECT_EQ(dialogs_.Dialogs()[1].caption, kWarning);
    EXPECT_EQ(dialogs_.Dialogs()[1].text, kAskDelete);
    EXPECT_EQ(dialogs_.Dialogs()[1].buttons, (QList<TMsgButton>{TMsgButton::Yes, TMsgButton::No}));
    EXPECT_EQ(Customers().state(), TDbfTable::State::Insert);
    EXPECT_EQ(CustomersOnDisk().size(), 2);
    dialogs_.AddAnswer(TMsgButton::Yes);
    Click(p.btnCustomerDelete);
    EXPECT_EQ(Customers().state(), TDbfTable::State::Browse);
    EXPECT_EQ(Customers().rowCount(), 2);
    EXPECT_EQ(CustomersOnDisk().size(), 2);

    // Delete with Yes on a stored customer: gone, and the counter does not go back.
    ClickRow(1);
    dialogs_.AddAnswer(TMsgButton::Yes);
    Click(p.btnCustomerDelete);
    EXPECT_EQ(CustomersOnDisk(), (QList<TCustomerRow>{{"Anna Alt", 1, TodayIso()}}));
    EXPECT_EQ(CounterOnDisk(), 3);

    // Saving an existing customer keeps its number.
    ClickRow(0);
    EXPECT_EQ(p.edCustomerName->text(), QStringLiteral("Anna Alt"));
    Type(p.edCustomerName, QStringLiteral("Anna Neu"));
    Type(p.edCustomerDate, QStringLiteral("1.2.2025"));
    Click(p.btnCustomerSave);
    EXPECT_EQ(CustomersOnDisk().first(), (TCustomerRow{"Anna Neu", 1, "2025-02-01"}));

    // After a restart the next number is the one after the last given.
    TCustomerPage& again = Start();
    EXPECT_EQ(again.edCustomerName->text(), QStringLiteral("Anna Neu"));
    Click(again.btnCustomerAdd);
    Type(again.edCustomerName, QStringLiteral("Bert"));
    Click(again.btnCustomerSave);
    EXPECT_EQ(again.edCustomerNr->text(), QStringLiteral("3"));
    EXPECT_EQ(CustomersOnDisk().last(), (TCustomerRow{"Bert", 3, TodayIso()}));
    EXPECT_EQ(CounterOnDisk(), 4);
    EXPECT_EQ(dialogs_.Dialogs().size(), 4);
}

TEST_F(CustomerPageTest, AnEmptyOrBlankNameIsRefused) {
    TCustomerPage& p = Start();
    Click(p.btnCustomerAdd);
    Click(p.btnCustomerSave);
    ASSERT_EQ(dialogs_.Dialogs().size(), 1);
    const TRecordedDialog& box = dialogs_.Dialogs()[0];
    EXPECT_EQ(box.kind, TMsgKind::Warning);
    EXPECT_EQ(box.caption, kWarning);
    EXPECT_EQ(box.text, QStringLiteral("Das Feld \"Name\" darf nicht leer sein."));
    EXPECT_EQ(box.buttons, QList<TMsgButton>{TMsgButton::Ok});
    EXPECT_TRUE(CustomersOnDisk().isEmpty());
    EXPECT_EQ(Customers().state(), TDbfTable::State::Insert);

    // dBase pads text with blanks, so a name of blanks would be stored as
    // none: refused the same way. Blanks in front of a name are kept.
    Type(p.edCustomerName, QStringLiteral("   "));
    Click(p.btnCustomerSave);
    ASSERT_EQ(dialogs_.Dialogs().size(), 2);
    EXPECT_EQ(dialogs_.Dialogs()[1].kind, TMsgKind::Warning);
    EXPECT_EQ(dialogs_.Dialogs()[1].text, dialogs_.Dialogs()[0].text);
    EXPECT_TRUE(CustomersOnDisk().isEmpty());
    Type(p.edCustomerName, QStringLiteral("  Ida"));
    Click(p.btnCustomerSave);
    EXPECT_EQ(dialogs_.Dialogs().size(), 2);
    EXPECT_EQ(CustomersOnDisk(), (QList<TCustomerRow>{{"  Ida", 1, TodayIso()}}));
}

// The file is Windows-1252: "Łódź" would be stored as "?ód?". The field
// refuses what the file cannot hold, typed or pasted, and says which.
TEST_F(CustomerPageTest, ANameTakesOnlyWhatTheCustomerFileCanHold) {
    TCustomerPage& p = Start();
    Click(p.btnCustomerAdd);
    p.edCustomerName->setFocus();
    TypeOn(p.edCustomerName, QString::fromUtf8("Łódź"));
    EXPECT_EQ(p.edCustomerName->text(), QString::fromUtf8("ód"));
    EXPECT_TRUE(p.labCustomerNameRefused->isVisible());
    EXPECT_TRUE(p.labCustomerNameRefused->text().contains(QString::fromUtf8("\"ź\"")))
        << p.labCustomerNameRefused->text().toStdString();
    // Typing on takes the note away.
    QTest::keyClick(p.edCustomerName, Qt::Key_Home);
    QTest::keyClicks(p.edCustomerName, QStringLiteral("L"));
    EXPECT_FALSE(p.labCustomerNameRefused->isVisible());

    // A paste is refused whole, naming each character once, also one outside
    // the basic plane.
    p.edCustomerName->selectAll();
    QApplication::clipboard()->setText(QString::fromUtf8("Łukasz Łódź 🚗"));
    QTest::keyClick(p.edCustomerName, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(p.edCustomerName->text(), QString::fromUtf8("Lód"));
    EXPECT_EQ(p.labCustomerNameRefused->text().count(QString::fromUtf8("Ł")), 1);
    EXPECT_TRUE(p.labCustomerNameRefused->text().contains(QString::fromUtf8("🚗")));

    // What the code page holds passes: accents, the euro sign.
    Type(p.edCustomerName, QString::fromUtf8("Lodz Müller € Ñ"));
    Click(p.btnCustomerSave);
    EXPECT_TRUE(dialogs_.Dialogs().isEmpty());
    EXPECT_EQ(CustomersOnDisk().value(0).name, QString::fromUtf8("Lodz Müller € Ñ"));
}

TEST_F(CustomerPageTest, SaveOnAnEmptyTableWithoutAddMakesTheFirstCustomer) {
    TCustomerPage& p = Start();
    Type(p.edCustomerName, QStringLiteral("Direkt"));
    p.edCustomerDate->clear();
    Click(p.btnCustomerSave);
    EXPECT_EQ(CustomersOnDisk(), (QList<TCustomerRow>{{"Direkt", 1, ""}}));
    EXPECT_TRUE(dialogs_.Dialogs().isEmpty());
}

TEST_F(CustomerPageTest, ADateThatDoesNotConvertKeepsTheRecordPendingForAnotherTry) {
    TCustomerPage& p = Start();
    Click(p.btnCustomerAdd);
    Type(p.edCustomerName, QStringLiteral("Carla"));
    Type(p.edCustomerDate, QStringLiteral("31.02.2026"));
    Click(p.btnCustomerSave);
    ASSERT_EQ(dialogs_.Dialogs().size(), 1);
    EXPECT_EQ(dialogs_.Dialogs()[0].kind, TMsgKind::Error);
    EXPECT_EQ(dialogs_.Dialogs()[0].text, QStringLiteral("'31.02.2026' ist kein gültiges Datum."));
    // Nothing reached the files; the fields show the record's values again.
    EXPECT_TRUE(CustomersOnDisk().isEmpty());
    EXPECT_EQ(CounterOnDisk(), 1);
    EXPECT_EQ(Customers().state(), TDbfTable::State::Insert);
    EXPECT_EQ(p.edCustomerName->text(), QStringLiteral("Carla"));
    EXPECT_EQ(p.edCustomerDate->text(), Today());

    Type(p.edCustomerDate, QStringLiteral("28.02.2026"));
    Click(p.btnCustomerSave);
    EXPECT_EQ(CustomersOnDisk(), (QList<TCustomerRow>{{"Carla", 1, "2026-02-28"}}));
}

TEST_F(CustomerPageTest, AnOptionsTableWithoutARecordStartsTheNumbersAtZero) {
    SetCounter(std::nullopt);
    TCustomerPage& p = Start();
    Click(p.btnCustomerAdd);
    Type(p.edCustomerName, QStringLiteral("Null"));
    Click(p.btnCustomerSave);
    EXPECT_EQ(p.edCustomerNr->text(), QStringLiteral("0"));
    EXPECT_EQ(CustomersOnDisk(), (QList<TCustomerRow>{{"Null", 0, TodayIso()}}));
    EXPECT_EQ(CounterOnDisk(), 1);
}

// The counter one short of its end: the next customer gets the last number
// there is, the one after is refused with a box that says so, before
// anything is written.
TEST_F(CustomerPageTest, ACounterAtItsEndRefusesTheNewCustomerAndSaysSo) {
    SetCounter(2147483646);
    TCustomerPage& p = Start();
    Click(p.btnCustomerAdd);
    Type(p.edCustomerName, QStringLiteral("Vorletzte"));
    Click(p.btnCustomerSave);
    EXPECT_EQ(p.edCustomerNr->text(), QStringLiteral("2147483646"));
    EXPECT_EQ(CounterOnDisk(), 2147483647);

    Click(p.btnCustomerAdd);
    Type(p.edCustomerName, QStringLiteral("Zu viel"));
    Click(p.btnCustomerSave);
    ASSERT_EQ(dialogs_.Dialogs().size(), 1);
    EXPECT_EQ(dialogs_.Dialogs()[0].kind, TMsgKind::Error);
    EXPECT_EQ(
        dialogs_.Dialogs()[0].text,
        QStringLiteral("The customer counter 'CUSTOMERNR' has reached 2147483647, the highest number it can "
                       "hold: no new customer can be numbered, nothing was saved."));
    EXPECT_EQ(CustomersOnDisk(), (QList<TCustomerRow>{{"Vorletzte", 2147483646, TodayIso()}}));
    EXPECT_EQ(CounterOnDisk(), 2147483647);
}

TEST_F(CustomerPageTest, PickingAnotherRowPostsANewRecordOrDropsAnUntouchedOne) {
    TCustomerPage& p = Start();
    Click(p.btnCustomerAdd);
    Type(p.edCustomerName, QStringLiteral("Dora"));
    Click(p.btnCustomerSave);
    // Add writes the date, so leaving the new record would post it; it has
    // no name (the field's text is not in it until Save), so the post is
    // refused, the record stays pending and the grid stays on it.
    Click(p.btnCustomerAdd);
    Type(p.edCustomerName, QStringLiteral("typed, not saved"));
    ClickRow(0);
    ASSERT_EQ(dialogs_.Dialogs().size(), 1);
    EXPECT_EQ(dialogs_.Dialogs()[0].text, QStringLiteral("Das Feld \"Name\" darf nicht leer sein."));
    EXPECT_EQ(Customers().state(), TDbfTable::State::Insert);
    EXPECT_EQ(p.DBGrid1->currentIndex().row(), 1);
    EXPECT_EQ(CustomersOnDisk(), (QList<TCustomerRow>{{"Dora", 1, TodayIso()}}));
    // Saved, it is a customer like any other; then a move is a plain move.
    Click(p.btnCustomerSave);
    ClickRow(0);
    EXPECT_EQ(p.edCustomerName->text(), QStringLiteral("Dora"));
    EXPECT_EQ(CustomersOnDisk(),
              (QList<TCustomerRow>{{"Dora", 1, TodayIso()}, {"typed, not saved", 2, TodayIso()}}));
    EXPECT_EQ(p.DBGrid1->currentIndex().row(), 0);

    // A new record nobody wrote to is dropped.
    Customers().insert();
    EXPECT_EQ(Customers().rowCount(), 3);
    ClickRow(1);
    EXPECT_EQ(Customers().rowCount(), 2);
    EXPECT_EQ(p.edCustomerNr->text(), QStringLiteral("2"));
    EXPECT_EQ(CustomersOnDisk().size(), 2);
}

TEST_F(CustomerPageTest, CtrlDeleteAsksAndOnlyOkDeletes) {
    TCustomerPage& p = Start();
    for (const char* name : {"Emil", "Frida"}) {
        Click(p.btnCustomerAdd);
        Type(p.edCustomerName, QLatin1String(name));
        Click(p.btnCustomerSave);
    }
    ClickRow(0);
    dialogs_.AddAnswer(TMsgButton::Cancel);
    QTest::keyClick(p.DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(dialogs_.Dialogs().size(), 1);
    const TRecordedDialog& box = dialogs_.Dialogs()[0];
    EXPECT_EQ(box.kind, TMsgKind::Confirmation);
    EXPECT_EQ(box.caption, QStringLiteral("Bestätigung"));
    EXPECT_EQ(box.text, QStringLiteral("Datensatz löschen?"));
    EXPECT_EQ(box.buttons, (QList<TMsgButton>{TMsgButton::Ok, TMsgButton::Cancel}));
    EXPECT_EQ(CustomersOnDisk().size(), 2);

    dialogs_.AddAnswer(TMsgButton::Ok);
    QTest::keyClick(p.DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(CustomersOnDisk(), (QList<TCustomerRow>{{"Frida", 2, TodayIso()}}));
    EXPECT_EQ(p.edCustomerName->text(), QStringLiteral("Frida"));
    // A plain Delete does nothing.
    QTest::keyClick(p.DBGrid1, Qt::Key_Delete);
    EXPECT_EQ(dialogs_.Dialogs().size(), 2);
    EXPECT_EQ(CustomersOnDisk().size(), 1);
}

// A name longer than its field is refused with a word, typed or pasted,
// never cut; a date of the wrong length is not cut either but refused by Save.
TEST_F(CustomerPageTest, ANameLongerThanItsFieldIsRefusedWithAWordNeverCut) {
    TCustomerPage& p = Start();
    Click(p.btnCustomerAdd);
    Type(p.edCustomerName, QString(80, QLatin1Char('x')));
    EXPECT_EQ(p.edCustomerName->text(), QString(60, QLatin1Char('x')));
    EXPECT_TRUE(p.labCustomerNameRefused->isVisible());
    EXPECT_EQ(
        p.labCustomerNameRefused->text(),
        QStringLiteral("Not taken: the name would have 61 characters, and the customer file holds at most "
                       "60 for a name."));
    // A paste that would make it too long is refused whole.
    const QString pasted =
        QStringLiteral("Maximilian Alexander von und zu Hohenlohe-Langenburg-Schillingsfürst");
    ASSERT_GT(pasted.size(), 60);
    Type(p.edCustomerName, QStringLiteral("Max"));
    EXPECT_FALSE(p.labCustomerNameRefused->isVisible());
    p.edCustomerName->selectAll();
    QApplication::clipboard()->setText(pasted);
    QTest::keyClick(p.edCustomerName, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(p.edCustomerName->text(), QStringLiteral("Max"));
    EXPECT_TRUE(p.labCustomerNameRefused->isVisible());
    EXPECT_TRUE(p.labCustomerNameRefused->text().contains(QString::number(pasted.size())));
    // Exactly the field's width passes and is stored whole.
    p.edCustomerName->selectAll();
    QApplication::clipboard()->setText(pasted.left(60));
    QTest::keyClick(p.edCustomerName, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(p.edCustomerName->text(), pasted.left(60));

    Type(p.edCustomerDate, QStringLiteral("01.01.20260000"));
    EXPECT_EQ(p.edCustomerDate->text(), QStringLiteral("01.01.20260000"));
    Click(p.btnCustomerSave);
    ASSERT_EQ(dialogs_.Dialogs().size(), 1);
    EXPECT_EQ(dialogs_.Dialogs()[0].text, QStringLiteral("'01.01.20260000' ist kein gültiges Datum."));
    EXPECT_TRUE(CustomersOnDisk().isEmpty());
    Type(p.edCustomerName, pasted.left(60));
    Type(p.edCustomerDate, QStringLiteral("01.01.2026"));
    Click(p.btnCustomerSave);
    EXPECT_EQ(CustomersOnDisk(), (QList<TCustomerRow>{{pasted.left(60), 1, "2026-01-01"}}));
    EXPECT_EQ(dialogs_.Dialogs().size(), 1);
}

// A counter below 0 is refused before anything is written, as one at its end.
TEST_F(CustomerPageTest, ANegativeCounterRefusesTheNewCustomerAndSaysSo) {
    SetCounter(-5);
    TCustomerPage& p = Start();
    Click(p.btnCustomerAdd);
    Type(p.edCustomerName, QStringLiteral("Minus"));
    Click(p.btnCustomerSave);
    ASSERT_EQ(dialogs_.Dialogs().size(), 1);
    EXPECT_EQ(dialogs_.Dialogs()[0].kind, TMsgKind::Error);
    EXPECT_EQ(
        dialogs_.Dialogs()[0].text,
        QStringLiteral("The customer counter 'CUSTOMERNR' holds -5, which is no customer number: no new "
                       "customer can be numbered, nothing was saved."));
    EXPECT_EQ(Customers().state(), TDbfTable::State::Insert) << "the customer stays pending";
    EXPECT_TRUE(CustomersOnDisk().isEmpty());
    EXPECT_EQ(CounterOnDisk(), -5);
}

struct TBadFile {
    const char* name;
    std::function<void(const QString& path)> spoil;  // none: the file is made read-only
    bool opens = false;                              // the table opens; only a change fails
};

const TBadFile kBadFiles[] = {
    {"missing", [](const QString& path) { QFile::remove(path); }},
    {"not a dBase file",
     [](const QString& path) {
         QFile f(path);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
         f.write("Name;Nr\nAnna;1\n");
     }},
    // Inside its header: a file cut inside a record opens, for reading.
    {"cut short",
     [](const QString& path) {
         QFile f(path);
         ASSERT_TRUE(f.open(QIODevice::ReadWrite));
         ASSERT_TRUE(f.resize(40));
     }},
    {"read-only", nullptr, true},
};

// An options table from elsewhere whose counter no int holds.
std::function<void(const QString& path)> ForeignCounter(const char* fixture) {
    return [fixture](const QString& path) {
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(QStringLiteral(TORQLYN_RECORDS_FIXTURES "/") + QLatin1String(fixture), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    };
}

// Spoils the file as bad says; a read-only file stays so while the result lives.
std::unique_ptr<TReadOnlyFile> Spoil(const TBadFile& bad, const QString& path) {
    if (bad.spoil) {
        bad.spoil(path);
        return nullptr;
    }
    return std::make_unique<TReadOnlyFile>(path);
}

TEST_F(CustomerPageTest, ABadCounterFileIsNamedAndTheListStaysUsable) {
    TCustomerPage& p = Start();
    Click(p.btnCustomerAdd);
    Type(p.edCustomerName, QStringLiteral("Gustav"));
    Click(p.btnCustomerSave);
    const QString options = File(TTableLayouts::kOptionsFile);
    QFile::copy(options, options + QStringLiteral(".good"));
    std::vector<TBadFile> badFiles(std::begin(kBadFiles), std::end(kBadFiles));
    badFiles.push_back({"counter NaN", ForeignCounter("options-nan.dbf"), true});
    badFiles.push_back({"counter 1e30", ForeignCounter("options-1e30.dbf"), true});
    for (const TBadFile& bad : badFiles) {
        SCOPED_TRACE(bad.name);
        QFile::remove(options);
        ASSERT_TRUE(QFile::copy(options + QStringLiteral(".good"), options));
        const std::unique_ptr<TReadOnlyFile> readOnly = Spoil(bad, options);
        if (readOnly && !readOnly->Holds())
            continue;  // this system lets the test write a read-only file
        const QByteArray before = [&] {
            QFile f(options);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        openErrors_.clear();
        TCustomerPage& q = Start();
        // A read-only counter, or one that is no whole number, opens and fails
        // only when it has to move on.
        ASSERT_EQ(openErrors_.size(), bad.opens ? 0 : 1) << openErrors_.join("; ").toStdString();
        if (!bad.opens) {
            EXPECT_TRUE(openErrors_[0].contains(QStringLiteral("options.dbf")))
                << openErrors_[0].toStdString();
        }
        // The customers can still be browsed and edited ...
        EXPECT_TRUE(q.edCustomerName->text().startsWith(QStringLiteral("Gustav")));
        Type(q.edCustomerName, QStringLiteral("Gustav G."));
        Click(q.btnCustomerSave);
        EXPECT_EQ(CustomersOnDisk().first().name, QStringLiteral("Gustav G."));
        // ... but a new one gets no number: the save fails naming the file,
        // the record stays pending and nothing reaches the disk.
        const qsizetype boxes = dialogs_.Dialogs().size();
        Click(q.btnCustomerAdd);
        Type(q.edCustomerName, QStringLiteral("Hanna"));
        Click(q.btnCustomerSave);
        ASSERT_EQ(dialogs_.Dialogs().size(), boxes + 1);
        EXPECT_EQ(dialogs_.Dialogs().last().kind, TMsgKind::Error);
        EXPECT_TRUE(dialogs_.Dialogs().last().text.contains(QStringLiteral("options.dbf")))
            << dialogs_.Dialogs().last().text.toStdString();
        EXPECT_EQ(Customers().state(), TDbfTable::State::Insert);
        EXPECT_EQ(CustomersOnDisk().size(), 1);
        QFile f(options);
        EXPECT_EQ(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(), before);
        Click(q.btnCustomerCancel);
    }
}

TEST_F(CustomerPageTest, ABadCustomerFileIsNamedAndThePageAnswersWithoutHarm) {
    const QString customers = File(TTableLayouts::kCustomerFile);
    for (const TBadFile& bad : kBadFiles) {
        SCOPED_TRACE(bad.name);
        TDbfTable::createFile(customers, TTableLayouts::customer());
        {
            TDbfTable t(customers);
            t.open();
            t.insert();
            t.fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("Ida"));
            t.post();
        }
        const std::unique_ptr<TReadOnlyFile> readOnly = Spoil(bad, customers);
        if (readOnly && !readOnly->Holds())
            continue;  // this system lets the test write a read-only file
        const QByteArray before = [&] {
            QFile f(customers);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        openErrors_.clear();
        dialogs_.Dialogs();
        TCustomerPage& p = Start();
        // A read-only file opens for reading: its customers are listed.
        ASSERT_EQ(openErrors_.size(), bad.opens ? 0 : 1) << openErrors_.join("; ").toStdString();
        if (!bad.opens) {
            EXPECT_TRUE(openErrors_[0].contains(QStringLiteral("customer.dbf")))
                << openErrors_[0].toStdString();
        }
        EXPECT_EQ(p.DBGrid1->model()->rowCount(), readOnly ? 1 : 0);
        // The page says at once that the file can only be read.
        EXPECT_EQ(p.labCustomerReadOnly->isVisible(), bool(readOnly));
        if (readOnly) {
            EXPECT_TRUE(p.labCustomerReadOnly->text().contains(QStringLiteral("customer.dbf")))
                << p.labCustomerReadOnly->text().toStdString();
        }
        // Every button that would change the table answers with a message
        // naming it, and nothing more: no question first, nothing pending.
        const qsizetype boxes = dialogs_.Dialogs().size();
        Type(p.edCustomerName, QStringLiteral("Jan"));
        for (QPushButton* b : {p.btnCustomerAdd, p.btnCustomerSave, p.btnCustomerDelete}) Click(b);
        if (readOnly)
            QTest::keyClick(p.DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
        Click(p.btnCustomerCancel);
        ASSERT_EQ(dialogs_.Dialogs().size(), boxes + (readOnly ? 4 : 3));
        for (qsizetype i = boxes; i < dialogs_.Dialogs().size(); ++i) {
            EXPECT_EQ(dialogs_.Dialogs()[i].kind, TMsgKind::Error);
            EXPECT_TRUE(dialogs_.Dialogs()[i].text.contains(QStringLiteral("customer.dbf")))
                << dialogs_.Dialogs()[i].text.toStdString();
        }
        EXPECT_FALSE(Customers().isEditing());
        EXPECT_EQ(p.edCustomerName->text(), readOnly ? QStringLiteral("Ida") : QString());
        QFile f(customers);
        EXPECT_EQ(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(), before);
        EXPECT_EQ(CounterOnDisk(), 1);
    }
}

}  // namespace
