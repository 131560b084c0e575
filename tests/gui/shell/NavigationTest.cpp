// Page switching by the navigation bar, the caption strip, the notices of the
// features this version lacks, and the title bar's buttons.
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include "ShellFixture.h"
#include "pages/PageTexts.h"
#include "shell/NavigationBar.h"
#include "shell/TitleBar.h"
#include "widgets/TVandrelLed.h"

namespace {

// Finds a button by its object name and returns null if there is none, so a renamed button shows
// up as a null pointer in the tests.
QToolButton* button(TfMain& w, const char* name) {
    return w.findChild<QToolButton*>(QLatin1String(name));
}

}  // namespace

TEST_F(ShellTest, EveryNavigationButtonShowsItsPageAndCaption) {
    struct TCase {
        const char* button;
        const char* page;
        const char* caption;
    };
    // Start comes last on purpose of the check: a new window already shows that page, so as the
    // first entry it would pass without any switch. Page names and captions are separate texts and
    // can differ, as in "Sensordaten" and "  Sensor Data"; the two leading spaces belong to the
    // caption.
    const TCase cases[] = {
        {"btnFehlercodes", "DTC", "  DTCs"},
        {"btnSensorData", "Sensordaten", "  Sensor Data"},
        {"btnFreezeFrames", "FreezeFrames", "  Freeze Frames"},
        {"btnO2Sensor", "O2Sensors", "  O2 Sensors"},
        {"btnTerminal", "Terminal", "  Terminal"},
        {"btnGeneral", "General Options", "  General"},
        {"btnCustomer", "Customer", "  Customer"},
        {"btnVehicle", "Vehicle", "  Vehicle"},
        {"btnDTCs", "DTC's", "  DTC's"},
        {"btnStart", "Start", "  Start"},
    };
    TfMain& w = Open();
    for (const TCase& c : cases) {
        QToolButton* b = button(w, c.button);
        ASSERT_NE(b, nullptr) << c.button;
        // A button of the closed group is reached by opening its header first.
        w.OutlookBar->Header(w.OutlookBar->GroupOf(b))->click();
        // Stops here if the group did not open, because a click on a hidden button would not test
        // what a user can do.
        ASSERT_TRUE(b->isVisible()) << c.button;
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(w.ActivePageName(), QLatin1String(c.page)) << c.button;
        EXPECT_EQ(w.InfoPanel->text(), QLatin1String(c.caption)) << c.button;
    }
    EXPECT_TRUE(DialogTexts().isEmpty());
}

TEST_F(ShellTest, NavigationBarHasTwoGroupsInTheirOrder) {
    TfMain& w = Open();
    EXPECT_EQ(w.OutlookBar->Header(0)->text(), QStringLiteral("Options"));
    EXPECT_EQ(w.OutlookBar->Header(1)->text(), QStringLiteral("OBD-II"));
    // Collects the texts in the order the bar keeps its buttons, so the comparisons below check
    // the order as well as the set.
    auto captions = [&w](int group) {
        QStringList texts;
        for (QToolButton* b : w.OutlookBar->Buttons(group)) texts << b->text();
        return texts;
    };
    EXPECT_EQ(captions(0), (QStringList{"General", "Customer", "Vehicle", "DTC's"}));
    EXPECT_EQ(captions(1),
              (QStringList{"Start", "DTCs", "Sensor Data", "Freeze Frames", "O2 Sensors", "Terminal"}));
    // Only the open group shows its buttons.
    EXPECT_TRUE(button(w, "btnStart")->isVisible());
    EXPECT_FALSE(button(w, "btnGeneral")->isVisible());
    // Opening one group closes the other, so both buttons swap their visibility with a single
    // click.
    w.OutlookBar->Header(0)->click();
    EXPECT_FALSE(button(w, "btnStart")->isVisible());
    EXPECT_TRUE(button(w, "btnGeneral")->isVisible());
}

TEST_F(ShellTest, O2AndVehiclePagesShowWhatThisVersionHas) {
    TfMain& w = Open();
    // The O2 Sensors page has its sensors and tests instead of the notice.
    const QWidget* o2 = w.Page(QStringLiteral("O2Sensors"));
    ASSERT_NE(o2, nullptr);
    for (const QLabel* label : o2->findChildren<QLabel*>()) EXPECT_NE(label->text(), strNotPossible);
    EXPECT_NE(o2->findChild<QWidget*>(QStringLiteral("gridMonitorTests")), nullptr);
    const QWidget* vehicle = w.Page(QStringLiteral("Vehicle"));
    ASSERT_NE(vehicle, nullptr);
    // The vehicle page exists and can be shown, but has no child widgets, not even a label with
    // the notice.
    EXPECT_TRUE(vehicle->findChildren<QWidget*>().isEmpty());
}

TEST_F(ShellTest, OpenAndSaveShowTheNoticeAndChangeNothing) {
    TfMain& w = Open();
    // Leaves the start page first. Otherwise a button that wrongly jumped back to Start would go
    // unnoticed in the page check at the end.
    QTest::mouseClick(button(w, "btnFehlercodes"), Qt::LeftButton);
    for (const char* name : {"btnOpen", "btnSave"}) QTest::mouseClick(button(w, name), Qt::LeftButton);
    ASSERT_EQ(dialogs_->Dialogs().size(), 2);
    for (const TRecordedDialog& d : dialogs_->Dialogs()) {
        EXPECT_EQ(d.kind, TMsgKind::Plain);
        EXPECT_EQ(d.text, strNotPossible);
        EXPECT_EQ(d.buttons, QList<TMsgButton>{TMsgButton::Ok});
    }
    EXPECT_EQ(w.ActivePageName(), QStringLiteral("DTC"));
    EXPECT_EQ(w.InfoPanel->text(), QStringLiteral("  DTCs"));
}

