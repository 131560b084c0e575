#include "shell/StartPage.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "pages/StatusOverview.h"
#include "shell/LogListBox.h"

TStartPage::TStartPage(TLogList* logItems, const TBitmapSet& pictures, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Start"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(4);

    auto* logPanel = new QFrame(this);
    logPanel->setFrameShape(QFrame::StyledPanel);
    auto* logLayout = new QVBoxLayout(logPanel);
    logLayout->setContentsMargins(1, 1, 1, 1);
    logLayout->setSpacing(0);
    auto* caption = new QLabel(QStringLiteral("Init-Status"), logPanel);
    caption->setObjectName(QStringLiteral("labInitStatus"));
    logLayout->addWidget(caption);
    LogListBox = new TLogListBox(logItems, pictures, logPanel);
    logLayout->addWidget(LogListBox);
    // About 273 pixels wide; it gives way first when the fonts need more room.
    logPanel->setMinimumWidth(180);
    logPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    grid->addWidget(logPanel, 0, 0);

    StatusOverview = new TStatusOverview(this);
    grid->addWidget(StatusOverview, 0, 1);

    auto* strip = new QHBoxLayout;
    NeuInitialisierenBtn = new QPushButton(QStringLiteral("Update"), this);
    NeuInitialisierenBtn->setObjectName(QStringLiteral("NeuInitialisierenBtn"));
    cbDemoMode = new QCheckBox(QStringLiteral("Demo-Mode"), this);
    cbDemoMode->setObjectName(QStringLiteral("cbDemoMode"));
    strip->addWidget(NeuInitialisierenBtn);
    strip->addWidget(cbDemoMode);
    strip->addStretch();
    grid->addLayout(strip, 1, 0, 1, 2);
    grid->setColumnStretch(1, 1);
}
