// The "Terminal" page: raw requests to the interface and the number converter. Its content comes with its own
// change; until then the page only names itself.
#pragma once

#include <QWidget>

class QLabel;

class TTerminalPage : public QWidget {
    Q_OBJECT
  public:
    explicit TTerminalPage(QWidget* parent = nullptr);

    QLabel* Caption = nullptr;
};
