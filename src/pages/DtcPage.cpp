#include "pages/DtcPage.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>

#include "j1979/OBD_J1979.h"
#include "widgets/Dialogs.h"

namespace {

void fill(QWidget* page, QListWidget* list, QPlainTextEdit* memo, const QStringList& codes) {
    list->clear();
    memo->clear();
    list->addItems(codes);
    // Only a page the user is looking at gets a chosen code; a fill behind the
    // Start page (the initialisation) leaves the choice to the user.
    if (list->count() > 0 && page->isVisible()) {
        list->setFocus();
        list->setCurrentRow(0);
        TDtcPage::ShowDTCDescription(list, memo);
    }
}

}  // namespace

TDtcPage::TDtcPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DTC"));
    auto* grid = new QGridLayout(this);
    auto addBlock = [&](int row, const QString& heading, QListWidget*& list, QPlainTextEdit*& memo,
                        const QString& listName, const QString& memoName) {
        grid->addWidget(new QLabel(heading, this), row, 0, 1, 2);
        list = new QListWidget(this);
        list->setObjectName(listName);
        list->setSortingEnabled(true);
        list->setFixedWidth(95);
        memo = new QPlainTextEdit(this);
        memo->setObjectName(memoName);
        memo->setReadOnly(true);
        grid->addWidget(list, row + 1, 0);
        // A click or a key that moves the choice shows that code's descriptions.
        QListWidget* l = list;
        QPlainTextEdit* m = memo;
        connect(list, &QListWidget::itemSelectionChanged, this,
                [l, m] { RunAction([&] { ShowDTCDescription(l, m); }); });
        grid->addWidget(memo, row + 1, 1);
    };
    addBlock(0, QStringLiteral("Stored Emission-Related Diaginostic Trouble Codes (DTC)"), DTC_ListBox,
             DTC_Memo, QStringLiteral("DTC_ListBox"), QStringLiteral("DTC_Memo"));
    addBlock(2, QStringLiteral("Pending Emission-Related Diaginostic Trouble Codes (DTC)"), PDTC_ListBox,
             PDTC_Memo, QStringLiteral("PDTC_ListBox"), QStringLiteral("PDTC_Memo"));
}

void TDtcPage::FillStoredDTCList() {
    fill(this, DTC_ListBox, DTC_Memo, Mode03->ReadStoredDtcs());
}

void TDtcPage::FillPendingDTCList() {
    fill(this, PDTC_ListBox, PDTC_Memo, Mode07->ReadPendingDtcs());
}

void TDtcPage::ShowDTCDescription(QListWidget* list, QPlainTextEdit* memo) {
    memo->clear();
    const QListWidgetItem* item = list->currentItem();
    if (item == nullptr || !item->isSelected())
        return;
    for (const QString& line : TroubleCodeDescriptions(item->text())) memo->appendPlainText(line);
}
