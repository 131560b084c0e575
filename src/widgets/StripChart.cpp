#include "widgets/StripChart.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

const QColor kFrameColor(0xFF, 0xD1, 0x57);
const QColor kPlotColor(0xFF, 0xF8, 0xB3);
const QColor kGridColor(0xD8, 0xC8, 0x80);
const QColor kAxisColor(0x40, 0x40, 0x40);
constexpr int kTimeStepSeconds = 30;

// 1, 2 or 5 times a power of ten, at least raw.
double NiceStep(double raw) {
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 5.0})
        if (raw <= factor * magnitude * (1 + 1e-9))
            return factor * magnitude;
    return 10 * magnitude;
}

QString TickText(double value, double step) {
    const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    // "-0" reads oddly under a line that sits at zero.
    if (std::abs(value) < step / 1000)
        value = 0;
    return QString::number(value, 'f', decimals);
}

QString Legend(const QString& name, const QString& unit) {
    return unit.isEmpty() ? name : name + QStringLiteral(" (") + unit + QLatin1Char(')');
}

}  // namespace

TStripChart::TStripChart(QWidget* parent) : QWidget(parent) {
    series_[0].color = QColor(0x00, 0x50, 0xC8);
    series_[1].color = QColor(0xC8, 0x28, 0x00);
    series_[2].color = QColor(0x00, 0x80, 0x30);
    series_[3].color = QColor(0x80, 0x30, 0xA0);
    setMinimumSize(200, 120);
}

void TStripChart::SetSeries(int series, const QString& name, const QString& unit) {
    TSeries& s = series_.at(Index(series));
    s.name = name;
    s.unit = unit;
    s.samples.clear();
    update();
}

void TStripChart::AddSample(int series, qint64 timeMs, std::optional<double> value) {
    TSeries& s = series_.at(Index(series));
    if (s.name.isEmpty())
        return;
    s.samples.push_back({timeMs, value});
    // One sample just beyond the span stays, so the line runs to the left edge.
    const qint64 oldest = timeMs - static_cast<qint64>(SpanSeconds) * 1000;
    while (s.samples.size() > 2 && s.samples[1].timeMs <= oldest) s.samples.pop_front();
    update();
}

std::optional<double> TStripChart::LastValue(int series) const {
    const TSeries& s = series_.at(Index(series));
    if (s.samples.empty())
        return std::nullopt;
    return s.samples.back().value;
}

qint64 TStripChart::LatestTime() const {
    qint64 latest = 0;
    for (const TSeries& s : series_)
        if (!s.samples.empty())
            latest = std::max(latest, s.samples.back().timeMs);
    return latest;
}

TStripChart::TRange TStripChart::AxisRange(int series) const {
    const TSeries& s = series_.at(Index(series));
    bool any = false;
    double low = 0, high = 0;
    for (const TSample& sample : s.samples) {
        if (!sample.value)
            continue;
        low = any ? std::min(low, *sample.value) : *sample.value;
        high = any ? std::max(high, *sample.value) : *sample.value;
        any = true;
    }
    if (!any)
        return {};
    if (high - low < 1e-9) {
        // A flat line sits in the middle of a range one unit either side.
        low -= 1;
        high += 1;
    }
    TRange range;
    range.step = NiceStep((high - low) / 4);
    range.low = std::floor(low / range.step + 1e-9) * range.step;
    range.high = std::ceil(high / range.step - 1e-9) * range.step;
    return range;
}

void TStripChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), kFrameColor);
    const QFontMetrics fm = p.fontMetrics();
    std::array<TRange, kSeries> ranges;
    std::array<bool, kSeries> shown{};
    for (int i = 0; i < kSeries; ++i) {
        ranges[static_cast<std::size_t>(i)] = AxisRange(i);
        shown[static_cast<std::size_t>(i)] = !series_[static_cast<std::size_t>(i)].name.isEmpty();
    }
    // Even series stand at the left, odd ones at the right; the first two
    // next to the plot, the others outside them.
    const auto left = [](int i) { return i % 2 == 0; };

    // Room for the widest number of each axis; an axis not shown takes none,
    // except the first two, which keep their room as the chart always had it.
    std::array<int, kSeries> labelWidth{};
    for (int i = 0; i < kSeries; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (i < 2)
            labelWidth[k] = fm.horizontalAdvance(QStringLiteral("000"));
        if (!shown[k])
            continue;
        const TRange& r = ranges[k];
        for (double v = r.low; v <= r.high + r.step / 2; v += r.step)
            labelWidth[k] = std::max(labelWidth[k], fm.horizontalAdvance(TickText(v, r.step)));
    }
    const auto room = [&](int i) { return labelWidth[static_cast<std::size_t>(i)] + 6; };
    const int leftRoom = room(0) + (shown[2] ? room(2) : 0);
    const int rightRoom = room(1) + (shown[3] ? room(3) : 0);
    const int lineHeight = fm.height();
    // The legend: the first two names on a line, the third and fourth on a
    // second line under them, so that no name runs into another.
    const int legendLines = shown[2] || shown[3] ? 2 : 1;
    const QRect plot(8 + leftRoom, 8 + legendLines * lineHeight + 4, 0, 0);
    const QRect area(plot.left(), plot.top(), width() - plot.left() - (8 + rightRoom),
                     height() - plot.top() - (lineHeight + 10));
    if (area.width() < 10 || area.height() < 10)
        return;
    p.fillRect(area, kPlotColor);

    // The legend over the plot, names with their units in the lines' colours,
    // the left axes' at the left, the right axes' at the right.
    for (int i = 0; i < kSeries; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (!shown[k])
            continue;
        p.setPen(series_[k].color);
        const QRect legend(area.left(), 6 + (i / 2) * lineHeight, area.width(), lineHeight);
        p.drawText(legend, (left(i) ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                   Legend(series_[k].name, series_[k].unit));
    }

    // The time axis: seconds before the latest sample.
    const double span = SpanSeconds;
    p.setPen(kAxisColor);
    for (int s = 0; s <= SpanSeconds; s += kTimeStepSeconds) {
        const double x = area.right() - s / span * area.width();
        p.setPen(kGridColor);
        p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        p.setPen(kAxisColor);
        const QString text = s == 0 ? QStringLiteral("0 s") : QStringLiteral("-%1 s").arg(s);
        const int w = fm.horizontalAdvance(text);
        const double leftEdge = std::clamp(x - w / 2.0, 0.0, static_cast<double>(width() - w));
        p.drawText(QPointF(leftEdge, area.bottom() + 4 + fm.ascent()), text);
    }

    // The value axes; the grid follows the first series shown.
    int gridSeries = -1;
    for (int i = 0; i < kSeries && gridSeries < 0; ++i)
        if (shown[static_cast<std::size_t>(i)])
            gridSeries = i;
    for (int i = 0; i < kSeries; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (!shown[k])
            continue;
        const TRange& r = ranges[k];
        // The outer axes stand beyond the inner ones.
        const bool outer = i >= 2;
        for (double v = r.low; v <= r.high + r.step / 2; v += r.step) {
            const double y = area.bottom() - (v - r.low) / (r.high - r.low) * area.height();
            if (i == gridSeries) {
                p.setPen(kGridColor);
                p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
            }
            p.setPen(series_[k].color);
            const QString text = TickText(v, r.step);
            const double top = y - lineHeight / 2.0;
            if (left(i))
                p.drawText(
                    QRectF(area.left() - room(i) - (outer ? room(0) : 0), top, labelWidth[k], lineHeight),
                    Qt::AlignRight | Qt::AlignVCenter, text);
            else
                p.drawText(QRectF(area.right() + 6 + (outer ? room(1) : 0), top, labelWidth[k], lineHeight),
                           Qt::AlignLeft | Qt::AlignVCenter, text);
        }
    }
    p.setPen(kAxisColor);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5));

    // The lines, broken where a value was not read.
    const qint64 latest = LatestTime();
    p.setClipRect(area);
    for (int i = 0; i < kSeries; ++i) {
        const TSeries& s = series_[static_cast<std::size_t>(i)];
        const TRange& r = ranges[static_cast<std::size_t>(i)];
        QPainterPath path;
        bool drawing = false;
        for (const TSample& sample : s.samples) {
            if (!sample.value) {
                drawing = false;
                continue;
            }
            const double x =
                area.right() - static_cast<double>(latest - sample.timeMs) / 1000.0 / span * area.width();
            const double y = area.bottom() - (*sample.value - r.low) / (r.high - r.low) * area.height();
            if (drawing)
                path.lineTo(x, y);
            else
                path.moveTo(x, y);
            drawing = true;
        }
        p.setPen(QPen(s.color, 2));
        p.drawPath(path);
    }
}
