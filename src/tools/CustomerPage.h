// The "Customer" page: the customer records. Its content comes with its own change; until
// then the page only names itself.
#pragma once

#include <QWidget>

class QLabel;

class TCustomerPage : public QWidget {
    Q_OBJECT
  public:
    explicit TCustomerPage(QWidget* parent = nullptr);

    QLabel* Caption = nullptr;
};
