// A plausible drive: cold start, idle, town and country legs, overrun and stops, repeating; every
// engine value is a function of the drive-cycle time, so a given time always gives the same car.
#pragma once

#include <array>
#include <cstdint>

namespace elmsim {

struct EngineState {
    double speedKmh = 0;
    double rpm = 0;
    int gear = 0;  // 0: idle or stopped
    double loadPct = 0;
    double throttlePct = 0;
    double coolantC = 0;
    double intakeC = 0;
    double mafGs = 0;
    double mapKpa = 0;
    double timingDeg = 0;
    double fuelKpa = 0;
    std::uint8_t fuelStatus = 0;    // PID $03 bit code
    std::uint8_t secondaryAir = 0;  // PID $12 bit code
    std::array<double, 2> shortTrimPct{};
    std::array<double, 2> longTrimPct{};
    // Oxygen sensors: the upstream one of each bank switches and trims, downstream ones only watch
    // the catalyst (their PID value B is $FF, not used for trim).
    std::array<double, 2> upstreamVolts{};
    double downstreamVolts = 0;
    double runTimeS = 0;
    bool closedLoop = false;
};

// The length of one lap of the repeating part of the drive.
constexpr double kLapSeconds = 240;

EngineState engineAt(double t, double ambientC, std::uint32_t seed);

}  // namespace elmsim
