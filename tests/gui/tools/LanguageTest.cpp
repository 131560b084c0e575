// One language in the window: every page and tab, the information window,
// the report's preview, its printed sheet and the message boxes, shown in
// English and in German, hold no word of the other language. The two
// vocabularies are read from the English translation file: its source texts
// are the German side (the box captions and buttons, the German messages,
// "U/min" and the slips), its translations the English side.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QXmlStreamReader>

#include "ChipScript.h"
#include "ModalCloser.h"
#include "PaintRecorder.h"
#include "ShellFixture.h"
#include "pages/DtcPage.h"
#include "records/DbfTable.h"
#include "records/TableLayouts.h"
#include "report/ReportData.h"
#include "report/ReportSheet.h"
#include "shell/NavigationBar.h"
#include "shell/StartPage.h"
#include "text/Language.h"
#include "tools/CustomerPage.h"
#include "tools/DbGrid.h"
#include "tools/DtcTablePage.h"
#include "tools/Info.h"
#include "tools/Report.h"

namespace {

// Words both languages may show although one side of the translation has
// them: the program's own English texts that stand in the German window too
// (a failed reply "Error", the monitors' "Yes" and "No", the navigation's
// "DTCs", the Customer page's "Cancel"), and names that are no language ("OBD", "DTC", code names, units).
const QSet<QString> kAllowed = {
    QStringLiteral("Error"),  QStringLiteral("Yes"),  QStringLiteral("No"),  QStringLiteral("OK"),
    QStringLiteral("Cancel"), QStringLiteral("DTCs"), QStringLiteral("OBD"), QStringLiteral("DTC"),
    QStringLiteral("ECU"),    QStringLiteral("VIN"),  QStringLiteral("PID"), QStringLiteral("ELM323"),
};

struct TVocabulary {
    QSet<QString> words;  // a word of the other language alone is enough
    QStringList phrases;  // texts of several words, looked for whole
};

QStringList Words(QString text) {
    text.remove(QLatin1Char('&'));
    QStringList words;
    static const QRegularExpression word(QStringLiteral("\\p{L}(?:[\\p{L}'/.\\-]*\\p{L})?"));
    for (auto it = word.globalMatch(text); it.hasNext();) words << it.next().captured();
    return words;
}

// The pieces of a text between its places (%1), trimmed, of several words.
QStringList Phrases(QString text) {
    text.remove(QLatin1Char('&'));
    QStringList phrases;
    for (const QString& piece : text.split(QRegularExpression(QStringLiteral("%\\d|\\r?\\n")))) {
        const QString p = piece.trimmed();
        if (p.contains(QLatin1Char(' ')))
            phrases << p;
    }
    return phrases;
}

QSet<QString> Lower(const QStringList& words) {
    QSet<QString> lower;
    for (const QString& w : words) lower << w.toLower();
    return lower;
}

// What must not show in language: the other side's words that its own side
// never uses, and the other side's texts of several words.
TVocabulary Foreign(TLanguage language) {
    QFile file(QStringLiteral(TORQLYN_TS_FILE));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << TORQLYN_TS_FILE;
    QXmlStreamReader xml(&file);
    QStringList sources, translations;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("source"))
            sources << xml.readElementText(QXmlStreamReader::IncludeChildElements);
        else if (xml.name() == QLatin1String("translation"))
            translations << xml.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(sources.size(), translations.size());
    const QStringList& own = language == TLanguage::English ? translations : sources;
    const QStringList& other = language == TLanguage::English ? sources : translations;
    // The German window is the source's own mix, whose English messages use
    // most English words: there a word alone marks English only where the
    // translation is a single word ("Warning", "Cancel", "rpm"); longer
    // English texts are looked for whole.
    QStringList ownWords, otherWords;
    for (const QString& t : own) ownWords << Words(t);
    for (const QString& t : other)
        if (language == TLanguage::English || Words(t).size() == 1)
            otherWords << Words(t);
    const QSet<QString> ownLower = Lower(ownWords);
    TVocabulary foreign;
    for (const QString& w : otherWords)
        if (!ownLower.contains(w.toLower()) && !kAllowed.contains(w))
            foreign.words << w;
    for (qsizetype i = 0; i < other.size(); ++i)
        if (other[i] != own[i])
            foreign.phrases << Phrases(other[i]);
    return foreign;
}

