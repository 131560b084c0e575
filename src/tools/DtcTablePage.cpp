#include "tools/DtcTablePage.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "tools/DbGrid.h"

TDtcTablePage::TDtcTablePage(TDbfTable& codes, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DTC's"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("DtcTableStrip"));
    strip->setFixedHeight(49);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(8, 0, 8, 0);
    Label16 = new QLabel(QStringLiteral("Code table:"), strip);
    Label16->setObjectName(QStringLiteral("Label16"));
    FlatComboBox3 = new QComboBox(strip);
    FlatComboBox3->setObjectName(QStringLiteral("FlatComboBox3"));
    FlatComboBox3->setEditable(true);
    FlatComboBox3->addItem(QStringLiteral("Generic (English)"));
    FlatComboBox3->setCurrentIndex(0);
    FlatComboBox3->setFixedWidth(281);
    FlatComboBox3->setAccessibleName(QStringLiteral("Code table"));
    FlatComboBox3->lineEdit()->setAccessibleName(FlatComboBox3->accessibleName());
    Label16->setBuddy(FlatComboBox3);
    // The one table there is is the one shown: choosing and opening have
    // nothing to do.
    dxButton6 = new QPushButton(QStringLiteral("Open"), strip);
    dxButton6->setObjectName(QStringLiteral("dxButton6"));
    row->addWidget(Label16);
    row->addWidget(FlatComboBox3);
    row->addWidget(dxButton6);
    row->addStretch();
    column->addWidget(strip);

    DBGrid3 = new TDbGrid(codes, {QStringLiteral("CODE"), QStringLiteral("DESCRIPTIO")}, this);
    DBGrid3->setObjectName(QStringLiteral("DBGrid3"));
    DBGrid3->setAccessibleName(QStringLiteral("Trouble codes"));
    // 45 pixels hold a bold code in Tahoma 8; a wider font that stands in
    // for it gets the room it needs, so no code is cut.
    QFont bold = DBGrid3->font();
    bold.setBold(true);
    const int codeWidth = QFontMetrics(bold).horizontalAdvance(QStringLiteral("W0000")) + 8;
    DBGrid3->SetColumn(0, QStringLiteral("Code"), qMax(45, codeWidth), true);
    DBGrid3->SetColumn(1, QStringLiteral("Description"));
    column->addWidget(DBGrid3, 1);
}
