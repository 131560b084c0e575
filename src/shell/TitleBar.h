// The window's own title bar (the window has no system caption): grey lines on
// every second pixel row, the title in the middle, dragging moves the window,
// and the minimise, maximise/restore and close buttons at its right end.
#pragma once

#include <QPoint>
#include <QWidget>

class QToolButton;

class TTitleBar : public QWidget {
    Q_OBJECT
  public:
    explicit TTitleBar(QWidget* parent = nullptr);

    QToolButton* tbMinimize = nullptr;
    QToolButton* tbMaximize = nullptr;
    QToolButton* tbClose = nullptr;

    // The maximise button shows the restore symbol while the window is maximised.
    void ShowRestoreSymbol(bool restore);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void dxContainer7Paint(QPainter& painter, const QRect& rect);
    // Starts moving the window by the bar, as a caption bar would.
    void dxContainer7MouseDown(const QPoint& globalPos);

    // Where the drag started, relative to the window, when the windowing
    // system cannot move the window itself.
    QPoint dragOffset_;
    bool dragging_ = false;
};
