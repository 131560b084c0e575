// The strip chart of the "Real Time Data" view: what it keeps of its samples,
// the ranges its axes show, and the lines it draws.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>

#include "widgets/StripChart.h"

namespace {

// How many pixels of the column x are mostly of the line's colour: the lines
// are anti-aliased, so few of their pixels carry the colour itself, and the
// chart's yellows, greys and whites are far from either.
int PixelsOf(const QImage& image, int x, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QColor c = image.pixelColor(x, y);
        if (std::abs(c.red() - colour.red()) < 60 && std::abs(c.green() - colour.green()) < 60 &&
            std::abs(c.blue() - colour.blue()) < 60)
            ++count;
    }
    return count;
}

}  // namespace

TEST(TStripChart, KeepsTheSamplesOfItsSpanAndForgetsThemForAnotherSensor) {
    TStripChart chart;
    chart.SpanSeconds = 60;
    // A series without a name takes nothing.
    chart.AddSample(0, 0, 1.0);
    EXPECT_EQ(chart.SampleCount(0), 0);
    chart.SetSeries(0, QStringLiteral("Engine RPM"), QStringLiteral("U/min"));
    for (int s = 0; s <= 300; ++s)
        chart.AddSample(0, s * 1000LL, s % 10 == 0 ? std::nullopt : std::optional(1.0 * s));
    // The last 60 seconds, from the one at the left edge on.
    EXPECT_EQ(chart.SampleCount(0), 61);
    chart.AddSample(0, 300500, 1.0);
    EXPECT_EQ(chart.SampleCount(0), 62);
    chart.AddSample(0, 301000, std::nullopt);
    EXPECT_EQ(chart.LastValue(0), std::nullopt);
    chart.AddSample(0, 302000, 301.0);
    EXPECT_EQ(chart.LastValue(0), 301.0);
    EXPECT_EQ(chart.SeriesUnit(0), QStringLiteral("U/min"));
    chart.SetSeries(0, QStringLiteral("Vehicle Speed"), QStringLiteral("km/h"));
    EXPECT_EQ(chart.SampleCount(0), 0);
    EXPECT_EQ(chart.SeriesName(0), QStringLiteral("Vehicle Speed"));
}

TEST(TStripChart, AxesRunInWholeStepsAroundTheValuesShown) {
    struct Case {
        std::vector<std::optional<double>> values;
        double low, high, step;
    };
    const Case cases[] = {
        {{750.0, 3100.0}, 0, 4000, 1000},
        {{20.0, 23.5, std::nullopt}, 20, 24, 1},
        {{-40.0, 90.0}, -50, 100, 50},
        // A flat line sits in the middle of a small range.
        {{50.0, 50.0}, 49, 51, 0.5},
        {{0.45, 0.52}, 0.44, 0.52, 0.02},
        // Nothing read yet.
        {{std::nullopt}, 0, 1, 1},
    };
    for (const Case& c : cases) {
        TStripChart chart;
        chart.SetSeries(1, QStringLiteral("x"), QString());
        qint64 t = 0;
        for (const auto& v : c.values) chart.AddSample(1, t += 1000, v);
        const TStripChart::TRange r = chart.AxisRange(1);
        SCOPED_TRACE(c.low);
        EXPECT_NEAR(r.low, c.low, 1e-9);
        EXPECT_NEAR(r.high, c.high, 1e-9);
        EXPECT_NEAR(r.step, c.step, 1e-9);
    }
}

TEST(TStripChart, DrawsBothLinesInTheirColoursWithAGapWhereNothingWasRead) {
    TStripChart chart;
    chart.resize(400, 200);
    chart.SpanSeconds = 100;
    chart.SetSeries(0, QStringLiteral("Engine RPM"), QStringLiteral("U/min"));
    chart.SetSeries(1, QStringLiteral("Vehicle Speed"), QStringLiteral("km/h"));
    // One rising, one falling, neither read in the middle of the span.
    for (int s = 0; s <= 100; ++s) {
        const bool read = s < 40 || s > 60;
        chart.AddSample(0, s * 1000LL, read ? std::optional(1000.0 + 10 * s) : std::nullopt);
        chart.AddSample(1, s * 1000LL, read ? std::optional(100.0 - s) : std::nullopt);
    }
    QImage image(chart.size(), QImage::Format_RGB32);
    chart.render(&image);
    const QColor first(0x00, 0x50, 0xC8);
    const QColor second(0xC8, 0x28, 0x00);
    // Columns at a quarter and at three quarters of the width cross both
    // lines; the middle one crosses neither.
    for (int x : {chart.width() / 4, chart.width() * 3 / 4}) {
        EXPECT_GT(PixelsOf(image, x, first), 0) << x;
        EXPECT_GT(PixelsOf(image, x, second), 0) << x;
    }
    const int middle = chart.width() / 2;
    EXPECT_EQ(PixelsOf(image, middle, first), 0);
    EXPECT_EQ(PixelsOf(image, middle, second), 0);
}

// Up to four values: each line in its own colour on its own axis (the third at
// the left beyond the first, the fourth at the right beyond the second), and
// each axis follows its line as it leaves the range it had.
TEST(TStripChart, DrawsFourLinesEachOnAnAxisThatFollowsIt) {
    TStripChart chart;
    chart.resize(520, 240);
    chart.SpanSeconds = 100;
    const QStringList names{"Engine RPM", "Vehicle Speed", "Coolant", "Load"};
    for (int i = 0; i < TStripChart::kSeries; ++i) chart.SetSeries(i, names[i], QString());
    for (int s = 0; s <= 50; ++s) {
        chart.AddSample(0, s * 1000LL, 800.0 + 20 * s);
        chart.AddSample(1, s * 1000LL, s < 40 ? 10.0 + s / 2.0 : 48.0);
        chart.AddSample(2, s * 1000LL, 40.0 + s);
        chart.AddSample(3, s * 1000LL, 20.0 + (s % 10));
    }
    // The speed line rose to 48: its axis reaches it.
    EXPECT_GE(chart.AxisRange(1).high, 48);
    EXPECT_LE(chart.AxisRange(1).low, 10);
    EXPECT_GE(chart.AxisRange(2).high, 90);
    EXPECT_EQ(chart.SampleCount(3), 51);
    QImage image(chart.size(), QImage::Format_RGB32);
    chart.render(&image);
    const QColor colours[] = {QColor(0x00, 0x50, 0xC8), QColor(0xC8, 0x28, 0x00), QColor(0x00, 0x80, 0x30),
                              QColor(0x80, 0x30, 0xA0)};
    // A column at three quarters of the width crosses every line.
    for (int i = 0; i < TStripChart::kSeries; ++i)
        EXPECT_GT(PixelsOf(image, chart.width() * 3 / 4, colours[i]), 0) << names[i].toStdString();
}
