#include "widgets/WindowPlacement.h"

#include <QRect>
#include <QScreen>
#include <QWidget>

void CentreOver(QWidget* window, const QWidget* owner) {
    if (window == nullptr || owner == nullptr)
        return;
    const QRect ownerFrame = owner->window()->frameGeometry();
    const QSize frameSize = window->frameGeometry().size();
    QPoint topLeft = ownerFrame.center() - QPoint(frameSize.width() / 2, frameSize.height() / 2);
    // A main window half off the screen must not take its dialog's title bar
    // off with it.
    if (const QScreen* screen = owner->window()->screen()) {
        const QRect area = screen->availableGeometry();
        topLeft.setX(
            qBound(area.left(), topLeft.x(), qMax(area.left(), area.right() - frameSize.width() + 1)));
        topLeft.setY(
            qBound(area.top(), topLeft.y(), qMax(area.top(), area.bottom() - frameSize.height() + 1)));
    }
    window->move(topLeft);
}