// "fMain/Notebook/DTC/listboxDTC: Fehler": where a text was found.
QString Chain(const QObject* object) {
    QStringList parts;
    for (; object != nullptr; object = object->parent())
        parts.prepend(object->objectName().isEmpty() ? QString::fromLatin1(object->metaObject()->className())
                                                     : object->objectName());
    return parts.join(QLatin1Char('/'));
}

class TTexts {
  public:
    explicit TTexts(TVocabulary foreign) : foreign_(std::move(foreign)) {}

    void Check(const QString& where, const QString& text) {
        if (text.trimmed().isEmpty())
            return;
        ++checked_;
        for (const QString& w : Words(text))
            if (foreign_.words.contains(w))
                faults_ << where + QStringLiteral(": \"") + text + QStringLiteral("\" has \"") + w + '"';
        for (const QString& p : foreign_.phrases)
            if (QString(text).remove(QLatin1Char('&')).contains(p))
                faults_ << where + QStringLiteral(": \"") + text + QStringLiteral("\" has \"") + p + '"';
    }

    // Every text of the shown widgets under top, and what Qt gives a screen
    // reader for them.
    void Walk(QWidget* top) {
        QList<QWidget*> widgets = top->findChildren<QWidget*>();
        widgets << top;
        for (QWidget* w : widgets) {
            if (!w->isVisible())
                continue;
            const QString where = Chain(w);
            Check(where, w->windowTitle());
            Check(where, w->toolTip());
            Check(where, w->accessibleName());
            Check(where, w->accessibleDescription());
            if (auto* label = qobject_cast<QLabel*>(w))
                Check(where, label->text());
            if (auto* button = qobject_cast<QAbstractButton*>(w))
                Check(where, button->text());
            if (auto* group = qobject_cast<QGroupBox*>(w))
                Check(where, group->title());
            if (auto* edit = qobject_cast<QLineEdit*>(w))
                Check(where, edit->text() + ' ' + edit->placeholderText());
            if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
                Check(where, memo->toPlainText());
            if (auto* memo = qobject_cast<QTextEdit*>(w))
                Check(where, memo->toPlainText());
            if (auto* tabs = qobject_cast<QTabBar*>(w))
                for (int i = 0; i < tabs->count(); ++i) Check(where, tabs->tabText(i));
            if (auto* combo = qobject_cast<QComboBox*>(w))
                for (int i = 0; i < combo->count(); ++i) Check(where, combo->itemText(i));
            if (auto* view = qobject_cast<QAbstractItemView*>(w); view != nullptr && view->model() != nullptr)
                CheckModel(where, *view->model());
            if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w))
                for (const QAccessible::Text t :
                     {QAccessible::Name, QAccessible::Description, QAccessible::Value})
                    Check(where, iface->text(t));
        }
    }

    int Checked() const { return checked_; }
    QString Faults() const {
        QStringList faults = faults_;
        faults.removeDuplicates();
        return faults.join(QLatin1Char('\n'));
    }

  private:
    void CheckModel(const QString& where, const QAbstractItemModel& model) {
        for (int c = 0; c < model.columnCount(); ++c)
            Check(where, model.headerData(c, Qt::Horizontal).toString());
        for (int r = 0; r < std::min(model.rowCount(), 200); ++r)
            for (int c = 0; c < model.columnCount(); ++c) Check(where, model.index(r, c).data().toString());
    }

    TVocabulary foreign_;
    QStringList faults_;
    int checked_ = 0;
};

