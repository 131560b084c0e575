// The "DTC's" page: the trouble code table. Its content comes with its own change; until
// then the page only names itself.
#pragma once

#include <QWidget>

class QLabel;

class TDtcTablePage : public QWidget {
    Q_OBJECT
  public:
    explicit TDtcTablePage(QWidget* parent = nullptr);

    QLabel* Caption = nullptr;
};
