#include <gtest/gtest.h>

#include "EcuFixture.h"

namespace {

// The seven shown monitors as "S"/"-" for supported and "C"/"-" for complete.
QString Flags(const TMonitorStatus& s) {
    QStringList parts;
    for (const TMonitorInfo& m : Monitors) {
        parts << QStringLiteral("%1%2").arg(MonitorSupported(s, m) ? "S" : "-",
                                            MonitorComplete(s, m) ? "C" : "-");
    }
    return parts.join(' ');
}

}  // namespace

TEST(DecodeMonitorStatus, DecodesMilCountAndTheSevenMonitors) {
    struct Case {
        const char* reply;
        bool mil;
        int count;
        const char* flags;  // misfire fuel components catalyst evap o2 o2-heater
    };
    const Case cases[] = {
        {"410100076D00", false, 0, "SC SC SC SC SC SC SC"},  // the demo reply
        {"410183000000", true, 3, "-C -C -C -C -C -C -C"},
        {"410102000000", false, 2, "-C -C -C -C -C -C -C"},
        {"410180000000", true, 0, "-C -C -C -C -C -C -C"},
        {"4101FF000000", true, 127, "-C -C -C -C -C -C -C"},
        {"410100700000", false, 0, "-- -- -- -C -C -C -C"},
        {"41010000FFFF", false, 0, "-C -C -C S- S- S- S-"},
        {"410100000000410183070000", false, 0, "-C -C -C -C -C -C -C"},  // second ECU not read
    };
    for (const Case& c : cases) {
        const TMonitorStatus s = DecodeMonitorStatus(c.reply);
        EXPECT_EQ(s.MilOn, c.mil) << c.reply;
        EXPECT_EQ(s.DtcCount, c.count) << c.reply;
        EXPECT_EQ(Flags(s), c.flags) << c.reply;
    }
}

TEST(DecodeMonitorStatus, LeavesTheUndecodedBitsFalse) {
    const TMonitorStatus s = DecodeMonitorStatus("410100FFFF00");
    EXPECT_FALSE(s.ContinuousSupported[3]);
    EXPECT_FALSE(s.ContinuousComplete[3]);
    for (std::size_t i : {1u, 3u, 4u, 7u}) {
        EXPECT_FALSE(s.NonContinuousSupported[i]) << i;
        EXPECT_FALSE(s.NonContinuousComplete[i]) << i;
    }
}

TEST(DecodeMonitorStatus, GivesTheEmptyRecordUnless4101StandsAtTheStart) {
    for (const char* reply : {"7F 01 12", "Error", "DEMO", "", "0101 41 01 83 07 65 04", "41008307650400"}) {
        EXPECT_EQ(DecodeMonitorStatus(reply), TMonitorStatus{}) << reply;
    }
}

TEST(DecodeMonitorStatus, RaisesForMissingOrNonHexDataBytes) {
    EXPECT_EQ(ConversionErrorOf([] { DecodeMonitorStatus("4101000700"); }),
              "'$' ist kein gültiger Integerwert");
    EXPECT_EQ(ConversionErrorOf([] { DecodeMonitorStatus("41010007006"); }),
              "'$6' ist kein gültiger Integerwert");
    EXPECT_EQ(ConversionErrorOf([] { DecodeMonitorStatus("4101NO DATA"); }),
              "'$NO' ist kein gültiger Integerwert");
}

TEST_F(ServiceTest, ReadMonitorStatusSends0101AndEmptiesTheRecordFirst) {
    TMonitorStatus status;
    status.DtcCount = 9;
    status.MilOn = true;
    answer("0101", "41 01 81 07 65 04");
    Mode01->ReadMonitorStatus(status);
    EXPECT_EQ(ecu->requests, QStringList({"0101"}));
    EXPECT_TRUE(status.MilOn);
    EXPECT_EQ(status.DtcCount, 1);

    answer("0101", "41 01 81 07");
    EXPECT_THROW(Mode01->ReadMonitorStatus(status), EConvertError);
    EXPECT_EQ(status, TMonitorStatus{});
}

// The monitors past the seven: byte B bit 3 chooses the spark or the
// compression ignition names; several ECUs' replies joined.
TEST(MoreMonitors, FollowTheEngineTypeOfByteB) {
    struct Case {
        const char* reply;
        const char* monitors;  // label, then S/- supported and C/- complete
    };
    const Case cases[] = {
        {"410100076D00", "Heated catalyst: -C|Secondary air: SC|A/C refrigerant: -C|EGR/VVT: -C"},
        {"41010007FF9A", "Heated catalyst: S-|Secondary air: S-|A/C refrigerant: S-|EGR/VVT: S-"},
        {"4101000FE3A1",
         "NMHC catalyst: S-|NOx/SCR: SC|Boost pressure: -C|Exhaust gas sensor: S-|PM filter: SC|EGR/VVT: S-"},
        // an ECU that does not have a monitor reports it complete; one that runs it holds it back
        {"410100070200\r410100070202",
         "Heated catalyst: S-|Secondary air: -C|A/C refrigerant: -C|EGR/VVT: -C"},
        {"7F0112", "Heated catalyst: -C|Secondary air: -C|A/C refrigerant: -C|EGR/VVT: -C"},
    };
    for (const Case& c : cases) {
        const TMonitorStatus s = DecodeMonitorStatus(QString::fromLatin1(c.reply).split('\r'));
        QStringList shown;
        for (const TMoreMonitor& m : MoreMonitors(s))
            shown << m.Label + ' ' + (m.Supported ? 'S' : '-') + (m.Complete ? 'C' : '-');
        EXPECT_EQ(shown.join('|'), c.monitors) << c.reply;
    }
}
