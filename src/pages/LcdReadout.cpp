#include "pages/LcdReadout.h"

#include <QList>
#include <QPainter>
#include <QPolygonF>

namespace {

// Segments a (top) to g (middle) as bits 0 to 6, in the usual order:
// a top, b upper right, c lower right, d bottom, e lower left, f upper left.
int Segments(QChar c) {
    switch (c.unicode()) {
        case '0':
        case 'O':
            return 0x3F;
        case '1':
            return 0x06;
        case '2':
            return 0x5B;
        case '3':
            return 0x4F;
        case '4':
            return 0x66;
        case '5':
        case 'S':
            return 0x6D;
        case '6':
            return 0x7D;
        case '7':
            return 0x07;
        case '8':
            return 0x7F;
        case '9':
            return 0x6F;
        case '-':
            return 0x40;
        case 'E':
            return 0x79;
        case 'F':
            return 0x71;
        case 'r':
            return 0x50;
        case 'o':
            return 0x5C;
        default:
            return 0;
    }
}

// One segment as a hexagon from p to q, thickness t.
QPolygonF Segment(QPointF p, QPointF q, double t) {
    const double h = t / 2;
    if (p.y() == q.y())
        return {{p.x(), p.y()}, {p.x() + h, p.y() - h}, {q.x() - h, q.y() - h},
                {q.x(), q.y()}, {q.x() - h, q.y() + h}, {p.x() + h, p.y() + h}};
    return {{p.x(), p.y()}, {p.x() + h, p.y() + h}, {q.x() + h, q.y() - h},
            {q.x(), q.y()}, {q.x() - h, q.y() - h}, {p.x() - h, p.y() + h}};
}

}  // namespace

TLcdReadout::TLcdReadout(int digits, QWidget* parent) : QLCDNumber(digits, parent) {
    setFrameShape(QFrame::NoFrame);
    setSegmentStyle(QLCDNumber::Filled);
    SetText(QStringLiteral("0"));
}

void TLcdReadout::SetText(const QString& text) {
    text_ = text;
    display(text);
    update();
}

// Drawn here rather than by QLCDNumber, for segments thick enough to read at
// this size and digit cells that stand out from the background.
void TLcdReadout::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), BackColor);
    p.setPen(BevelColor);
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));

    const int cells = std::max(1, digitCount());
    const QRectF inner = QRectF(rect()).adjusted(3, 3, -3, -3);
    const double cellWidth = inner.width() / cells;
    // A decimal point belongs to the digit before it, as on a real display,
    // and takes no cell of its own.
    QString digits;
    QList<bool> points;
    for (const QChar c : text_) {
        if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && !digits.isEmpty() && !points.last()) {
            points.last() = true;
            continue;
        }
        digits += c;
        points << false;
    }
    // Right-aligned in the cells, as a counter reads; a longer text keeps its end.
    QString shown = digits.right(cells);
    points = points.mid(points.size() - shown.size());
    while (shown.size() < cells) {
        shown.prepend(QLatin1Char(' '));
        points.prepend(false);
    }
    for (int i = 0; i < cells; ++i) {
        const QRectF cell(inner.left() + i * cellWidth + 1, inner.top(), cellWidth - 2, inner.height());
        p.fillRect(cell, DigitBackColor);
        const int bits = Segments(shown[i]);
        const double t = std::max(2.0, std::min(cell.width(), cell.height() / 2) / 4);
        if (points[i]) {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            p.drawRect(QRectF(cell.right() - t * 0.9, cell.bottom() - t * 0.9, t * 0.8, t * 0.8));
        }
        if (bits == 0)
            continue;
        const double l = cell.left() + t, r = cell.right() - t;
        const double top = cell.top() + t / 1.5, bottom = cell.bottom() - t / 1.5, mid = cell.center().y();
        const QPolygonF segs[7] = {
            Segment({l, top}, {r, top}, t),    Segment({r, top}, {r, mid}, t),
            Segment({r, mid}, {r, bottom}, t), Segment({l, bottom}, {r, bottom}, t),
            Segment({l, mid}, {l, bottom}, t), Segment({l, top}, {l, mid}, t),
            Segment({l, mid}, {r, mid}, t),
        };
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        for (int s = 0; s < 7; ++s)
            if (bits & (1 << s))
                p.drawPolygon(segs[s]);
    }
}
