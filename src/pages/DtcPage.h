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
    void FillStoredDTCList();
    void FillPendingDTCList();

    QListWidget* DTC_ListBox = nullptr;
    QPlainTextEdit* DTC_Memo = nullptr;
    QListWidget* PDTC_ListBox = nullptr;
    QPlainTextEdit* PDTC_Memo = nullptr;
};
