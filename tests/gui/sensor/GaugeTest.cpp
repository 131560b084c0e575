// The dashboard's four dials rendered to images: the needle points where the
// value lies on the arc, and the bands have their colours at their places.
// The expected angles are worked out here from the scale and the arc, not
// taken from the gauge.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <numbers>

#include "pages/DashBoardView.h"
#include "widgets/Gauge.h"

namespace {

// Counter-clockwise from 3 o'clock: a dial of arc degrees is symmetric about
// 12 o'clock and runs clockwise from 0 to scale.
double ExpectedAngle(double value, double scale, double arc) {
    return 90.0 + arc / 2.0 - value / scale * arc;
}

QPoint PointAt(const TGauge& gauge, double angle, double radius) {
    const double a = angle * std::numbers::pi / 180.0;
    const QPointF c = gauge.Center();
    return {static_cast<int>(std::lround(c.x() + radius * std::cos(a))),
            static_cast<int>(std::lround(c.y() - radius * std::sin(a)))};
}

QColor PixelAt(const QImage& image, const TGauge& gauge, double angle, double radius) {
    return image.pixelColor(PointAt(gauge, angle, radius));
}

// The 2-pixel needle is anti-aliased, so a pixel on its line may be only half
// covered: the reddest of the pixel and its neighbours stands for the line.
QColor ReddestNear(const QImage& image, const TGauge& gauge, double angle, double radius) {
    const QPoint at = PointAt(gauge, angle, radius);
    QColor best = image.pixelColor(at);
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            const QColor c = image.pixelColor(at + QPoint(dx, dy));
            if (c.red() - c.green() > best.red() - best.green())
                best = c;
        }
    return best;
}

bool IsRed(const QColor& c) {
    return c.red() > 150 && c.green() < 90 && c.blue() < 90;
}
bool IsGreen(const QColor& c) {
    return c.green() > 90 && c.red() < 90 && c.blue() < 90;
}
bool IsBlue(const QColor& c) {
    return c.blue() > 150 && c.red() < 90 && c.green() < 90;
}
bool IsYellow(const QColor& c) {
    return c.red() > 150 && c.green() > 150 && c.blue() < 90;
}
bool IsDark(const QColor& c) {
    return c.red() < 60 && c.green() < 60 && c.blue() < 60;
}

std::string Describe(const QColor& c) {
    return c.name().toStdString();
}

struct TDial {
    const char* name;
    TGauge* TDashBoardView::*gauge;
    double scale;
    double arc;
};

const TDial kDials[] = {
    {"km/h", &TDashBoardView::labBD_ANALOG_KMH, 220, 270},
    {"RPM x1000", &TDashBoardView::labBD_ANALOG_RPM, 8, 270},
    {"coolant", &TDashBoardView::labBD_ANALOG_WATER, 120, 90},
    {"load", &TDashBoardView::labBD_ANALOG_LOAD, 100, 90},
};

}  // namespace

TEST(TGauge, NeedlePointsAtTheValue) {
    TDashBoardView view;
    struct Case {
        int dial;
        double value;
    };
    // Values whose needle keeps clear of the caption and the numbers at the
    // sampled radius; one beyond the scale stays at its end.
    const Case cases[] = {
        {0, 0}, {0, 110}, {0, 220}, {1, 0.75}, {1, 3}, {1, 8}, {2, 90}, {2, 0}, {2, 120}, {3, 25}, {3, 80},
    };
    for (const Case& c : cases) {
        const TDial& dial = kDials[c.dial];
        TGauge& gauge = *(view.*dial.gauge);
        SCOPED_TRACE(std::string(dial.name) + " at " + std::to_string(c.value));
        gauge.SetPosition(c.value);
        const QImage image = gauge.grab().toImage();
        const double angle = ExpectedAngle(c.value, dial.scale, dial.arc);
        const double r = gauge.Radius();
        for (double f : {0.3, 0.5}) {
            const QColor on = ReddestNear(image, gauge, angle, f * r);
            EXPECT_TRUE(IsRed(on)) << "needle at " << f << " R: " << Describe(on);
        }
        // Thirty degrees off the needle there is only the black face.
        const QColor off = ReddestNear(image, gauge, angle + 30, 0.5 * r);
        EXPECT_TRUE(IsDark(off)) << Describe(off);
    }
    // Beyond the scale the needle rests at its end.
    TGauge& kmh = *view.labBD_ANALOG_KMH;
    kmh.SetPosition(300);
    const QImage image = kmh.grab().toImage();
    EXPECT_TRUE(IsRed(ReddestNear(image, kmh, ExpectedAngle(220, 220, 270), 0.5 * kmh.Radius())));
}

TEST(TGauge, BandsHaveTheirColoursAtTheirPlaces) {
    TDashBoardView view;
    enum TExpect { Red, Green, Blue, Face };
    struct Case {
        int dial;
        double value;  // where on the scale the band is sampled
        TExpect expect;
    };
    const Case cases[] = {
        // The large dials show only their red max band.
        {0, 210, Red},
        {0, 15, Face},
        {0, 110, Face},
        {1, 7.5, Red},
        {1, 0.5, Face},
        {1, 4.1, Face},
        // The small ones their blue min band and red max band, no middle band.
        {2, 15, Blue},
        {2, 111, Red},
        {2, 63, Face},
        {3, 97.5, Red},
        {3, 47.5, Face},
    };
    for (const Case& c : cases) {
        const TDial& dial = kDials[c.dial];
        TGauge& gauge = *(view.*dial.gauge);
        SCOPED_TRACE(std::string(dial.name) + " band at " + std::to_string(c.value));
        // The needle is parked at the other end of the scale from the sample.
        gauge.SetPosition(c.value > dial.scale / 2 ? 0 : dial.scale);
        const QImage image = gauge.grab().toImage();
        const double angle = ExpectedAngle(c.value, dial.scale, dial.arc);
        const QColor color = PixelAt(image, gauge, angle, gauge.Radius() - gauge.SubTickLength / 2.0);
        switch (c.expect) {
            case Red:
                EXPECT_TRUE(IsRed(color)) << Describe(color);
                break;
            case Green:
                EXPECT_TRUE(IsGreen(color)) << Describe(color);
                break;
            case Blue:
                EXPECT_TRUE(IsBlue(color)) << Describe(color);
                break;
            case Face:
                EXPECT_TRUE(IsDark(color)) << Describe(color);
                EXPECT_FALSE(IsYellow(color));
                break;
        }
    }
}

TEST(TGauge, EveryDialIsDrawnOnBlackWithARedAndBlueCentre) {
    TDashBoardView view;
    for (const TDial& dial : kDials) {
        TGauge& gauge = *(view.*dial.gauge);
        SCOPED_TRACE(dial.name);
        const QImage image = gauge.grab().toImage();
        const QPointF c = gauge.Center();
        EXPECT_TRUE(IsBlue(image.pixelColor(c.toPoint())));
        EXPECT_TRUE(IsRed(image.pixelColor(
            QPoint(static_cast<int>(c.x() + gauge.CenterRadius - 2), static_cast<int>(c.y())))));
        EXPECT_TRUE(IsDark(image.pixelColor(1, 1)));
    }
}
