#include "tools/CustomerPage.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValidator>

#include <functional>

#include "records/CustomerNumbering.h"
#include "records/DbfDates.h"
#include "records/DbfErrors.h"
#include "records/DbfTable.h"
#include "records/DbfTableModel.h"
#include "text/Windows1252.h"
#include "tools/DbGrid.h"
#include "widgets/Dialogs.h"

namespace {

const QColor kEditBackground(0xF0, 0xF0, 0xF0);
const QString kName = QStringLiteral("NAME");
const QString kNumber = QStringLiteral("CUST_NR");
const QString kDate = QStringLiteral("DATE");

template <class Edit>
Edit* makeEdit(QWidget* parent, const QString& name) {
    auto* edit = new Edit(parent);
    edit->setObjectName(name);
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Base, kEditBackground);
    edit->setPalette(pal);
    return edit;
}

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

QLabel* caption(QWidget* parent, const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

// The characters of text the code page cannot hold, each once, in their order;
// a character outside the basic plane counts as one.
QStringList unstorable(const QString& text) {
    QStringList found;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        if (!Windows1252::canEncode(character) && !found.contains(character))
            found << character;
        i += length - 1;
    }
    return found;
}

// Refuses an edit that brings in a character the customer file cannot hold
// (it would be stored as "?": the file is Windows-1252) or makes the name
// longer than its field (the file would keep only its start). The edit is
// refused whole, so a pasted name is never quietly cut; refused is told why,
// in a sentence for the user. Every character the validator lets through is
// one byte in the file, so the length in characters is the length stored.
class TNameValidator : public QValidator {
  public:
    TNameValidator(std::function<int()> width, std::function<void(const QString&)> refused, QObject* parent)
        : QValidator(parent), width_(std::move(width)), refused_(std::move(refused)) {}
    State validate(QString& input, int&) const override {
        if (const QStringList characters = unstorable(input); !characters.isEmpty()) {
            refused_(QStringLiteral("Not taken: \"%1\". The customer file can store only the characters of "
                                    "Windows-1252 (Western European).")
                         .arg(characters.join(QStringLiteral("\", \""))));
            return Invalid;
        }
        const int width = width_();
        if (width > 0 && input.size() > width) {
            refused_(
                QStringLiteral("Not taken: the name would have %1 characters, and the customer file holds "
                               "at most %2 for a name.")
                    .arg(QString::number(input.size()), QString::number(width)));
            return Invalid;
        }
        return Acceptable;
    }

  private:
    std::function<int()> width_;
    std::function<void(const QString&)> refused_;
};

// Resumes the table's notifications when Save ends, also by an error.
struct TControlsDisabled {
    explicit TControlsDisabled(TDbfTable& table) : table(table) { table.disableControls(); }
    ~TControlsDisabled() { table.enableControls(); }
    TDbfTable& table;
};

}  // namespace

