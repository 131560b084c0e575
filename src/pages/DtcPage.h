// The "DTC" page: the stored (service $03) and pending (service $07) trouble
// codes with their descriptions; "Read" asks the vehicle again, "Clear" erases
// the codes in the ECU after a warning.
#pragma once

#include <QWidget>
#include <functional>

#include "j1979/CodeList.h"

struct TBitmapSet;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TStatusOverview;

class TDtcPage : public QWidget {
    Q_OBJECT
  public:
    // pictures: the window's picture set, filled at start-up; the lists draw
    // its red cross.
    explicit TDtcPage(const TBitmapSet& pictures, QWidget* parent = nullptr);

    // Where "Read" shows the fresh monitor status and "Clear" the MIL: the
    // Start page's right half.
    void SetStatusOverview(TStatusOverview* overview) { overview_ = overview; }

    // Each sends its one request and shows the codes sorted by their text.
    // While the page is shown, the first code is chosen and described. A
    // list that could not be read (or only in part) says so in its memo and
    // the log file; the outcome goes back to the caller for its log line.
    TCodeList FillStoredDTCList();
    TCodeList FillPendingDTCList();
    // What the last fill of each list found (the report says "not read" from
    // it).
    const TCodeList& StoredOutcome() const { return storedOutcome_; }
    const TCodeList& PendingOutcome() const { return pendingOutcome_; }
    // After the warning, and only when the user answers Yes: the request "04"
    // and the box with its outcome, then the monitor status read again for the
    // Start page. A confirmed clear shows the MIL off and the lists empty; one
    // that was refused or not answered reads the lists again.
    void ClearTroubleCodes();
    // A list that was not asked for (the initialisation stopped before it):
    // emptied, and its memo and the report say "not read (why)".
    void MarkStoredNotRead(const QString& why);
    void MarkPendingNotRead(const QString& why);
    // Around the request "04" of a clear the user confirmed: before it, so
    // that what the other pages show of the old state can be marked, and
    // after the Start page and the lists were read again, so that it can be
    // read again too. Plain calls, so that a failed read ends the clear with
    // its error box as the page's own reads do.
    std::function<void()> BeforeClear;
    std::function<void()> AfterClear;
    // Every description of the list's chosen code, one a line, or the notice
    // that the description file has none.
    static void ShowDTCDescription(QListWidget* list, QPlainTextEdit* memo);

    QListWidget* DTC_ListBox = nullptr;
    QPlainTextEdit* DTC_Memo = nullptr;
    QListWidget* PDTC_ListBox = nullptr;
    QPlainTextEdit* PDTC_Memo = nullptr;
    QPushButton* TroubleCodesRead = nullptr;
    QPushButton* TroubleCodesDelete = nullptr;

  public Q_SLOTS:
    void TroubleCodesReadClick();
    void FlatButton2Click();
    void DTC_ListBoxClick();
    void PDTC_ListBoxClick();

  private:
    bool IsActivePage() const;
    // The request "0101" and its record on the Start page.
    void ShowFreshStatus();
    TCodeList Fill(QListWidget* list, QPlainTextEdit* memo, const QString& what, const TCodeList& codes);

    TStatusOverview* overview_ = nullptr;
    TCodeList storedOutcome_ = TCodeList::Of({});
    TCodeList pendingOutcome_ = TCodeList::Of({});
};
