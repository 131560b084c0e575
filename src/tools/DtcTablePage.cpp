#include "tools/DtcTablePage.h"

#include <QLabel>

TDtcTablePage::TDtcTablePage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DTC's"));
    Caption = new QLabel(objectName(), this);
    Caption->move(16, 16);
    Caption->adjustSize();
}
