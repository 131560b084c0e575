// The answer to "0101": MIL, number of stored codes and the readiness
// monitors, with the map of which bit stands for which monitor.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

struct TMonitorStatus {
    std::int32_t DtcCount = 0;
    bool MilOn = false;
    std::array<bool, 4> ContinuousSupported{};
    std::array<bool, 4> ContinuousComplete{};
    std::array<bool, 8> NonContinuousSupported{};
    std::array<bool, 8> NonContinuousComplete{};
    // Byte B bit 3 (compression ignition) and bytes C and D as sent, for the
    // monitors past the seven (MoreMonitors). Joined: any ECU's support bit,
    // any ECU's incomplete bit.
    bool CompressionIgnition = false;
    std::uint8_t SupportByte = 0;
    std::uint8_t IncompleteByte = 0;
    bool operator==(const TMonitorStatus&) const = default;
};

// The seven monitors the program shows, in the order it shows them. Continuous
// monitors sit in byte B (support bit k, completion bit 4 + k); the others in
// bytes C (support) and D (completion), both at bit k. Index is k.
struct TMonitorInfo {
    const char* Label;
    bool Continuous;
    int Index;
};
extern const std::array<TMonitorInfo, 7> Monitors;

bool MonitorSupported(const TMonitorStatus& status, const TMonitorInfo& monitor);

// A monitor of SAE J1979 beyond the seven, with its label ("EGR/VVT:").
struct TMoreMonitor {
    QString Label;
    bool Supported = false;
    bool Complete = false;
};
// Those of the engine type byte B bit 3 names, in bit order of byte C: spark
// ignition the heated catalyst, secondary air, A/C refrigerant and EGR/VVT;
// compression ignition the NMHC catalyst, NOx/SCR, boost pressure, exhaust
// gas sensor, PM filter and EGR/VVT (its bits 0, 5 and 6 are those the
// seven read as catalyst and oxygen sensor).
QList<TMoreMonitor> MoreMonitors(const TMonitorStatus& status);
bool MonitorComplete(const TMonitorStatus& status, const TMonitorInfo& monitor);

// A reply that does not begin with "4101" gives the empty record; one that
// does but holds fewer than four data bytes, or non-hex ones, raises
// EConvertError.
TMonitorStatus DecodeMonitorStatus(const QString& reply);
// Every ECU's answer joined: the MIL is on when any ECU has it on, the count
// is the sum, a monitor is supported when any ECU supports it and complete
// when every ECU reports it complete.
TMonitorStatus DecodeMonitorStatus(const QStringList& messages);
