// The "DTC" page: the stored (service $03) and pending (service $07) trouble
// codes. This version fills the two lists; reading, clearing and the
// descriptions come with the page's own change.
#pragma once

#include <QWidget>

class QListWidget;
class QPlainTextEdit;

class TDtcPage : public QWidget {
    Q_OBJECT
  public:
    explicit TDtcPage(QWidget* parent = nullptr);

    // Each sends its one request and shows the codes sorted by their text.
    // While the page is shown, the first code is chosen and described.
    void FillStoredDTCList();
    void FillPendingDTCList();
    // Every description of the list's chosen code, one a line.
    static void ShowDTCDescription(QListWidget* list, QPlainTextEdit* memo);

    QListWidget* DTC_ListBox = nullptr;
    QPlainTextEdit* DTC_Memo = nullptr;
    QListWidget* PDTC_ListBox = nullptr;
    QPlainTextEdit* PDTC_Memo = nullptr;
};
