#include "pages/O2SensorsPage.h"

#include <QLabel>

#include "pages/PageTexts.h"

TO2SensorsPage::TO2SensorsPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("O2Sensors"));
    Notice = new QLabel(strNotPossible, this);
    Notice->setObjectName(QStringLiteral("labO2Notice"));
    Notice->move(16, 16);
    Notice->adjustSize();
}
