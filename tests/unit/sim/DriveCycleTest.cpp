// The drive model over a long stretch of time: physically possible, warming up, and the same car
// for the same time.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/DriveCycle.h"

namespace {

TEST(DriveCycle, PlausibleOverAnHour) {
    elmsim::EngineState prev = elmsim::engineAt(0, 20, 1);
    double maxKmh = 0;
    for (double t = 0.5; t <= 3600; t += 0.5) {
        elmsim::EngineState s = elmsim::engineAt(t, 20, 1);
        ASSERT_GE(s.rpm, 650) << t;  // a running engine, never stalled
        ASSERT_LE(s.rpm, 6000) << t;
        ASSERT_GE(s.speedKmh, 0) << t;
        ASSERT_LE(std::abs(s.speedKmh - prev.speedKmh), 3.0)
            << "no car gains or loses 6 km/h in a second, t=" << t;
        ASSERT_GE(s.coolantC, prev.coolantC - 0.2) << "the coolant does not cool while driving at " << t;
        ASSERT_LE(s.coolantC, 92) << t;
        ASSERT_GE(s.loadPct, 0);
        ASSERT_LE(s.loadPct, 100);
        ASSERT_GT(s.mafGs, 0);
        ASSERT_TRUE(s.fuelStatus == 0x01 || s.fuelStatus == 0x02 || s.fuelStatus == 0x04) << t;
        if (s.fuelStatus == 0x01) {
            ASSERT_LT(t, 60) << "open loop only while cold";
        }
        for (double v : s.upstreamVolts) {
            ASSERT_GE(v, 0);
            ASSERT_LE(v, 1.275);
        }
        if (s.speedKmh > 15) {
            // Past moving off the clutch is closed: engine and road speed are tied by a gear.
            double kmhPer1000 = s.speedKmh / s.rpm * 1000;
            ASSERT_GT(kmhPer1000, 5) << t;
            ASSERT_LT(kmhPer1000, 40) << t;
        }
        maxKmh = std::max(maxKmh, s.speedKmh);
        prev = s;
    }
    EXPECT_GT(maxKmh, 90);
    EXPECT_GT(elmsim::engineAt(3600, 20, 1).coolantC, 85) << "warm after an hour";
    EXPECT_LT(elmsim::engineAt(0, 20, 1).coolantC, 25) << "cold at the start";
}

TEST(DriveCycle, SameTimeSameCarAndTheSeedMatters) {
    for (double t : {3.0, 61.5, 133.25, 900.0}) {
        elmsim::EngineState a = elmsim::engineAt(t, 20, 7), b = elmsim::engineAt(t, 20, 7);
        EXPECT_EQ(a.rpm, b.rpm);
        EXPECT_EQ(a.shortTrimPct, b.shortTrimPct);
    }
    int differs = 0;
    for (double t = 1; t < 60; t += 1)
        differs += elmsim::engineAt(t, 20, 7).rpm != elmsim::engineAt(t, 20, 8).rpm;
    EXPECT_GT(differs, 30);
}

}  // namespace
