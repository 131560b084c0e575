// Every page laid out at the window's own size and at the smallest the window
// allows: no control of a page overlaps a sibling, none reaches out of the
// window, none is squeezed below its minimum.
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "ShellFixture.h"
#include "pages/O2SensorsPage.h"
#include "pages/SensorDataPage.h"
#include "shell/NavigationBar.h"

namespace {

void settle() {
    QApplication::processEvents();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}

// A widget whose children are its own business (a table's viewport and
// scroll bars, a list's button): its inside is not a page's layout.
bool LaysOutItsOwn(const QWidget* w) {
    return qobject_cast<const QAbstractScrollArea*>(w) != nullptr ||
           qobject_cast<const QComboBox*>(w) != nullptr || qobject_cast<const QTabBar*>(w) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(w) != nullptr ||
           qobject_cast<const QAbstractButton*>(w) != nullptr;
}

QString Name(const QWidget* w) {
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// What is wrong with the visible controls under parent, each problem a line.
void Check(const QWidget* window, const QWidget* parent, QStringList& problems) {
    QList<const QWidget*> shown;
    for (const QObject* o : parent->children()) {
        const auto* child = qobject_cast<const QWidget*>(o);
        if (child != nullptr && !child->isWindow() && child->isVisibleTo(window))
            shown << child;
    }
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QWidget* a = shown[i];
        const QRect inWindow(a->mapTo(window, QPoint(0, 0)), a->size());
        if (!window->rect().contains(inWindow))
            problems << QStringLiteral("%1 in %2 leaves the window: %3,%4 %5x%6")
                            .arg(Name(a), Name(parent))
                            .arg(inWindow.x())
                            .arg(inWindow.y())
                            .arg(inWindow.width())
                            .arg(inWindow.height());
        if (a->width() < a->minimumWidth() || a->height() < a->minimumHeight() || a->width() <= 0 ||
            a->height() <= 0)
            problems << QStringLiteral("%1 in %2 is squeezed to %3x%4")
                            .arg(Name(a), Name(parent))
                            .arg(a->width())
                            .arg(a->height());
        for (qsizetype j = i + 1; j < shown.size(); ++j)
            if (a->geometry().intersects(shown[j]->geometry()))
                problems << QStringLiteral("%1 overlaps %2 in %3").arg(Name(a), Name(shown[j]), Name(parent));
        if (!LaysOutItsOwn(a))
            Check(window, a, problems);
    }
}

}  // namespace

TEST_F(ShellTest, EveryPageLaysOutCleanlyAtTheWindowsSizeAndItsSmallest) {
    TfMain& w = Open();
    settle();
    ASSERT_EQ(w.size(), QSize(646, 571));
    QStringList problems;
    const auto everyPage = [&](const QString& size) {
        for (int group : {1, 0}) {
            w.OutlookBar->OpenGroup(group);
            for (QToolButton* button : w.OutlookBar->Buttons(group)) {
                button->click();
                settle();
                QStringList found;
                Check(&w, w.Notebook->currentWidget(), found);
                for (const QString& p : found)
                    problems << size + QStringLiteral(", ") + w.ActivePageName() + ": " + p;
            }
        }
        // The frame itself: navigation bar, tool bar, status bar, the page area.
        QStringList found;
        Check(&w, &w, found);
        for (const QString& p : found) problems << size + QStringLiteral(", frame: ") + p;
    };
    // The controls that show only at times: the O2 page's busy sign and Stop
    // during a read, the sensor page's recording line with a long path.
    w.O2SensorsPage->barO2Busy->show();
    w.SensorDataPage->labRecording->setText(
        QStringLiteral("Recording to /home/someone/a/rather/long/path/drive.csv"));
    everyPage(QStringLiteral("646 x 571"));
    // As small as the window lets itself be made.
    w.resize(1, 1);
    settle();
    const QSize smallest = w.size();
    EXPECT_GE(smallest.width(), 1);
    EXPECT_LE(smallest.width(), 646);
    EXPECT_LE(smallest.height(), 571);
    everyPage(QStringLiteral("%1 x %2").arg(smallest.width()).arg(smallest.height()));
    // And larger, as the size grip or the maximise button make it.
    w.resize(1100, 820);
    settle();
    everyPage(QStringLiteral("1100 x 820"));
    EXPECT_TRUE(problems.isEmpty()) << problems.size() << " problems:\n" << problems.join('\n').toStdString();
}
