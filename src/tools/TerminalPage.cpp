#include "tools/TerminalPage.h"

#include <QLabel>

TTerminalPage::TTerminalPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Terminal"));
    Caption = new QLabel(objectName(), this);
    Caption->move(16, 16);
    Caption->adjustSize();
}
