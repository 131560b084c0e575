#include "j1979/MonitorStatus.h"

#include <algorithm>

#include "j1979/EcuMessages.h"
#include "j1979/EcuSenders.h"
#include "j1979/Helpers.h"
#include "j1979/ServiceObjects.h"
#include "link/OBD_ComPort.h"

const std::array<TMonitorInfo, 7> Monitors{{
    {"Misfire:", true, 0},
    {"Fuel system:", true, 1},
    {"Components:", true, 2},
    {"Catalyst:", false, 0},
    {"Evaporative system:", false, 2},
    {"Oxygen sensor:", false, 5},
    {"Oxygen sensor heater:", false, 6},
}};

bool MonitorSupported(const TMonitorStatus& status, const TMonitorInfo& monitor) {
    const auto i = static_cast<std::size_t>(monitor.Index);
    return monitor.Continuous ? status.ContinuousSupported[i] : status.NonContinuousSupported[i];
}

QList<TMoreMonitor> MoreMonitors(const TMonitorStatus& status) {
    struct TBit {
        int bit;
        const char* label;
    };
    static constexpr TBit kSpark[] = {
        {1, "Heated catalyst:"}, {3, "Secondary air:"}, {4, "A/C refrigerant:"}, {7, "EGR/VVT:"}};
    static constexpr TBit kCompression[] = {{0, "NMHC catalyst:"},  {1, "NOx/SCR:"},
                                            {3, "Boost pressure:"}, {5, "Exhaust gas sensor:"},
                                            {6, "PM filter:"},      {7, "EGR/VVT:"}};
    QList<TMoreMonitor> list;
    const auto add = [&](const TBit& b) {
        const bool supported = IsBitSet(status.SupportByte, static_cast<unsigned>(b.bit));
        // As for the seven: complete while its bit in D is clear.
        list.append({QString::fromLatin1(b.label), supported,
                     !IsBitSet(status.IncompleteByte, static_cast<unsigned>(b.bit))});
    };
    if (status.CompressionIgnition)
        for (const TBit& b : kCompression) add(b);
    else
        for (const TBit& b : kSpark) add(b);
    return list;
}

bool MonitorComplete(const TMonitorStatus& status, const TMonitorInfo& monitor) {
    const auto i = static_cast<std::size_t>(monitor.Index);
    return monitor.Continuous ? status.ContinuousComplete[i] : status.NonContinuousComplete[i];
}

TMonitorStatus DecodeMonitorStatus(const QString& reply) {
    TMonitorStatus status;
    if (!reply.startsWith(QStringLiteral("4101"))) {
        return status;
    }
    const int a = HexGroupAt(reply, 5);
    const int b = HexGroupAt(reply, 7);
    const int c = HexGroupAt(reply, 9);
    const int d = HexGroupAt(reply, 11);
    status.MilOn = IsBitSet(a, 7);
    status.DtcCount = a & 0x7F;
    status.CompressionIgnition = IsBitSet(b, 3);
    status.SupportByte = static_cast<std::uint8_t>(c);
    status.IncompleteByte = static_cast<std::uint8_t>(d);
    // Only the monitors of the map are decoded; the other bits stay false.
    // A completion bit is set while the monitor's test has NOT yet completed.
    for (const TMonitorInfo& m : Monitors) {
        const auto i = static_cast<std::size_t>(m.Index);
        const auto bit = static_cast<unsigned>(m.Index);
        if (m.Continuous) {
            status.ContinuousSupported[i] = IsBitSet(b, bit);
            status.ContinuousComplete[i] = !IsBitSet(b, 4 + bit);
        } else {
            status.NonContinuousSupported[i] = IsBitSet(c, bit);
            status.NonContinuousComplete[i] = !IsBitSet(d, bit);
        }
    }
    return status;
}

TMonitorStatus DecodeMonitorStatus(const QStringList& messages) {
    TMonitorStatus joined;
    bool first = true;
    for (const QString& message : messages) {
        if (!message.startsWith(QStringLiteral("4101"))) {
            continue;
        }
        const TMonitorStatus one = DecodeMonitorStatus(message);
        if (first) {
            joined = one;
            first = false;
            continue;
        }
        joined.MilOn = joined.MilOn || one.MilOn;
        joined.DtcCount += one.DtcCount;
        joined.CompressionIgnition = joined.CompressionIgnition || one.CompressionIgnition;
        joined.SupportByte |= one.SupportByte;
        joined.IncompleteByte |= one.IncompleteByte;
        // An ECU reports a monitor it does not have as complete, so it never
        // holds back the one that runs it.
        for (std::size_t i = 0; i < joined.ContinuousSupported.size(); ++i) {
            joined.ContinuousSupported[i] = joined.ContinuousSupported[i] || one.ContinuousSupported[i];
            joined.ContinuousComplete[i] = joined.ContinuousComplete[i] && one.ContinuousComplete[i];
        }
        for (std::size_t i = 0; i < joined.NonContinuousSupported.size(); ++i) {
            joined.NonContinuousSupported[i] =
                joined.NonContinuousSupported[i] || one.NonContinuousSupported[i];
            joined.NonContinuousComplete[i] = joined.NonContinuousComplete[i] && one.NonContinuousComplete[i];
        }
    }
    return joined;
}

void TMode01::ReadMonitorStatus(TMonitorStatus& status) {
    const TEcuMessages split = RequestEcuReply(QStringLiteral("0101"));
    const QStringList& reply = split.Messages;
    // MIL and count come from the ECUs whose answers were read whole; one
    // that asked for time and never answered, or whose line came garbled, is
    // said beside them.
    StatusFailure = FailedSenderText(split);
    // Emptied before decoding, so that a conversion error leaves the empty
    // record rather than the one of the previous read.
    status = TMonitorStatus{};
    StatusAnswered = std::any_of(reply.begin(), reply.end(), [](const QString& message) {
        return message.startsWith(QStringLiteral("4101"));
    });
    status = DecodeMonitorStatus(reply);
}
