// The window keeps its size through everything the navigation does, and the
// Start page and the status bar have room for what they show.
#include <QApplication>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include "ShellFixture.h"
#include "pages/StatusOverview.h"
#include "shell/LogListBox.h"
#include "shell/NavigationBar.h"
#include "shell/StartPage.h"
#include "shell/TitleBar.h"

namespace {

const QSize kWindowSize(646, 571);

// Lets the posted layout requests run, as the event loop would between clicks.
void settle() {
    QApplication::processEvents();
    QApplication::sendPostedEvents();
}

}  // namespace

TEST_F(ShellTest, WindowKeepsItsSizeThroughGroupChangesPagesAndRestore) {
    TfMain& w = Open();
    settle();
    ASSERT_EQ(w.size(), kWindowSize);
    // Every step after which the window had another size.
    QStringList grown;
    auto check = [&](const QString& step) {
        settle();
        if (w.size() != kWindowSize)
            grown << QStringLiteral("%1: %2 x %3").arg(step).arg(w.width()).arg(w.height());
    };
    // Every header, twice over, and every button of each group.
    for (int round = 0; round < 2; ++round) {
        for (int group : {0, 1, 0, 1}) {
            QTest::mouseClick(w.OutlookBar->Header(group), Qt::LeftButton);
            check(w.OutlookBar->Header(group)->text());
            for (QToolButton* b : w.OutlookBar->Buttons(group)) {
                QTest::mouseClick(b, Qt::LeftButton);
                check(b->objectName());
            }
        }
    }
    w.dxContainer7->tbMaximize->click();
    settle();
    w.dxContainer7->tbMaximize->click();
    check(QStringLiteral("restore"));
    QTest::mouseClick(w.OutlookBar->Header(0), Qt::LeftButton);
    check(QStringLiteral("Options after restore"));
    EXPECT_TRUE(grown.isEmpty()) << grown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(DialogTexts().isEmpty());
}

TEST_F(ShellTest, StartPageLogListHasItsSizeAndFitsTheLongestStepLine) {
    TfMain& w = Open();
    settle();
    const TLogListBox* list = w.StartPage->LogListBox;
    EXPECT_EQ(list->size(), QSize(273, 371));
    // The text of an item starts 21 pixels in, after the tick.
    const int needed = 21 + list->fontMetrics().horizontalAdvance(
                                QStringLiteral("Mode 06 Init, On-Board Monitoring Test Results"));
    EXPECT_LE(needed, list->viewport()->width());
    // Fourteen lines of 19 pixels without a scroll bar.
    EXPECT_GE(list->viewport()->height(), 14 * TLogListDelegate::kItemHeight);
    // The right half stands beside the list, inside the page.
    const QWidget* overview = w.StartPage->StatusOverview;
    const QRect right(overview->mapTo(w.StartPage, QPoint(0, 0)), overview->size());
    EXPECT_GT(right.left(), list->mapTo(w.StartPage, QPoint(0, 0)).x() + list->width());
    EXPECT_LE(right.right(), w.StartPage->width());
    EXPECT_LE(right.bottom(), w.StartPage->height());
}

TEST_F(ShellTest, PortLabelHasRoomForAPortNameSetWhileARunBlocksTheLoop) {
    TfMain& w = Open();
    settle();
    // During an initialisation the event loop does not run: the label must
    // already be wide enough when its text changes.
    for (const QString& port :
         {QStringLiteral("/dev/pts/12"), QStringLiteral("/dev/ttyUSB0"), QStringLiteral("COM10")}) {
        w.COM_Label->setText(port);
        EXPECT_GE(w.COM_Label->contentsRect().width(), w.COM_Label->fontMetrics().horizontalAdvance(port))
            << port.toStdString();
    }
}
