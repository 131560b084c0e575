#include "pages/LcdReadout.h"

#include <QPainter>

TLcdReadout::TLcdReadout(int digits, QWidget* parent) : QLCDNumber(digits, parent) {
    setFrameShape(QFrame::NoFrame);
    setSegmentStyle(QLCDNumber::Filled);
    setContentsMargins(1, 1, 1, 1);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    SetText(QStringLiteral("0"));
}

void TLcdReadout::SetText(const QString& text) {
    text_ = text;
    display(text);
}

void TLcdReadout::paintEvent(QPaintEvent* event) {
    {
        QPainter p(this);
        p.fillRect(rect(), BackColor);
        const QRect inner = rect().adjusted(2, 2, -2, -2);
        const int cells = std::max(1, digitCount());
        const double cell = inner.width() / static_cast<double>(cells);
        for (int i = 0; i < cells; ++i) {
            const QRectF box(inner.left() + i * cell + 1, inner.top() + 1, cell - 2, inner.height() - 2);
            p.fillRect(box, DigitBackColor);
        }
        p.setPen(BevelColor);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    QLCDNumber::paintEvent(event);
}
