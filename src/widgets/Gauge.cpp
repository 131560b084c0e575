#include "widgets/Gauge.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

double Radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// Numbers without a needless ".0": 220, 0.5.
QString NumberText(double value) {
    return QString::number(value, 'g', 6);
}

}  // namespace

TGauge::TGauge(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TGauge::SetPosition(double value) {
    if (value == position_)
        return;
    position_ = value;
    update();
}

// A dial of more than half a circle sits in the middle of the widget; a
// smaller arc opens upwards with its centre low, so it uses the width.
QFont TGauge::TextFont() const {
    QFont f = font();
    f.setPixelSize(TextPixels);
    f.setBold(BoldText);
    return f;
}

QRectF TGauge::CaptionRect() const {
    const double h = QFontMetricsF(TextFont()).height();
    if (CaptionBottom >= 0)
        return {0, CaptionBottom - h, static_cast<double>(width()), h};
    // Below the centre on a round dial, above it on a flat one.
    const QPointF c = Center();
    const double r = Radius();
    const double y = ArcDegrees > 180 ? c.y() + r / 2.5 : c.y() - r * 0.28;
    return {0, y - h / 2.0, static_cast<double>(width()), h};
}

QPointF TGauge::Center() const {
    if (ArcDegrees > 180)
        return {width() / 2.0, height() / 2.0};
    return {width() / 2.0, height() - Margin - CenterRadius - 1.0};
}

double TGauge::Radius() const {
    if (ArcDegrees > 180)
        return std::min(width(), height()) / 2.0 - Margin;
    const double half = Radians(ArcDegrees / 2.0);
    const double byWidth = (width() / 2.0 - Margin) / std::sin(half);
    const double byHeight = Center().y() - Margin;
    return std::min(byWidth, byHeight);
}

double TGauge::AngleOf(double value) const {
    const double start = 90.0 + ArcDegrees / 2.0;
    const double span = Scale - Minimum;
    const double fraction = span > 0 ? std::clamp((value - Minimum) / span, 0.0, 1.0) : 0.0;
    return start - fraction * ArcDegrees;
}

QPointF TGauge::PointAt(double value, double r) const {
    const double a = Radians(AngleOf(value));
    const QPointF c = Center();
    return {c.x() + r * std::cos(a), c.y() - r * std::sin(a)};
}

double TGauge::BandOuterRadius() const {
    return Radius();
}

double TGauge::BandInnerRadius() const {
    return Radius() - SubTickLength;
}

void TGauge::DrawBand(QPainter& p, double from, double to, const QColor& color) const {
    if (to <= from)
        return;
    const QPointF c = Center();
    const double outer = BandOuterRadius();
    const double inner = BandInnerRadius();
    const double a0 = AngleOf(from);
    const double a1 = AngleOf(to);
    QPainterPath band;
    band.arcMoveTo(QRectF(c.x() - outer, c.y() - outer, 2 * outer, 2 * outer), a0);
    band.arcTo(QRectF(c.x() - outer, c.y() - outer, 2 * outer, 2 * outer), a0, a1 - a0);
    band.arcTo(QRectF(c.x() - inner, c.y() - inner, 2 * inner, 2 * inner), a1, a0 - a1);
    band.closeSubpath();
    p.fillPath(band, color);
}

void TGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(rect(), FaceColor);

    if (ShowMinBand)
        DrawBand(p, Minimum, IndMinimum, MinColor);
    if (ShowMidBand)
        DrawBand(p, IndMinimum, IndMaximum, MidColor);
    if (ShowMaxBand)
        DrawBand(p, IndMaximum, Scale, MaxColor);

    const double r = Radius();
    p.setFont(TextFont());
    const QFontMetricsF metrics(p.font());

    p.setPen(QPen(TickColor, 1));
    const int subs = std::max(1, SubTicks);
    const int steps = std::max(1, MainTicks) * subs;
    for (int i = 0; i <= steps; ++i) {
        const double value = Minimum + (Scale - Minimum) * i / steps;
        const bool main = i % subs == 0;
        const double length = main ? MainTickLength : SubTickLength;
        p.drawLine(PointAt(value, r), PointAt(value, r - length));
        if (!main)
            continue;
        // The number stands inside the tick, centred on its direction.
        const QString text = NumberText(value);
        const double half = std::max(metrics.horizontalAdvance(text), metrics.height()) / 2.0;
        const QPointF at = PointAt(value, r - MainTickLength - 2 - half);
        const QRectF box(at.x() - half, at.y() - metrics.height() / 2.0, 2 * half, metrics.height());
        p.drawText(box, Qt::AlignCenter, text);
    }

    const QPointF c = Center();
    p.drawText(CaptionRect(), Qt::AlignCenter, Caption);

    QPen needle(NeedleColor, NeedleWidth);
    needle.setCapStyle(Qt::RoundCap);
    p.setPen(needle);
    p.drawLine(c, PointAt(position_, r - 2));

    p.setPen(Qt::NoPen);
    p.setBrush(CenterColor);
    p.drawEllipse(c, CenterRadius, CenterRadius);
    p.setBrush(HubColor);
    p.drawEllipse(c, HubRadius, HubRadius);
}