TEST_F(ShellTest, UnknownTagShowsTheNoticeAndKeepsThePage) {
    TfMain& w = Open();
    QToolButton* b = button(w, "btnTerminal");
    // The page is chosen by the Tag property at the time of the click, not by the button's name.
    // With 10 there is no page to go to, so the start page has to stay.
    b->setProperty("Tag", 10);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(DialogTexts(), QStringList{strNotPossible});
    EXPECT_EQ(w.ActivePageName(), QStringLiteral("Start"));
}

TEST_F(ShellTest, MaximiseTwiceRestoresSizeAndSymbol) {
    TfMain& w = Open();
    // Taken before the first click, to prove that the second one brings back position as well as
    // size.
    const QRect before = w.geometry();
    QToolButton* maximize = w.dxContainer7->tbMaximize;
    maximize->click();
    EXPECT_TRUE(w.isMaximized());
    EXPECT_TRUE(maximize->property("restoreSymbol").toBool());
    maximize->click();
    EXPECT_FALSE(w.isMaximized());
    EXPECT_FALSE(maximize->property("restoreSymbol").toBool());
    EXPECT_EQ(w.geometry(), before);
}

TEST_F(ShellTest, CloseButtonsCloseTheWindow) {
    for (const char* name : {"tbClose", "btnApplicationClose"}) {
        TfMain& w = Open();
        QTest::mouseClick(button(w, name), Qt::LeftButton);
        // Closing only hides the window here; the fixture still owns it, so w can be asked until
        // the reset below.
        EXPECT_FALSE(w.isVisible()) << name;
        // The line starting with an asterisk must be in the log file as soon as the window is
        // closed, not only when it is destroyed.
        EXPECT_TRUE(LogFileLines().last().startsWith(QLatin1Char('*'))) << name;
        window_.reset();
    }
}

TEST_F(ShellTest, WindowOpensAtItsSizeAndPlace) {
    TfMain& w = Open();
    EXPECT_EQ(w.geometry(), QRect(250, 105, 646, 571));
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("OBD-II Torqlyn"));
}

TEST_F(ShellTest, DraggingTheTitleBarMovesTheWindow) {
    TfMain& w = Open();
    const QPoint start = w.pos();
    QWidget* bar = w.dxContainer7;
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(100, 7));
    // Built by hand so that the event says the left button is held during the move. The pointer
    // goes from (100, 7) to (130, 27), which is the offset of 30 and 20 expected at the end.
    QMouseEvent move(QEvent::MouseMove, QPointF(130, 27), bar->mapToGlobal(QPointF(130, 27)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(bar, &move);
    // The bar has moved by now, so the same local point lies further along on the screen. The
    // release must not shift the window again.
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(130, 27));
    EXPECT_EQ(w.pos(), start + QPoint(30, 20));
}

TEST_F(ShellTest, TitleBarDrawsLinesOnEverySecondRowAndTheTitleInTheMiddle) {
    TfMain& w = Open();
    const QImage bar = w.dxContainer7->grab().toImage();
    const QColor grey(128, 128, 128);
    // Column 5 lies left of the title and crosses only the lines: rows 0, 2, 4 and so on are grey,
    // the odd rows are not.
    for (int y = 0; y < bar.height(); ++y) EXPECT_EQ(bar.pixelColor(5, y) == grey, y % 2 == 0) << "row " << y;
    // The title covers the lines in the middle of the bar, and only there.
    // The lines leave the outer columns free; the three buttons sit at the right.
    EXPECT_NE(bar.pixelColor(0, 6), grey);
    int covered = 0;
    // Row 6 carries a line, so a pixel there that is not grey belongs to the title. The scan
    // leaves out column 0 and the 45 pixels of the three buttons; at a width of 646 the title must
    // stay within columns 224 to 422.
    for (int x = 1; x < bar.width() - 3 * 15; ++x)
        if (bar.pixelColor(x, 6) != grey) {
            ++covered;
            EXPECT_LT(std::abs(x - bar.width() / 2), 100) << "column " << x;
        }
    // Without a title no column would be covered and the loop would pass without a check.
    EXPECT_GT(covered, 40);
}

TEST_F(ShellTest, FrameRegionsHaveTheirSizesAndTheWebAddressStandsAtX460) {
    TfMain& w = Open();
    struct TCase {
        const char* name;
        QWidget* widget;
        QSize size;  // a 0 part is not fixed
    };
    const TCase cases[] = {
        {"title bar", w.dxContainer7, {646, 15}},
        {"tool bar", w.FlatPanel2, {646, 40}},
        {"navigation bar", w.OutlookBar, {108, 0}},
        {"caption strip", w.InfoPanel, {0, 25}},
        {"status bar", w.FlatPanel1, {646, 21}},
        {"chip picture", w.Image2, {16, 16}},
        {"COM LED", w.COM_Led, {17, 9}},
        {"ECU LED", w.ECU_Led, {17, 9}},
    };
    for (const TCase& c : cases) {
        // A 0 marks a side that depends on the layout, such as the height of the navigation bar,
        // and is skipped.
        if (c.size.width() > 0) {
            EXPECT_EQ(c.widget->width(), c.size.width()) << c.name;
        }
        if (c.size.height() > 0) {
            EXPECT_EQ(c.widget->height(), c.size.height()) << c.name;
        }
    }
    EXPECT_EQ(w.labWebAddress->mapTo(w.FlatPanel1, QPoint(0, 0)).x(), 460);
    // The address is measured inside the status bar. Only because the bar starts at the window's
    // left edge is 460 also its x in the window.
    EXPECT_EQ(w.FlatPanel1->mapTo(&w, QPoint(0, 0)).x(), 0);
}
