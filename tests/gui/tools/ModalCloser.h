// Closes the modal window that an action opens, from inside the action's own
// exec(), so that a test pressing a button that shows a form never blocks.
#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

class TModalCloser {
  public:
    // Once a modal window is up, inspect sees it and close closes it the way
    // the test wants (by default: reject or close). Should the window still
    // be open after that, it is closed by force and StillOpenAfterClose() says so.
    explicit TModalCloser(std::function<void(QWidget*)> inspect = {},
                          std::function<void(QWidget*)> close = {});
    ~TModalCloser();
    TModalCloser(const TModalCloser&) = delete;
    TModalCloser& operator=(const TModalCloser&) = delete;

    bool Seen() const { return seen_; }
    bool StillOpenAfterClose() const { return stillOpen_; }
    QString Title() const { return title_; }
    QString ClassName() const { return className_; }

  private:
    void Tick();
    static void ForceClose(QWidget* window);

    std::function<void(QWidget*)> inspect_;
    std::function<void(QWidget*)> close_;
    QTimer timer_;
    QPointer<QWidget> window_;
    bool seen_ = false;
    bool stillOpen_ = false;
    QString title_;
    QString className_;
};
