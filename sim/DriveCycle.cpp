#include "sim/DriveCycle.h"

#include <algorithm>
#include <cmath>

namespace elmsim {
namespace {

constexpr double kPi = 3.14159265358979323846;

// One leg of the lap: speed goes linearly from v0 to v1 between t0 and t1.
struct Leg {
    double t0, t1, v0, v1;
};
constexpr Leg kLap[] = {
    {0, 25, 0, 0},       {25, 40, 0, 50},    {40, 80, 50, 50},  {80, 100, 50, 100}, {100, 160, 100, 100},
    {160, 180, 100, 30}, {180, 195, 30, 30}, {195, 210, 30, 0}, {210, 240, 0, 0},
};

// km/h at 1000 rpm for gears 1 to 5.
constexpr double kGearSpeed[] = {7.5, 13.5, 20, 27, 34};

double hashUnit(std::uint32_t seed, std::int64_t n) {
    std::uint64_t x = (static_cast<std::uint64_t>(seed) << 32) ^ static_cast<std::uint64_t>(n);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return static_cast<double>(x >> 11) / static_cast<double>(1ULL << 53) * 2.0 - 1.0;
}

// Smooth noise in [-1, 1]: hashed values at whole steps, blended in between.
double noise(std::uint32_t seed, double t, double step, int channel) {
    double x = t / step;
    double f = std::floor(x);
    double u = x - f;
    u = u * u * (3 - 2 * u);
    auto n = static_cast<std::int64_t>(f) * 16 + channel;
    return hashUnit(seed, n) * (1 - u) + hashUnit(seed, n + 16) * u;
}

}  // namespace

EngineState engineAt(double t, double ambientC, std::uint32_t seed) {
    EngineState s;
    t = std::max(t, 0.0);
    s.runTimeS = t;

    double lapT = std::fmod(t, kLapSeconds);
    const Leg* leg = &kLap[0];
    for (const Leg& l : kLap)
        if (lapT >= l.t0 && lapT < l.t1)
            leg = &l;
    double accel = (leg->v1 - leg->v0) / (leg->t1 - leg->t0);  // km/h per s
    double v = leg->v0 + accel * (lapT - leg->t0);
    bool cruising = accel == 0 && v > 0;
    // A driver holds a speed only roughly; the wander fades in and out at the ends of the leg.
    if (cruising) {
        double fade = std::min({1.0, (lapT - leg->t0) / 5, (leg->t1 - lapT) / 5});
        v += 1.5 * noise(seed, t, 4, 0) * fade;
    }
    s.speedKmh = std::max(0.0, v);

    // Thermostat opens near 90 degrees; before that the coolant climbs from ambient.
    double warm = ambientC + (96 - ambientC) * (1 - std::exp(-t / 300));
    s.coolantC =
        warm < 89 ? warm : 89 + 1.5 * std::tanh((warm - 89) / 1.5) + 0.8 * std::sin(2 * kPi * t / 95);
    double coldness = std::clamp((60 - s.coolantC) / 40, 0.0, 1.0);
    double idleRpm = 760 + 380 * coldness + 15 * noise(seed, t, 0.7, 1);

    bool overrun = accel < 0 && s.speedKmh > 15;
    bool accelerating = accel > 0;
    if (s.speedKmh < 4) {
        s.gear = 0;
        s.rpm = idleRpm + (accelerating ? 600 * s.speedKmh / 4 : 0);
    } else {
        double upshift = accelerating ? 2300 : 1350;
        s.gear = 1;
        for (int g = 5; g >= 1; --g) {
            if (s.speedKmh / kGearSpeed[g - 1] * 1000 >= upshift || g == 1) {
                s.gear = g;
                break;
            }
        }
        s.rpm = std::max(idleRpm, s.speedKmh / kGearSpeed[s.gear - 1] * 1000);
    }

    if (accelerating) {
        s.throttlePct = 34 + 4 * accel + 3 * noise(seed, t, 1.3, 2);
        s.loadPct = 62 + 8 * accel + 4 * noise(seed, t, 1.1, 3);
    } else if (overrun) {
        s.throttlePct = 12.5;
        s.loadPct = 9;
    } else {
        s.throttlePct = 13.5 + 0.13 * s.speedKmh + (cruising ? 1.5 * noise(seed, t, 2, 2) : 0);
        s.loadPct = 21 + 7 * coldness + 0.24 * s.speedKmh + 2 * noise(seed, t, 1.7, 3);
    }
    s.loadPct = std::clamp(s.loadPct, 0.0, 100.0);
    s.mafGs = s.rpm * s.loadPct * 0.00022;
    s.mapKpa = 18 + 0.8 * s.loadPct;
    if (accelerating)
        s.timingDeg = 12 + s.rpm / 400;
    else if (s.gear == 0)
        s.timingDeg = 8 + 2 * noise(seed, t, 0.9, 4);
    else
        s.timingDeg = std::min(40.0, 18 + s.rpm / 220);
    s.intakeC = ambientC + 4 + 9 * std::exp(-s.speedKmh / 30) + 0.05 * (s.coolantC - ambientC);
    s.fuelKpa = 300 + 6 * noise(seed, t, 3, 5);

    // Open loop while cold, fuel cut-off on the overrun, closed loop otherwise.
    bool cold = t < 45 && s.coolantC < 40;
    if (cold)
        s.fuelStatus = 0x01;
    else if (overrun)
        s.fuelStatus = 0x04;
    else
        s.fuelStatus = 0x02;
    s.closedLoop = s.fuelStatus == 0x02;
    s.secondaryAir = t < 60 ? 0x01 : 0x04;

    // Bank 1 runs lean (its long-term trim adds fuel), which fits the stored lean code.
    s.longTrimPct = {7.8, -1.6};
    for (int b = 0; b < 2; ++b) {
        auto i = static_cast<std::size_t>(b);
        if (s.closedLoop) {
            s.shortTrimPct[i] = 2.5 * std::sin(2 * kPi * t / 1.7 + b) + 1.2 * noise(seed, t, 0.5, 6 + b);
            s.upstreamVolts[i] = 0.45 + 0.38 * std::sin(2 * kPi * t / 1.1 + 1.3 * b);
        } else {
            s.shortTrimPct[i] = 0;
            s.upstreamVolts[i] = overrun ? 0.06 : 0.45;
        }
    }
    s.downstreamVolts = cold ? 0.45 : 0.68 + 0.03 * std::sin(2 * kPi * t / 7);
    return s;
}

}  // namespace elmsim
