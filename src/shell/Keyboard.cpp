#include "shell/Keyboard.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>

#include "pages/DtcPage.h"
#include "pages/O2SensorsPage.h"
#include "pages/SensorDataPage.h"
#include "shell/Main.h"
#include "shell/NavigationBar.h"

namespace {

// Enter and Return press a focused page button, as Space does: outside a
// dialog Qt's push buttons take neither.
class TEnterPresses : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            auto* button = qobject_cast<QPushButton*>(watched);
            if (button != nullptr && key->modifiers() == Qt::NoModifier &&
                (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
                if (button->isEnabled())
                    button->click();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

void AddShortcutTip(QAbstractButton* button, const QKeySequence& keys) {
    const QString caption =
        button->toolTip().isEmpty() ? button->text().remove(QLatin1Char('&')) : button->toolTip();
    button->setToolTip(caption + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) + ')');
}

bool Inside(const QWidget* widget, const QWidget* area) {
    return area != nullptr && (widget == area || area->isAncestorOf(widget));
}

}  // namespace

void SetUpKeyboard(TfMain& w) {
    // F5: the shown page's "Read", where it has one.
    const QList<QPair<QWidget*, QPushButton*>> reads{
        {w.DtcPage, w.DtcPage->TroubleCodesRead},
        {w.SensorDataPage, w.SensorDataPage->btnSensorsRead},
        {w.O2SensorsPage, w.O2SensorsPage->btnO2Read},
    };
    const QKeySequence f5(Qt::Key_F5);
    for (const auto& [page, button] : reads) AddShortcutTip(button, f5);
    auto* read = new QShortcut(f5, &w);
    read->setObjectName(QStringLiteral("scRead"));
    QObject::connect(read, &QShortcut::activated, &w, [&w, reads] {
        for (const auto& [page, button] : reads)
            if (w.Notebook->currentWidget() == page && button->isEnabled())
                button->click();
    });

    const QKeySequence print(Qt::CTRL | Qt::Key_P);
    AddShortcutTip(w.btnPrint, print);
    auto* printKey = new QShortcut(print, &w);
    printKey->setObjectName(QStringLiteral("scPrint"));
    QObject::connect(printKey, &QShortcut::activated, w.btnPrint, &QToolButton::click);

    // Alt+1 to Alt+0: the OBD-II pages, then the options, as the bar lists them.
    TNavigationBar* bar = w.OutlookBar;
    int digit = 1;
    for (int group : {1, 0}) {
        for (QToolButton* button : bar->Buttons(group)) {
            if (digit > 10)
                break;
            const QKeySequence keys(Qt::ALT | (Qt::Key_0 + digit % 10));
            AddShortcutTip(button, keys);
            auto* key = new QShortcut(keys, &w);
            key->setObjectName(QStringLiteral("scPage%1").arg(digit % 10));
            QObject::connect(key, &QShortcut::activated, button, [bar, group, button] {
                if (bar->OpenGroupIndex() != group)
                    bar->OpenGroup(group);
                button->click();
            });
            ++digit;
        }
    }

    auto* enter = new TEnterPresses(&w);
    for (QPushButton* button : w.Notebook->findChildren<QPushButton*>()) button->installEventFilter(enter);
    OrderTabChain(w);
}

void OrderTabChain(TfMain& w) {
    QList<QWidget*> nav;
    QList<QWidget*> pages;
    QList<QWidget*> tools;
    QList<QWidget*> rest;
    QWidget* widget = w.nextInFocusChain();
    while (widget != &w && widget != nullptr) {
        if ((widget->focusPolicy() & Qt::TabFocus) != 0 && widget->focusProxy() == nullptr) {
            if (Inside(widget, w.OutlookBar))
                nav << widget;
            else if (Inside(widget, w.Notebook))
                pages << widget;
            else if (Inside(widget, w.FlatPanel2))
                tools << widget;
            else
                rest << widget;
        }
        widget = widget->nextInFocusChain();
    }
    const QList<QWidget*> order = nav + pages + tools + rest;
    for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}
