#include "pages/DtcPage.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "j1979/OBD_J1979.h"
#include "j1979/const_str.h"
#include "link/ActivityLog.h"
#include "link/OBD_ComPort.h"
#include "pages/DtcListDelegate.h"
#include "pages/HeadingBar.h"
#include "pages/PageBitmaps.h"
#include "pages/PageTexts.h"
#include "pages/StatusOverview.h"
#include "widgets/Dialogs.h"

namespace {

constexpr int kListWidth = 95;
constexpr int kPendingBlockHeight = 108;
constexpr int kButtonStripHeight = 31;

// One block of the page: its heading over a code list (with the heading
// "DTC") beside a description memo (with the heading "DTC-Description").
QWidget* codeBlock(const QString& heading, const QPixmap& cross, QListWidget*& list, QPlainTextEdit*& memo,
                   const QString& listName, const QString& memoName, QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* grid = new QGridLayout(block);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(1);
    grid->setVerticalSpacing(1);
    grid->addWidget(MakeHeadingBar(heading, true, block), 0, 0, 1, 2);
    grid->addWidget(MakeHeadingBar(QStringLiteral("DTC"), false, block), 1, 0);
    grid->addWidget(MakeHeadingBar(QStringLiteral("DTC-Description"), false, block), 1, 1);
    list = new QListWidget(block);
    list->setObjectName(listName);
    list->setAccessibleName(heading);
    list->setFixedWidth(kListWidth);
    SetUpDtcList(list, cross);
    memo = new QPlainTextEdit(block);
    memo->setObjectName(memoName);
    memo->setAccessibleName(QStringLiteral("DTC-Description"));
    memo->setReadOnly(true);
    memo->setFrameShape(QFrame::NoFrame);
    // The lines wrap; a scroll bar across would only take the short memo's room.
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->addWidget(list, 2, 0);
    grid->addWidget(memo, 2, 1);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(1, 1);
    return block;
}

}  // namespace

TDtcPage::TDtcPage(const TBitmapSet& pictures, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DTC"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    column->addWidget(codeBlock(QCoreApplication::translate(
                                    "TDtcPage", "Stored Emission-Related Diaginostic Trouble Codes (DTC)"),
                                pictures.error, DTC_ListBox, DTC_Memo, QStringLiteral("DTC_ListBox"),
                                QStringLiteral("DTC_Memo"), this),
                      1);
    QWidget* pending = codeBlock(
        QCoreApplication::translate("TDtcPage", "Pending Emission-Related Diaginostic Trouble Codes (DTC)"),
        pictures.error, PDTC_ListBox, PDTC_Memo, QStringLiteral("PDTC_ListBox"), QStringLiteral("PDTC_Memo"),
        this);
    pending->setFixedHeight(kPendingBlockHeight);
    column->addWidget(pending);

    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("DtcButtonStrip"));
    strip->setFixedHeight(kButtonStripHeight);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(4, 3, 4, 3);
    row->setSpacing(6);
    TroubleCodesRead = new QPushButton(QStringLiteral("Read"), strip);
    TroubleCodesRead->setObjectName(QStringLiteral("TroubleCodesRead"));
    TroubleCodesDelete = new QPushButton(QStringLiteral("Clear"), strip);
    TroubleCodesDelete->setObjectName(QStringLiteral("TroubleCodesDelete"));
    row->addWidget(TroubleCodesRead);
    row->addWidget(TroubleCodesDelete);
    row->addStretch();
    column->addWidget(strip);

    connect(TroubleCodesRead, &QPushButton::clicked, this, &TDtcPage::TroubleCodesReadClick);
    connect(TroubleCodesDelete, &QPushButton::clicked, this, &TDtcPage::FlatButton2Click);
    // A click or a key that moves the choice shows that code's descriptions.
    connect(DTC_ListBox, &QListWidget::itemSelectionChanged, this, &TDtcPage::DTC_ListBoxClick);
    connect(PDTC_ListBox, &QListWidget::itemSelectionChanged, this, &TDtcPage::PDTC_ListBoxClick);
}

bool TDtcPage::IsActivePage() const {
    if (const auto* book = qobject_cast<const QStackedWidget*>(parentWidget()))
        return book->currentWidget() == this;
    return isVisible();
}

TCodeList TDtcPage::Fill(QListWidget* list, QPlainTextEdit* memo, const QString& what,
                         const TCodeList& codes) {
    list->clear();
    memo->clear();
    list->addItems(codes.Codes);
    // Only a page the user is looking at gets a chosen code; a fill behind the
    // Start page (the initialisation) leaves the choice to the user.
    if (list->count() > 0 && IsActivePage()) {
        list->setFocus();
        list->setCurrentRow(0);
        ShowDTCDescription(list, memo);
    }
    // An empty list says "no codes" to whoever looks: after a failed read the
    // memo says instead that the codes are not known (or not all), and why,
    // until a code is chosen.
    const QString remark = CodeListRemark(codes);
    if (remark.isEmpty() && codes.Codes.isEmpty()) {
        // A confirmed read with no code: said, so that an empty list never
        // stands for a read that did not happen.
        memo->setPlainText(what + QStringLiteral(": ") + strNoneStored);
    } else if (!remark.isEmpty()) {
        memo->setPlainText(what + QStringLiteral(": ") + remark);
        WriteLogEvent(QStringLiteral(" - ") + what + QStringLiteral(": ") + remark);
    }
    return codes;
}

