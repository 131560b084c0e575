// What a screen reader finds in the window: every control a user can act on
// that is shown has a name, and a picture button without a caption also has a
// tool tip. The tree walked is the one Qt hands to assistive technology, page
// by page as the navigation shows them, and the same for the information
// window and the report's preview.
#include <QAbstractButton>
#include <QAccessible>
#include <QMetaEnum>
#include <QPrintPreviewDialog>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "ShellFixture.h"
#include "shell/NavigationBar.h"
#include "shell/TitleBar.h"
#include "tools/Info.h"
#include "tools/Report.h"

namespace {

bool Actionable(QAccessible::Role role) {
    switch (role) {
        case QAccessible::PushButton:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::ComboBox:
        case QAccessible::EditableText:
        case QAccessible::SpinBox:
        case QAccessible::PageTab:
        case QAccessible::List:
        case QAccessible::Table:
        case QAccessible::Tree:
        case QAccessible::Slider:
        case QAccessible::Dial:
        case QAccessible::ButtonMenu:
        case QAccessible::ButtonDropDown:
        case QAccessible::ButtonDropGrid:
        case QAccessible::MenuItem:
        case QAccessible::HotkeyField:
            return true;
        default:
            return false;
    }
}

QString RoleName(QAccessible::Role role) {
    const char* key = QMetaEnum::fromType<QAccessible::Role>().valueToKey(role);
    return key != nullptr ? QString::fromLatin1(key) : QString::number(role);
}

// "fMain/Notebook/DTC/listboxDTC": the object names from the window down; a
// part without a name is its class.
QString ObjectChain(const QObject* object) {
    QStringList parts;
    for (; object != nullptr; object = object->parent())
        parts.prepend(object->objectName().isEmpty() ? QString::fromLatin1(object->metaObject()->className())
                                                     : object->objectName());
    return parts.join(QLatin1Char('/'));
}

bool Hidden(QAccessibleInterface* iface) {
    if (iface->state().invisible)
        return true;
    const auto* widget = qobject_cast<const QWidget*>(iface->object());
    return widget != nullptr && !widget->isVisible();
}

// Adds a line for every shown, actionable interface under iface that has no
// name, or is a picture button without a tip. Parts without an object of their
// own (tabs, items) are named by their owner's chain and their index.
void CollectUnnamed(QAccessibleInterface* iface, const QString& ownerChain, QStringList& faults) {
    if (iface == nullptr || !iface->isValid() || Hidden(iface))
        return;
    const QString chain = iface->object() != nullptr ? ObjectChain(iface->object()) : ownerChain;
    const QAccessible::Role role = iface->role();
    if (Actionable(role)) {
        const QString where = chain + QStringLiteral(" (") + RoleName(role) + QLatin1Char(')');
        if (iface->text(QAccessible::Name).trimmed().isEmpty())
            faults << where + QStringLiteral(": no accessible name");
        const auto* button = qobject_cast<const QAbstractButton*>(iface->object());
        const bool pictureOnly =
            button != nullptr && !button->icon().isNull() &&
            (button->text().isEmpty() ||
             (qobject_cast<const QToolButton*>(button) &&
              static_cast<const QToolButton*>(button)->toolButtonStyle() == Qt::ToolButtonIconOnly));
        if (pictureOnly && button->toolTip().trimmed().isEmpty())
            faults << where + QStringLiteral(": picture button without a tool tip");
    }
    const int children = iface->childCount();
    for (int i = 0; i < children; ++i)
        CollectUnnamed(iface->child(i), chain + QStringLiteral("[") + QString::number(i) + QLatin1Char(']'),
                       faults);
}

QStringList Unnamed(QWidget* window) {
    QStringList faults;
    CollectUnnamed(QAccessible::queryAccessibleInterface(window), ObjectChain(window), faults);
    return faults;
}

// Walks the window as it shows now and once for every tab of a tab widget on
// the shown page, clicking the tabs as a user would.
void CollectOverTabs(TfMain& w, QStringList& faults) {
    faults << Unnamed(&w);
    QWidget* page = w.Notebook->currentWidget();
    for (QTabWidget* tabs : page->findChildren<QTabWidget*>()) {
        if (!tabs->isVisible())
            continue;
        const int was = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (i == tabs->currentIndex())
                continue;
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
            faults << Unnamed(&w);
        }
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(was).center());
    }
}

QString Listed(QStringList faults) {
    faults.removeDuplicates();
    faults.sort();
    return faults.join(QLatin1Char('\n'));
}

TEST_F(ShellTest, EveryControlOfEveryPageHasANameForScreenReaders) {
    TfMain& w = Open();
    QStringList faults;
    QSet<QString> pagesSeen;
    for (int group = 0; group < 2; ++group) {
        for (QToolButton* b : w.OutlookBar->Buttons(group)) {
            w.OutlookBar->Header(group)->click();
            ASSERT_TRUE(b->isVisible()) << b->objectName().toStdString();
            QTest::mouseClick(b, Qt::LeftButton);
            pagesSeen << w.ActivePageName();
            CollectOverTabs(w, faults);
        }
    }
    EXPECT_EQ(pagesSeen.size(), w.Notebook->count());
    EXPECT_TRUE(faults.isEmpty()) << Listed(faults).toStdString();
    EXPECT_TRUE(DialogTexts().isEmpty());
}

TEST_F(ShellTest, TheTitleBarsMaximiseButtonIsNamedAfterWhatItDoesNow) {
    TfMain& w = Open();
    QToolButton* maximize = w.dxContainer7->tbMaximize;
    for (const char* name : {"Restore", "Maximize"}) {
        maximize->click();
        EXPECT_EQ(QAccessible::queryAccessibleInterface(maximize)->text(QAccessible::Name),
                  QLatin1String(name));
        EXPECT_EQ(maximize->toolTip(), QLatin1String(name));
    }
}

TEST_F(ShellTest, TheInformationWindowAndTheReportPreviewHaveNamesForScreenReaders) {
    TfMain& w = Open();
    TfInfo info(&w);
    // Shown without its modal loop, so the test can look at it.
    info.show();
    QStringList faults = Unnamed(&info);
    info.close();
    w.move(60, 10);
    TfReport report(&w);
    w.btnPrint->click();
    QPrintPreviewDialog* preview = report.PreviewWindow();
    ASSERT_NE(preview, nullptr);
    faults << Unnamed(preview);
    preview->close();
    EXPECT_TRUE(faults.isEmpty()) << Listed(faults).toStdString();
}

}  // namespace
