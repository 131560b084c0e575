#include "shell/TitleBar.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QWindow>

#include "pages/PageImages.h"
#include "widgets/Dialogs.h"

namespace {

constexpr int kButtonWidth = 15;

// Picture buttons: the tip is also the name a screen reader reads.
QToolButton* makeButton(const QString& name, const QString& symbol, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setIcon(QIcon(PageImage(symbol)));
    button->setIconSize({13, 13});
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

TTitleBar::TTitleBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dxContainer7"));
    setFixedHeight(15);
    tbMinimize = makeButton(QStringLiteral("tbMinimize"), QStringLiteral("BMP_TITLE_MINIMIZE"),
                            QStringLiteral("Minimize"), this);
    tbMaximize = makeButton(QStringLiteral("tbMaximize"), QStringLiteral("BMP_TITLE_MAXIMIZE"),
                            QStringLiteral("Maximize"), this);
    tbClose = makeButton(QStringLiteral("tbClose"), QStringLiteral("BMP_TITLE_CLOSE"),
                         QStringLiteral("Close"), this);
    ShowRestoreSymbol(false);
}

void TTitleBar::ShowRestoreSymbol(bool restore) {
    tbMaximize->setIcon(QIcon(
        PageImage(restore ? QStringLiteral("BMP_TITLE_RESTORE") : QStringLiteral("BMP_TITLE_MAXIMIZE"))));
    tbMaximize->setToolTip(restore ? QStringLiteral("Restore") : QStringLiteral("Maximize"));
    tbMaximize->setAccessibleName(tbMaximize->toolTip());
    tbMaximize->setProperty("restoreSymbol", restore);
}

void TTitleBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int h = height();
    tbClose->setGeometry(width() - kButtonWidth, 0, kButtonWidth, h);
    tbMaximize->setGeometry(width() - 2 * kButtonWidth, 0, kButtonWidth, h);
    tbMinimize->setGeometry(width() - 3 * kButtonWidth, 0, kButtonWidth, h);
}

void TTitleBar::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Always the whole bar: the title is centred in it, not in the damaged part.
    Q_UNUSED(event);
    dxContainer7Paint(painter, rect());
}

void TTitleBar::dxContainer7Paint(QPainter& painter, const QRect& rect) {
    // A line on every second row; rows below the bar are simply clipped.
    painter.setPen(QColor(128, 128, 128));
    for (int i = rect.top(); i <= rect.bottom(); ++i) {
        const int y = 2 * i + rect.top();
        painter.drawLine(rect.left() + 1, y, rect.right() - 1, y);
    }
    const QString title = QLatin1Char(' ') + ProgramTitle() + QLatin1Char(' ');
    const QFontMetrics metrics = painter.fontMetrics();
    const QString shown = metrics.elidedText(title, Qt::ElideRight, rect.width());
    QRect textRect = metrics.boundingRect(shown);
    textRect.setWidth(metrics.horizontalAdvance(shown));
    textRect.moveCenter(rect.center());
    painter.fillRect(textRect, palette().color(QPalette::Button));
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, shown);
}

void TTitleBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        RunAction([&] { dxContainer7MouseDown(event->globalPosition().toPoint()); });
}

void TTitleBar::dxContainer7MouseDown(const QPoint& globalPos) {
    QWindow* handle = window()->windowHandle();
    // The windowing system moves the window as it would by a caption; where it
    // cannot (some platforms), the bar follows the mouse itself.
    if (handle != nullptr && handle->startSystemMove())
        return;
    dragging_ = true;
    dragOffset_ = globalPos - window()->frameGeometry().topLeft();
}

void TTitleBar::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_)
        window()->move(event->globalPosition().toPoint() - dragOffset_);
}

void TTitleBar::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = false;
}