TCodeList TDtcPage::FillStoredDTCList() {
    return storedOutcome_ = Fill(DTC_ListBox, DTC_Memo, strStoredCodes, Mode03->ReadStoredDtcs());
}

TCodeList TDtcPage::FillPendingDTCList() {
    return pendingOutcome_ = Fill(PDTC_ListBox, PDTC_Memo, strPendingCodes, Mode07->ReadPendingDtcs());
}

void TDtcPage::MarkStoredNotRead(const QString& why) {
    storedOutcome_ =
        Fill(DTC_ListBox, DTC_Memo, strStoredCodes, TCodeList::NotRead(TNotReadReason::NotAsked, why));
}

void TDtcPage::MarkPendingNotRead(const QString& why) {
    pendingOutcome_ =
        Fill(PDTC_ListBox, PDTC_Memo, strPendingCodes, TCodeList::NotRead(TNotReadReason::NotAsked, why));
}

void TDtcPage::ShowDTCDescription(QListWidget* list, QPlainTextEdit* memo) {
    memo->clear();
    const QListWidgetItem* item = list->currentItem();
    if (item == nullptr || !item->isSelected())
        return;
    DescribeCode(item->text(), memo);
}

void TDtcPage::DTC_ListBoxClick() {
    RunAction([this] { ShowDTCDescription(DTC_ListBox, DTC_Memo); });
}

void TDtcPage::PDTC_ListBoxClick() {
    RunAction([this] { ShowDTCDescription(PDTC_ListBox, PDTC_Memo); });
}

void TDtcPage::TroubleCodesReadClick() {
    RunAction([this] {
        WriteLogEvent(QStringLiteral(" - Read DTC"));
        if (LinkLost())
            return;
        ShowFreshStatus();
        FillStoredDTCList();
        FillPendingDTCList();
    });
}

void TDtcPage::ShowFreshStatus() {
    // Shown, not kept: Mode01.Status stays what the initialisation found.
    TMonitorStatus status;
    Mode01->ReadMonitorStatus(status);
    if (overview_ == nullptr)
        return;
    // Without an answer the record is the empty one, which reads as a clean car.
    if (Mode01->StatusAnswered)
        overview_->UpdateStatusOverview(status);
    else
        overview_->ShowStatusNotRead(QStringLiteral("no answer to 0101"));
}

void TDtcPage::FlatButton2Click() {
    // The log line is written in ClearTroubleCodes, once the user said Yes:
    // a clear the user declined (or the guard refused) erased nothing.
    RunAction([this] {
        if (LinkLost())
            return;
        ClearTroubleCodes();
    });
}

void TDtcPage::ClearTroubleCodes() {
    // Enter alone must not erase the codes and freeze frames: "Nein" is the default.
    if (MessageDlg(strClearWarning, TMsgKind::Warning, {TMsgButton::Yes, TMsgButton::No, TMsgButton::Cancel},
                   TMsgButton::No, this) != TMsgButton::Yes)
        return;
    WriteLogEvent(QStringLiteral(" - Delete DTC"));
    // From here on the count, the monitors and the frame shown are those of
    // before the clear: they say so until they have been read again, also when
    // a request on the way fails.
    if (overview_ != nullptr)
        overview_->ShowStatusNotRead(QStringLiteral("codes cleared, not read since"));
    if (BeforeClear)
        BeforeClear();
    const bool cleared = ClearDtcs();
    if (cleared) {
        // Every ECU that answered confirmed the clear: it holds no codes now.
        if (overview_ != nullptr)
            overview_->ShowMILStatus(false);
        for (QListWidget* list : {DTC_ListBox, PDTC_ListBox}) list->clear();
        for (QPlainTextEdit* memo : {DTC_Memo, PDTC_Memo}) memo->clear();
        storedOutcome_ = pendingOutcome_ = TCodeList::Of({});
        MessageDlg(strClearedOk, TMsgKind::Information, {TMsgButton::Ok}, this);
    } else {
        MessageDlg(strClearFailed, TMsgKind::Error, {TMsgButton::Ok}, this);
    }
    // The count and the monitors have changed with the clear (or, when it was
    // refused, the MIL is still lit): the Start page shows what the ECU says
    // now rather than what it said before. Read after the outcome's box, so a
    // failing read cannot hide whether the clear took.
    ShowFreshStatus();
    // A clear that was not confirmed may still have taken on one ECU of
    // several, or on the one whose answer was lost: the lists are read again,
    // so that they show what the car holds (or that it could not be read),
    // never an empty list over codes still stored.
    if (!cleared) {
        FillStoredDTCList();
        FillPendingDTCList();
    }
    if (AfterClear)
        AfterClear();
}