TCustomerPage::TCustomerPage(TDbfTable& customers, QWidget* parent)
    : QWidget(parent), customers_(&customers) {
    setObjectName(QStringLiteral("Customer"));
    auto* column = new QVBoxLayout(this);

    DBGrid1 = new TDbGrid(customers, {kName, kDate, kNumber}, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setAccessibleName(QStringLiteral("Customers"));
    DBGrid1->SetColumn(0, QStringLiteral("Name"));
    DBGrid1->SetColumn(1, QStringLiteral("Date"));
    DBGrid1->SetColumn(2, QCoreApplication::translate("TCustomerPage", "Customer-Nr."));
    FitColumnsToGrid(DBGrid1, 0);
    column->addWidget(DBGrid1, 1);

    auto* panel = new QGridLayout;
    edCustomerNr = makeEdit<QLineEdit>(this, QStringLiteral("edCustomerNr"));
    edCustomerNr->setReadOnly(true);
    edCustomerDate = makeEdit<QLineEdit>(this, QStringLiteral("edCustomerDate"));
    edCustomerName = makeEdit<QLineEdit>(this, QStringLiteral("edCustomerName"));
    panel->addWidget(
        caption(this, QCoreApplication::translate("TCustomerPage", "Customer-Nr."), edCustomerNr), 0, 0);
    panel->addWidget(edCustomerNr, 0, 1);
    panel->addWidget(caption(this, QStringLiteral("Date"), edCustomerDate), 1, 0);
    panel->addWidget(edCustomerDate, 1, 1);
    panel->addWidget(caption(this, QStringLiteral("Name"), edCustomerName), 2, 0);
    panel->addWidget(edCustomerName, 2, 1);
    panel->setColumnStretch(1, 1);
    column->addLayout(panel);

    auto* buttons = new QHBoxLayout;
    btnCustomerAdd = makeButton(this, QStringLiteral("btnCustomerAdd"), QStringLiteral("Add"));
    btnCustomerSave = makeButton(this, QStringLiteral("btnCustomerSave"), QStringLiteral("Save"));
    btnCustomerCancel = makeButton(this, QStringLiteral("btnCustomerCancel"), QStringLiteral("Cancel"));
    btnCustomerDelete = makeButton(this, QStringLiteral("btnCustomerDelete"), QStringLiteral("Delete"));
    for (QPushButton* b : {btnCustomerAdd, btnCustomerSave, btnCustomerCancel, btnCustomerDelete})
        buttons->addWidget(b);
    buttons->addStretch();
    column->addLayout(buttons);

    // Under the fields, as long as the user has not typed on: what the name
    // field did not take. A box would not do: its text is Windows-1252 too.
    labCustomerNameRefused = new QLabel(this);
    labCustomerNameRefused->setObjectName(QStringLiteral("labCustomerNameRefused"));
    labCustomerNameRefused->setWordWrap(true);
    labCustomerNameRefused->hide();
    column->addWidget(labCustomerNameRefused);
    labCustomerNameRefused->setAccessibleName(QStringLiteral("Name not taken"));
    edCustomerName->setValidator(new TNameValidator([this] { return NameWidth(); },
                                                    [this](const QString& why) {
                                                        labCustomerNameRefused->setText(why);
                                                        labCustomerNameRefused->show();
                                                    },
                                                    edCustomerName));
    connect(edCustomerName, &QLineEdit::textEdited, labCustomerNameRefused, &QWidget::hide);

    labCustomerReadOnly = new QLabel(this);
    labCustomerReadOnly->setObjectName(QStringLiteral("labCustomerReadOnly"));
    labCustomerReadOnly->setWordWrap(true);
    labCustomerReadOnly->setTextInteractionFlags(Qt::TextSelectableByMouse);
    labCustomerReadOnly->hide();
    column->addWidget(labCustomerReadOnly);

    // The vehicle side has no function yet: its grid shows only its titles.
    grpCustomerVehicles = new QGroupBox(QStringLiteral("Customer Vehicles"), this);
    grpCustomerVehicles->setObjectName(QStringLiteral("grpCustomerVehicles"));
    auto* vehicles = new QVBoxLayout(grpCustomerVehicles);
    DBGrid2 = new QTableWidget(0, 3, grpCustomerVehicles);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setAccessibleName(QStringLiteral("Customer Vehicles"));
    DBGrid2->setHorizontalHeaderLabels({QStringLiteral("Vehicle"), QStringLiteral("Date"),
                                        QCoreApplication::translate("TCustomerPage", "Customer-Nr.")});
    StyleRecordGrid(DBGrid2);
    FitColumnsToGrid(DBGrid2, 0);
    DBGrid2->setFixedHeight(90);
    vehicles->addWidget(DBGrid2);
    column->addWidget(grpCustomerVehicles);

    connect(btnCustomerAdd, &QPushButton::clicked, this, &TCustomerPage::btnCustomerAddClick);
    connect(btnCustomerSave, &QPushButton::clicked, this, &TCustomerPage::btnCustomerSaveClick);
    connect(btnCustomerCancel, &QPushButton::clicked, this, &TCustomerPage::btnCustomerCancelClick);
    connect(btnCustomerDelete, &QPushButton::clicked, this, &TCustomerPage::btnCustomerDeleteClick);
    connect(customers_, &TDbfTable::dataChange, this, &TCustomerPage::dsCustomerDataChange);
    // The table may have opened before the page was made, or be reopened.
    connect(customers_, &TDbfTable::stateChange, this, &TCustomerPage::ShowReadOnly);
    ShowReadOnly();
    dsCustomerDataChange();
}

// No maxLength: a line edit cuts a pasted text to it without a word. The
// validator refuses the overlong name instead, and a date of the wrong length
// is refused by Save as no date.
int TCustomerPage::NameWidth() const {
    const int name = customers_->isActive() ? customers_->fieldIndex(kName) : -1;
    return name >= 0 ? customers_->fieldDef(name).width : 0;
}

// Said at once, not only when a change is refused.
void TCustomerPage::ShowReadOnly() {
    const bool readOnly = customers_->isActive() && customers_->isReadOnly();
    if (readOnly)
        labCustomerReadOnly->setText(
            QStringLiteral("\"%1\" can only be read: the customers are shown, but none can be added, "
                           "changed or deleted.")
                .arg(QDir::toNativeSeparators(customers_->filePath())));
    labCustomerReadOnly->setVisible(readOnly);
}

void TCustomerPage::dsCustomerDataChange() {
    // A notification is no user action, but it runs inside one or at start-up:
    // a record that cannot be read must not end either.
    RunAction([this] {
        if (!customers_->isActive()) {
            edCustomerName->clear();
            edCustomerNr->clear();
            edCustomerDate->clear();
            return;
        }
        edCustomerName->setText(customers_->fieldByName(kName).asString());
        edCustomerNr->setText(customers_->fieldByName(kNumber).asString());
        edCustomerDate->setText(customers_->fieldByName(kDate).asString());
    });
}

bool TCustomerPage::PendingHasName() {
    if (!customers_->isEditing() || !isBlankName(customers_->fieldByName(kName).asString()))
        return true;
    MessageDlg(EDbfError::emptyName().message(), TMsgKind::Warning, {TMsgButton::Ok}, this);
    return false;
}

bool TCustomerPage::PostPending() {
    if (!PendingHasName())
        return false;
    if (customers_->isEditing())
        customers_->post();
    return true;
}

void TCustomerPage::btnCustomerAddClick() {
    RunAction([this] {
        // A second Add keeps the first new record pending until it has a
        // name, as Save would.
        if (!PostPending())
            return;
        customers_->insert();
        const QString today = TDbfDates::toText(QDate::currentDate());
        customers_->fieldByName(kDate).setAsString(today);
        edCustomerDate->setText(today);
        edCustomerName->clear();
        edCustomerNr->clear();
    });
}

void TCustomerPage::btnCustomerSaveClick() {
    RunAction([this] {
        // The rule of every post; blanks count as no name, as the file
        // stores them so.
        if (isBlankName(edCustomerName->text())) {
            MessageDlg(EDbfError::emptyName().message(), TMsgKind::Warning, {TMsgButton::Ok}, this);
            return;
        }
        // Each write would otherwise refresh the edit fields from the record
        // and overwrite the entries not yet written.
        TControlsDisabled suspended(*customers_);
        if (!customers_->isEditing())
            customers_->edit();
        customers_->fieldByName(kName).setAsString(edCustomerName->text());
        customers_->fieldByName(kNumber).setAsString(edCustomerNr->text());
        customers_->fieldByName(kDate).setAsString(edCustomerDate->text());
        customers_->post();
    });
}

void TCustomerPage::btnCustomerCancelClick() {
    RunAction([this] {
        if (customers_->isEditing())
            customers_->cancel();
        dsCustomerDataChange();
    });
}

void TCustomerPage::btnCustomerDeleteClick() {
    RunAction([this] {
        // A pending record without a name cannot be posted; the question
        // below is about it, and Yes drops it.
        if (customers_->isEditing() && !isBlankName(customers_->fieldByName(kName).asString()))
            customers_->post();
        // Nothing to delete, or a file that cannot be changed: the table says
        // why, without asking first.
        if (!customers_->isActive() || customers_->isEmpty() || customers_->isReadOnly()) {
            customers_->deleteRecord();
            return;
        }
        if (MessageDlg(QString::fromUtf8(
                           QT_TRANSLATE_NOOP("Messages", "Wollen Sie wirklich diesen Datensatz löschen?")),
                       TMsgKind::Warning, {TMsgButton::Yes, TMsgButton::No}, this) == TMsgButton::Yes)
            customers_->deleteRecord();
    });
}
