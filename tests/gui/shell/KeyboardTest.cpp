// The window by keyboard alone: Alt+digit opens the pages, F5 works the shown
// page's "Read", Ctrl+P "Print", Enter a focused page button; the tooltips
// name the keys, and Tab goes navigation bar, page, tool bar.
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <map>

#include "ShellFixture.h"
#include "pages/DtcPage.h"
#include "pages/O2SensorsPage.h"
#include "pages/SensorDataPage.h"
#include "shell/NavigationBar.h"

namespace {

// Which part of the window a widget stands in.
QString Zone(TfMain& w, const QWidget* widget) {
    if (widget == nullptr)
        return QStringLiteral("none");
    if (w.OutlookBar->isAncestorOf(widget))
        return QStringLiteral("navigation");
    if (w.Notebook->isAncestorOf(widget))
        return QStringLiteral("page");
    if (w.FlatPanel2->isAncestorOf(widget))
        return QStringLiteral("tools");
    return QStringLiteral("other");
}

}  // namespace

TEST_F(ShellTest, AltDigitsOpenThePagesAndTheTooltipsSaySo) {
    TfMain& w = Open();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    struct TCase {
        Qt::Key key;
        const char* button;
        const char* page;
    };
    const TCase cases[] = {
        {Qt::Key_2, "btnFehlercodes", "DTC"},
        {Qt::Key_3, "btnSensorData", "Sensordaten"},
        {Qt::Key_4, "btnFreezeFrames", "FreezeFrames"},
        {Qt::Key_5, "btnO2Sensor", "O2Sensors"},
        {Qt::Key_6, "btnTerminal", "Terminal"},
        {Qt::Key_7, "btnGeneral", "General Options"},
        {Qt::Key_8, "btnCustomer", "Customer"},
        {Qt::Key_9, "btnVehicle", "Vehicle"},
        {Qt::Key_0, "btnDTCs", "DTC's"},
        {Qt::Key_1, "btnStart", "Start"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.button);
        QTest::keyClick(&w, c.key, Qt::AltModifier);
        EXPECT_EQ(w.ActivePageName(), QLatin1String(c.page));
        const auto* button = w.findChild<QToolButton*>(QLatin1String(c.button));
        ASSERT_NE(button, nullptr);
        // The page's group is open, so its button shows where the page is.
        EXPECT_TRUE(button->isVisible());
        EXPECT_TRUE(button->toolTip().endsWith(QStringLiteral(" (Alt+%1)").arg(QChar(c.key))))
            << button->toolTip().toStdString();
    }
    EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join('\n').toStdString();
}

TEST_F(ShellTest, F5ReadsTheShownPageCtrlPPrintsAndEnterPressesAFocusedButton) {
    TfMain& w = Open();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Every "Read" counts its clicks: F5 presses only the shown page's.
    std::map<QPushButton*, int> clicks;
    const std::pair<const char*, QPushButton*> reads[] = {
        {"btnFehlercodes", w.DtcPage->TroubleCodesRead},
        {"btnSensorData", w.SensorDataPage->btnSensorsRead},
        {"btnO2Sensor", w.O2SensorsPage->btnO2Read},
    };
    for (const auto& [nav, read] : reads) {
        QPushButton* button = read;
        QObject::connect(button, &QPushButton::clicked, [&clicks, button] { ++clicks[button]; });
    }
    const auto total = [&clicks] {
        int all = 0;
        for (const auto& [button, n] : clicks) all += n;
        return all;
    };
    for (const auto& [nav, read] : reads) {
        SCOPED_TRACE(nav);
        w.findChild<QToolButton*>(QLatin1String(nav))->click();
        EXPECT_TRUE(read->toolTip().endsWith(QStringLiteral(" (F5)"))) << read->toolTip().toStdString();
        const int before = total();
        const int own = clicks[read];
        // Before any initialisation the guard answers the click.
        QTest::keyClick(&w, Qt::Key_F5);
        EXPECT_EQ(clicks[read], own + 1);
        EXPECT_EQ(total(), before + 1);
        read->setFocus();
        QTest::keyClick(read, Qt::Key_Return);
        EXPECT_EQ(clicks[read], own + 2);
    }
    // F5 on a page without "Read" does nothing.
    w.findChild<QToolButton*>(QStringLiteral("btnStart"))->click();
    const qsizetype dialogs = DialogTexts().size();
    QTest::keyClick(&w, Qt::Key_F5);
    EXPECT_EQ(DialogTexts().size(), dialogs);

    QSignalSpy printed(w.btnPrint, &QToolButton::clicked);
    QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(printed.size(), 1);
    EXPECT_EQ(w.btnPrint->toolTip(), QStringLiteral("Print (Ctrl+P)"));
}

// From the navigation bar Tab goes through the page's controls, then to the
// tool bar; the zones never interleave.
TEST_F(ShellTest, TabGoesNavigationBarPageToolBar) {
    TfMain& w = Open();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.findChild<QToolButton*>(QStringLiteral("btnFehlercodes"))->click();
    w.OutlookBar->Header(0)->setFocus();
    ASSERT_EQ(Zone(w, QApplication::focusWidget()), QStringLiteral("navigation"));
    QStringList zones;
    for (int i = 0; i < 60; ++i) {
        const QString zone = Zone(w, QApplication::focusWidget());
        if (zones.isEmpty() || zones.last() != zone)
            zones << zone;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    ASSERT_GE(zones.size(), 3) << zones.join(' ').toStdString();
    EXPECT_EQ(zones.mid(0, 3), (QStringList{"navigation", "page", "tools"})) << zones.join(' ').toStdString();
    // Round the window and back, in the same order.
    const qsizetype again = zones.indexOf(QStringLiteral("navigation"), 1);
    if (again > 0) {
        EXPECT_EQ(zones.mid(again, 3), zones.mid(0, 3).mid(0, zones.size() - again))
            << zones.join(' ').toStdString();
    }
}
