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

void PlaceBeside(QWidget* window, const QWidget* owner, int narrowest) {
    if (window == nullptr || owner == nullptr)
        return;
    const QRect ownerFrame = owner->window()->frameGeometry();
    const QScreen* screen = owner->window()->screen();
    if (screen == nullptr) {
        CentreOver(window, owner);
        return;
    }
    const QRect area = screen->availableGeometry();
    const QSize decoration = window->frameGeometry().size() - window->size();
    if (window->frameGeometry().width() > area.width() || window->frameGeometry().height() > area.height())
        window->resize(window->size().boundedTo(area.size() - decoration));
    const int rightRoom = area.right() - ownerFrame.right();
    const int leftRoom = ownerFrame.left() - area.left();
    const int width = window->frameGeometry().width();
    if (width > rightRoom && width > leftRoom && narrowest >= 0 && qMax(rightRoom, leftRoom) >= narrowest)
        window->resize(qMax(rightRoom, leftRoom) - decoration.width(), window->height());
    const QSize frame = window->frameGeometry().size();
    const int top =
        qBound(area.top(), ownerFrame.top(), qMax(area.top(), area.bottom() - frame.height() + 1));
    if (frame.width() <= rightRoom)
        window->move(ownerFrame.right() + 1, top);
    else if (frame.width() <= leftRoom)
        window->move(ownerFrame.left() - frame.width(), top);
    else
        CentreOver(window, owner);
}
