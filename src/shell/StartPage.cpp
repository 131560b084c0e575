#include "shell/StartPage.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "pages/StatusOverview.h"
#include "shell/LogListBox.h"

TStartPage::TStartPage(TLogList* logItems, const TBitmapSet& pictures, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Start"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(3, 3, 3, 3);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);

    // Left: the framed log list under its caption, the "Update" strip under it.
    auto* logPanel = new QFrame(this);
    logPanel->setObjectName(QStringLiteral("logPanel"));
    logPanel->setFrameShape(QFrame::StyledPanel);
    auto* logLayout = new QVBoxLayout(logPanel);
    logLayout->setContentsMargins(1, 1, 1, 1);
    logLayout->setSpacing(0);
    auto* caption = new QLabel(QStringLiteral("Init-Status"), logPanel);
    caption->setObjectName(QStringLiteral("labInitStatus"));
    logLayout->addWidget(caption);
    LogListBox = new TLogListBox(logItems, pictures, logPanel);
    LogListBox->setAccessibleName(QStringLiteral("Init-Status"));
    // The longest step line ("Mode 06 Init, On-Board Monitoring Test Results")
    // fits, and the fourteen lines of a run fit without scrolling.
    LogListBox->setFixedSize(kLogListWidth, kLogListHeight);
    logLayout->addWidget(LogListBox);
    grid->addWidget(logPanel, 0, 0, Qt::AlignTop);

    auto* strip = new QHBoxLayout;
    NeuInitialisierenBtn = new QPushButton(QStringLiteral("Update"), this);
    NeuInitialisierenBtn->setObjectName(QStringLiteral("NeuInitialisierenBtn"));
    cbDemoMode = new QCheckBox(QStringLiteral("Demo-Mode"), this);
    cbDemoMode->setObjectName(QStringLiteral("cbDemoMode"));
    strip->addWidget(NeuInitialisierenBtn);
    strip->addWidget(cbDemoMode);
    strip->addStretch();
    grid->addLayout(strip, 2, 0);

    // Right: the status overview, the page's whole height.
    StatusOverview = new TStatusOverview(this);
    grid->addWidget(StatusOverview, 0, 1, 3, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
}
