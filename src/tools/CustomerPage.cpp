#include "tools/CustomerPage.h"

#include <QLabel>

TCustomerPage::TCustomerPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Customer"));
    Caption = new QLabel(objectName(), this);
    Caption->move(16, 16);
    Caption->adjustSize();
}
