/*
 * Polls from a timer, which keeps firing inside the nested event loop of a modal exec(). The first
 * visible modal window is recorded, inspected and told to close; the next tick forces it shut if
 * it is still the active one, then stops the timer. One object therefore handles one window.
 */
#include "ModalCloser.h"

#include <QApplication>
#include <QDialog>

TModalCloser::TModalCloser(std::function<void(QWidget*)> inspect, std::function<void(QWidget*)> close)
    : inspect_(std::move(inspect)), close_(std::move(close)) {
    // Looked for on every turn of the event loop: no fixed wait.
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start();
}

TModalCloser::~TModalCloser() {
    timer_.stop();
}

void TModalCloser::ForceClose(QWidget* window) {
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
    else
        window->close();
}

void TModalCloser::Tick() {
    QWidget* modal = QApplication::activeModalWidget();
    if (window_ != nullptr) {
        // The window was told to close one turn ago.
        if (modal == window_) {
            stillOpen_ = true;
            ForceClose(window_);
        }
        timer_.stop();
        return;
    }
    if (modal == nullptr || !modal->isVisible())
        return;
    seen_ = true;
    window_ = modal;
    // Copied before the callbacks run, as the window may be gone when the test asks.
    title_ = modal->windowTitle();
    className_ = QString::fromLatin1(modal->metaObject()->className());
    if (inspect_)
        inspect_(modal);
    if (close_)
        close_(modal);
    else
        ForceClose(modal);
}