struct TBoxWords {
    QStringList captions;
    QStringList buttons;
};

TBoxWords BoxWords(TLanguage language) {
    if (language == TLanguage::English)
        return {{"Warning", "Information", "Error", "Confirmation", "OBD-II Torqlyn"},
                {"&Yes", "&No", "OK", "Cancel"}};
    return {{"Warnung", "Information", "Fehler", "Bestätigung", "OBD-II Torqlyn"},
            {"&Ja", "&Nein", "OK", "Abbrechen"}};
}

class LanguageTest : public ShellTest, public ::testing::WithParamInterface<TLanguage> {
  protected:
    void SetUp() override {
        InstallLanguage(GetParam());
        ShellTest::SetUp();
    }
    void TearDown() override {
        ShellTest::TearDown();
        InstallLanguage(TLanguage::German);
    }
};

TEST_P(LanguageTest, EveryPageTabBoxAndFormShowsOneLanguage) {
    const TLanguage language = GetParam();
    TTexts texts(Foreign(language));
    // A code in the trouble code table, for its delete box.
    {
        TDbfTable codes(Folder() + QStringLiteral("/data/") + TTableLayouts::kDTCMainFile);
        codes.open();
        codes.insert();
        codes.fieldByName(QStringLiteral("CODE")).setAsString(QStringLiteral("P0100"));
        codes.fieldByName(QStringLiteral("DESCRIPTIO")).setAsString(QStringLiteral("Mass Air Flow Circuit"));
        codes.post();
    }
    // The demo table answers behind a port that opens.
    TMainOptions options;
    options.port = QStringLiteral("COM5");
    options.portDevice = [] { return std::make_unique<TAnsweringPort>(ChipScript(QStringLiteral("ATZ"))); };
    options.demoMode = true;
    TfMain& w = Open(options);

    // Boxes before the link is up: the guard's message, the notice of what
    // this version does not have.
    w.OutlookBar->Header(0)->click();
    w.DtcPage->TroubleCodesRead->click();
    w.btnOpen->click();
    PressUpdate();

    for (int group = 0; group < 2; ++group) {
        for (QToolButton* b : w.OutlookBar->Buttons(group)) {
            w.OutlookBar->Header(group)->click();
            QTest::mouseClick(b, Qt::LeftButton);
            texts.Walk(&w);
            QWidget* page = w.Notebook->currentWidget();
            for (QTabBar* tabs : page->findChildren<QTabBar*>()) {
                if (!tabs->isVisible())
                    continue;
                const int was = tabs->currentIndex();
                for (int i = 0; i < tabs->count(); ++i) {
                    tabs->setCurrentIndex(i);
                    texts.Walk(&w);
                }
                tabs->setCurrentIndex(was);
            }
        }
    }

    // The clear's warning, answered No; a customer without a name, then with
    // a date that is none; the customer's delete, answered No; the trouble
    // code table's delete, answered Cancel.
    w.OutlookBar->Header(0)->click();
    dialogs_->AddAnswer(TMsgButton::No);
    w.DtcPage->TroubleCodesDelete->click();
    TCustomerPage* customers = w.CustomerPage;
    customers->btnCustomerAdd->click();
    customers->btnCustomerSave->click();
    customers->edCustomerName->setText(QStringLiteral("Miller"));
    customers->edCustomerDate->setText(QStringLiteral("31.02.2026"));
    customers->btnCustomerSave->click();
    customers->edCustomerDate->clear();
    customers->btnCustomerSave->click();
    dialogs_->AddAnswer(TMsgButton::No);
    customers->btnCustomerDelete->click();
    dialogs_->AddAnswer(TMsgButton::Cancel);
    QTest::keyClick(w.DtcTablePage->DBGrid3, Qt::Key_Delete, Qt::ControlModifier);
    // Every kind of box with every button.
    for (const TMsgKind kind :
         {TMsgKind::Warning, TMsgKind::Information, TMsgKind::Error, TMsgKind::Confirmation, TMsgKind::Plain})
        MessageDlg(QStringLiteral("?"), kind,
                   {TMsgButton::Yes, TMsgButton::No, TMsgButton::Ok, TMsgButton::Cancel});

    const TBoxWords boxWords = BoxWords(language);
    QStringList shownTexts;
    for (const TRecordedDialog& box : dialogs_->Dialogs()) {
        EXPECT_TRUE(boxWords.captions.contains(box.caption)) << box.caption.toStdString();
        for (const TMsgButton b : box.buttons)
            EXPECT_TRUE(boxWords.buttons.contains(ButtonText(b))) << ButtonText(b).toStdString();
        texts.Check(QStringLiteral("box [") + box.caption + ']',
                    box.caption + QStringLiteral("\n") + box.text);
        shownTexts << box.text;
    }
    // The boxes asked for above came, whatever their words.
    const QString all = shownTexts.join('\n');
    for (const char* english :
         {"Communication with the vehicle", "Not possible in this version.", "Are you sure?",
          "The field \"Name\" must not be empty.", "'31.02.2026' is not a valid date",
          "Do you really want to delete", "Delete record?"})
        EXPECT_EQ(all.contains(QString::fromUtf8(english)), language == TLanguage::English) << english;
    for (const char* german :
         {"Kommunikation mit dem Fahrzeug", "In this version not possibly.", "You are sure?",
          "Das Feld \"Name\" darf nicht leer sein.", "'31.02.2026' ist kein gültiges Datum",
          "Wollen Sie wirklich", "\nDatensatz löschen?"})
        EXPECT_EQ(all.contains(QString::fromUtf8(german)), language == TLanguage::German) << german;

    // A real box as Qt shows it, its buttons and caption read off the widget.
    const TDialogTestHook hook = SetDialogTestHook({});
    QStringList real;
    {
        TModalCloser closer([&real](QWidget* window) {
            real << window->windowTitle();
            for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
                if (b->isVisible())
                    real << b->text();
        });
        MessageDlg(QStringLiteral("?"), TMsgKind::Warning,
                   {TMsgButton::Yes, TMsgButton::No, TMsgButton::Cancel}, &w);
        EXPECT_TRUE(closer.Seen());
    }
    SetDialogTestHook(hook);
    real.sort();
    QStringList expected{boxWords.captions[0], boxWords.buttons[0], boxWords.buttons[1], boxWords.buttons[3]};
    expected.sort();
    EXPECT_EQ(real, expected);

    // The information window, the report's preview and its sheet.
    TfInfo info(&w);
    info.show();
    texts.Walk(&info);
    info.close();
    TfReport report(&w);
    w.btnPrint->click();
    QPrintPreviewDialog* preview = report.PreviewWindow();
    ASSERT_NE(preview, nullptr);
    texts.Walk(preview);
    preview->close();
    TPaintRecorder sheet;
    {
        QPainter painter(&sheet);
        DrawReportSheet(painter, TReportContent{});
    }
    QStringList headings;
    for (const TRecordedText& t : sheet.texts) {
        texts.Check(QStringLiteral("report sheet"), t.text);
        headings << t.text;
    }
    EXPECT_EQ(headings.contains(QStringLiteral("Stored DTCs")), language == TLanguage::English)
        << headings.join('|').toStdString();

    EXPECT_GT(texts.Checked(), 200);
    EXPECT_TRUE(texts.Faults().isEmpty()) << texts.Faults().toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, LanguageTest,
                         ::testing::Values(TLanguage::English, TLanguage::German),
                         [](const ::testing::TestParamInfo<TLanguage>& info) {
                             return info.param == TLanguage::English ? std::string("English")
                                                                     : std::string("German");
                         });

}  // namespace
