// Replies as real chips print them, read through the service layer: both chip
// families, one and two ECUs, the layouts of CAN and of the K-line, and every
// status word in front of or instead of data. Each gives the car's values or
// the "no data" result of its read, never a value the car did not send.
#include <gtest/gtest.h>

#include "EcuFixture.h"

namespace {

enum class TBus { Elm323, Elm327KLine, Elm327J1850, Elm327Can, Elm327Unknown };

const char* BusName(TBus bus) {
    switch (bus) {
        case TBus::Elm323:
            return "ELM323";
        case TBus::Elm327KLine:
            return "ELM327 ISO 9141-2";
        case TBus::Elm327J1850:
            return "ELM327 SAE J1850 VPW";
        case TBus::Elm327Can:
            return "ELM327 CAN";
        case TBus::Elm327Unknown:
            return "ELM327 protocol unknown";
    }
    return "";
}

// What one read gives, as one text for the table.
QString Rpm() {
    QString value;
    Mode01->ReadCurrentData("01", "0C", value);
    return value.trimmed();
}
QString Status() {
    TMonitorStatus s;
    Mode01->ReadMonitorStatus(s);
    return QStringLiteral("MIL %1, %2").arg(s.MilOn ? strOn : strOff).arg(s.DtcCount);
}
QString Readiness() {
    TMonitorStatus s;
    Mode01->ReadMonitorStatus(s);
    QStringList out;
    for (const TMonitorInfo& m : Monitors) {
        if (MonitorSupported(s, m)) {
            out << QString::fromLatin1(m.Label) + (MonitorComplete(s, m) ? "ok" : "running");
        }
    }
    return out.join(' ');
}
QString Pids() {
    ReadSupportedPids("01", "00", Mode01->SupportedPids);
    QStringList out;
    for (int i = 0; i < 32; ++i) {
        if (Mode01->SupportedPids[i]) {
            out << QStringLiteral("%1").arg(i + 1, 2, 16, QLatin1Char('0')).toUpper();
        }
    }
    return out.join(' ');
}
QString Stored() {
    return CodesText(Mode03->ReadStoredDtcs());
}
QString Pending() {
    return CodesText(Mode07->ReadPendingDtcs());
}
QString Clear() {
    return ClearDtcs() ? QStringLiteral("cleared") : QStringLiteral("not cleared");
}
QString FreezeCode() {
    return Mode02->ReadFreezeFrameDtc().Codes.join(' ');
}
QString Vin() {
    Mode09->Init();
    return Mode09->VIN;
}
QString CalIds() {
    Mode09->Init();
    return Mode09->CalIDs.join('|');
}
QString Cvns() {
    Mode09->Init();
    return Mode09->CVNs.join(' ');
}

struct TReplyCase {
    const char* what;
    TBus bus;
    const char* command;
    const char* reply;  // lines as the chip prints them, CR between them
    QString (*read)();
    const char* expected;
};

// Service $09 items, as their ECU sends them on CAN after the byte count.
#define VIN_CAN "014\r0: 49 02 01 57 56 57\r1: 5A 5A 5A 31 4A 5A 33\r2: 57 33 38 36 37 35 32"
#define CALIDS_CAN                                                                  \
    "023\r0: 49 04 02 30 36 41\r1: 39 30 36 30 33 32 48\r2: 4E 20 33 35 37 39 30\r" \
    "3: 36 41 39 30 36 30 33\r4: 32 48 4E 20 44 30 32\r5: 31 55 55 55 55 55 55"
#define CVNS_CAN "00B\r0: 49 06 02 5C 1E 7A\r1: 93 0F 42 D1 B6 55 55"
// One calibration ID each of two K-line ECUs, in four numbered messages.
#define CALID_A1 "49 04 01 30 36 41 39"
#define CALID_A2 "49 04 02 30 36 30 33"
#define CALID_A3 "49 04 03 32 48 4E 20"
#define CALID_A4 "49 04 04 33 35 37 39"
#define CALID_B1 "49 04 01 54 43 4D 31"
#define CALID_B2 "49 04 02 32 33 34 35"
#define CALID_B3 "49 04 03 36 37 38 39"
#define CALID_B4 "49 04 04 30 31 32 33"

const TReplyCase kCases[] = {
    // A value from the first line that answers the request.
    {"one ECU", TBus::Elm323, "010C", "41 0C 1A F8", Rpm, "1726"},
    {"other PID first", TBus::Elm323, "010C", "41 0D 32\r41 0C 1A F8", Rpm, "1726"},
    {"other PID only", TBus::Elm323, "010C", "41 0D 32", Rpm, "Error"},
    // Without headers nothing says which answer is the engine's: the ELM323
    // shows the first (and the log says they differ); an ELM327 that has no
    // way to hear the engine alone does not read the value.
    {"two ECUs", TBus::Elm323, "010C", "41 0C 1A F8\r41 0C 00 00", Rpm, "1726"},
    {"two ECUs", TBus::Elm327Can, "010C", "41 0C 1A F8\r41 0C 00 00", Rpm, "Error"},
    {"two ECUs that agree", TBus::Elm327Can, "010C", "41 0C 1A F8\r41 0C 1A F8", Rpm, "1726"},
    {"negative first", TBus::Elm327Can, "010C", "7F 01 12\r41 0C 1A F8", Rpm, "1726"},
    // Status words in front of data are not part of it; instead of data they
    // are no data.
    {"SEARCHING", TBus::Elm327Can, "010C", "SEARCHING...\r41 0C 1A F8", Rpm, "1726"},
    {"BUS INIT OK", TBus::Elm323, "010C", "BUS INIT: ...OK\r41 0C 1A F8", Rpm, "1726"},
    {"BUS INIT ERROR", TBus::Elm323, "010C", "BUS INIT: ...ERROR", Rpm, "Error"},
    {"SEARCHING, no car", TBus::Elm327Can, "010C", "SEARCHING...\rUNABLE TO CONNECT", Rpm, "Error"},
    {"STOPPED", TBus::Elm327Can, "010C", "STOPPED", Rpm, "Error"},
    {"NO DATA", TBus::Elm323, "010C", "NO DATA", Rpm, "Error"},
    {"BUS BUSY", TBus::Elm323, "010C", "BUS BUSY", Rpm, "Error"},
    {"CAN ERROR", TBus::Elm327Can, "010C", "CAN ERROR", Rpm, "Error"},
    {"BUS ERROR", TBus::Elm327KLine, "010C", "BUS ERROR", Rpm, "Error"},
    {"FB ERROR", TBus::Elm323, "010C", "FB ERROR", Rpm, "Error"},
    {"BUFFER FULL", TBus::Elm327Can, "010C", "41 0C 1A F8\rBUFFER FULL", Rpm, "Error"},
    {"DATA ERROR", TBus::Elm323, "010C", "DATA ERROR", Rpm, "Error"},
    {"<DATA ERROR", TBus::Elm323, "010C", "41 0C 1A F8 <DATA ERROR", Rpm, "Error"},
    {"?", TBus::Elm327Can, "010C", "?", Rpm, "Error"},
    // An interface error makes every line of its reply suspect.
    {"bad line, then a good one", TBus::Elm323, "010C", "41 0C 1A F8 <DATA ERROR\r41 0C 1A F8", Rpm, "Error"},

    // Monitor status: MIL on when any ECU has it on, the count is the sum.
    {"status", TBus::Elm323, "0101", "41 01 83 07 65 04", Status, "MIL On, 3"},
    {"transmission first", TBus::Elm323, "0101", "41 01 00 04 00 00\r41 01 83 07 65 04", Status, "MIL On, 3"},
    {"two ECUs with codes", TBus::Elm327Can, "0101", "41 01 82 07 65 04\r41 01 01 04 00 00", Status,
     "MIL On, 3"},
    {"status NO DATA", TBus::Elm327Can, "0101", "NO DATA", Status, "MIL Off, 0"},
    {"status SEARCHING", TBus::Elm327Can, "0101", "SEARCHING...\r41 01 83 07 65 04", Status, "MIL On, 3"},
    // A monitor is complete when every ECU that runs it has finished it.
    {"readiness", TBus::Elm327Can, "0101", "41 01 83 07 01 00\r41 01 00 44 00 00", Readiness,
     "Misfire:ok Fuel system:ok Components:running Catalyst:ok"},

    // Supported PIDs: any ECU's PID is supported.
    {"bitmaps joined", TBus::Elm323, "0100", "41 00 80 00 00 00\r41 00 08 18 00 00", Pids, "01 05 0C 0D"},
    {"bitmap after SEARCHING", TBus::Elm327Can, "0100", "SEARCHING...\r41 00 88 00 00 00", Pids, "01 05"},
    {"no bitmap", TBus::Elm327Can, "0100", "UNABLE TO CONNECT", Pids, ""},

    // Stored codes: three a line on the K-line, a count byte first on CAN.
    {"K-line codes", TBus::Elm323, "03", "43 01 33 03 00 04 20\r43 04 42 00 00 00 00", Stored,
     "P0133 P0300 P0420 P0442"},
    {"K-line codes, ELM327", TBus::Elm327KLine, "03", "43 01 33 03 00 04 20", Stored, "P0133 P0300 P0420"},
    {"CAN count byte", TBus::Elm327Can, "03", "43 02 01 33 03 00", Stored, "P0133 P0300"},
    {"CAN three codes", TBus::Elm327Can, "03", "43 03 01 33 03 00 04 20", Stored, "P0133 P0300 P0420"},
    {"CAN multi-frame", TBus::Elm327Can, "03", "008\r0: 43 03 01 33 03 00\r1: 04 20 55 55 55 55 55", Stored,
     "P0133 P0300 P0420"},
    {"CAN none", TBus::Elm327Can, "03", "43 00", Stored, ""},
    {"CAN two ECUs, union", TBus::Elm327Can, "03", "43 02 01 33 03 00\r43 02 07 00 01 33", Stored,
     "P0133 P0300 P0700"},
    {"K-line two ECUs", TBus::Elm323, "03", "43 01 33 00 00 00 00\r43 07 00 00 00 00 00", Stored,
     "P0133 P0700"},
    {"codes NO DATA", TBus::Elm327Can, "03", "NO DATA", Stored, "not read (no answer: NO DATA)"},
    {"CAN frame lost", TBus::Elm327Can, "03", "008\r0: 43 03 01 33 03 00\r2: 04 20 55 55 55 55 55", Stored,
     "not read (not a code message: 2: 04 20 55 55 55 55 55)"},
    // Two ECUs' frames mixed: the second message begins before the first is
    // whole, and without headers no frame tells whose it is.
    {"CAN two ECUs' frames mixed", TBus::Elm327Can, "03",
     "008\r0: 43 03 01 33 03 00\r00A\r0: 43 04 07 00 07 01\r1: 04 20 55 55 55 55 55\r"
     "1: 07 02 07 03 55 55 55\r43 01 07 05",
     Stored, "P0705 may be incomplete (not a code message: 00A)"},

    // Pending codes: off CAN three a line without a count byte, as stored
    // codes are; there a line with an odd number of bytes after "47" is a
    // count byte and its codes. On CAN a count byte first.
    {"pending", TBus::Elm323, "07", "47 01 71 04 56 00 00", Pending, "P0171 P0456"},
    {"pending, ELM327", TBus::Elm327KLine, "07", "47 01 71 04 56 00 00", Pending, "P0171 P0456"},
    {"pending", TBus::Elm327J1850, "07", "47 01 71 04 56 00 00", Pending, "P0171 P0456"},
    {"pending, protocol unknown", TBus::Elm327Unknown, "07", "47 01 71 04 56 00 00", Pending, "P0171 P0456"},
    {"pending, four in two lines", TBus::Elm323, "07", "47 01 71 04 56 03 00\r47 04 20 00 00 00 00", Pending,
     "P0171 P0456 P0300 P0420"},
    {"pending, three", TBus::Elm327KLine, "07", "47 01 71 04 56 03 00", Pending, "P0171 P0456 P0300"},
    {"pending, two ECUs", TBus::Elm327KLine, "07", "47 07 15 00 00 00 00\r47 01 71 04 56 00 00", Pending,
     "P0715 P0171 P0456"},
    {"pending, two ECUs", TBus::Elm327J1850, "07", "47 01 71 00 00 00 00\r47 07 05 00 00 00 00", Pending,
     "P0171 P0705"},
    {"pending none", TBus::Elm323, "07", "47 00 00 00 00 00 00", Pending, ""},
    {"pending none", TBus::Elm327J1850, "07", "47 00 00 00 00 00 00", Pending, ""},
    {"pending, line cut short", TBus::Elm323, "07", "47 01 71 04 56", Pending,
     "not read (not a code message: 47 01 71 04 56)"},
    // (Neither a block, nor a count of 7 with one code "P0500".)
    {"pending, one line cut short", TBus::Elm327KLine, "07", "47 01 71 04 56 00 00\r47 07 05 00", Pending,
     "P0171 P0456 may be incomplete (not a code message: 47 07 05 00)"},
    {"pending count form", TBus::Elm323, "07", "47 02 01 71 04 56", Pending, "P0171 P0456"},
    {"pending count form, padded", TBus::Elm323, "07", "47 02 01 23 04 56 00 00", Pending, "P0123 P0456"},
    {"pending count form, none", TBus::Elm323, "07", "47 00", Pending, ""},
    {"pending count form, three", TBus::Elm327KLine, "07", "47 03 01 71 04 56 03 00", Pending,
     "P0171 P0456 P0300"},
    {"pending count form", TBus::Elm327J1850, "07", "47 02 01 71 04 56", Pending, "P0171 P0456"},
    {"pending count form beside the layout of 43", TBus::Elm327KLine, "07",
     "47 01 71 00 00 00 00\r47 01 07 05", Pending, "P0171 P0705"},
    {"pending count form, something past its codes", TBus::Elm323, "07", "47 01 01 71 04", Pending,
     "not read (not a code message: 47 01 01 71 04)"},
    {"pending, CAN", TBus::Elm327Can, "07", "47 02 01 71 04 56", Pending, "P0171 P0456"},
    {"pending, CAN: the count byte comes first", TBus::Elm327Can, "07", "47 01 71 04 56 00 00", Pending,
     "C3104"},
    {"pending two ECUs", TBus::Elm327Can, "07", "47 01 01 71\r47 01 07 05", Pending, "P0171 P0705"},
    {"pending STOPPED", TBus::Elm327Can, "07", "STOPPED", Pending, "not read (interface error: STOPPED)"},

    // The clear is confirmed when every answering ECU says "44".
    {"clear", TBus::Elm323, "04", "44", Clear, "cleared"},
    {"clear two ECUs", TBus::Elm327Can, "04", "44\r44", Clear, "cleared"},
    {"clear refused by one", TBus::Elm327Can, "04", "44\r7F 04 22", Clear, "not cleared"},
    {"clear NO DATA", TBus::Elm327Can, "04", "NO DATA", Clear, "not cleared"},
    {"clear after SEARCHING", TBus::Elm327Can, "04", "SEARCHING...\r44", Clear, "cleared"},

    {"freeze frame code", TBus::Elm327Can, "020200", "42 02 00 00 00\r42 02 00 01 33", FreezeCode, "P0133"},
    {"freeze frame code, second ECU", TBus::Elm327Can, "020200", "7F 02 12\r42 02 00 01 33", FreezeCode,
     "P0133"},

    // Vehicle information from the ECU that answers it.
    {"CAN VIN", TBus::Elm327Can, "0902", VIN_CAN, Vin, "WVWZZZ1JZ3W386752"},
    {"CAN VIN, second ECU refuses", TBus::Elm327Can, "0902", "7F 09 12\r" VIN_CAN, Vin, "WVWZZZ1JZ3W386752"},
    {"CAN VIN, frame lost", TBus::Elm327Can, "0902", "014\r0: 49 02 01 57 56 57\r2: 57 33 38 36 37 35 32",
     Vin, "not read (not a VIN message: 2: 57 33 38 36 37 35 32)"},
    {"CAN VIN, cut short", TBus::Elm327Can, "0902", "014\r0: 49 02 01 57 56 57\r1: 5A 5A 5A 31 4A 5A 33", Vin,
     "not read (not a VIN message: 1: 5A 5A 5A 31 4A 5A 33)"},
    {"CAN VIN, NO DATA", TBus::Elm327Can, "0902", "NO DATA", Vin, "not read (no answer: NO DATA)"},
    {"CAN VINs of two ECUs in turn", TBus::Elm327Can, "0902",
     VIN_CAN "\r014\r0: 49 02 01 31 47 31\r1: 4A 43 35 34 34 34 52\r2: 37 32 35 32 33 36 37", Vin,
     "WVWZZZ1JZ3W386752"},
    {"CAN VINs of two ECUs mixed", TBus::Elm327Can, "0902",
     "014\r0: 49 02 01 57 56 57\r014\r0: 49 02 01 31 47 31\r1: 5A 5A 5A 31 4A 5A 33\r"
     "2: 57 33 38 36 37 35 32\r1: 4A 43 35 34 34 34 52\r2: 37 32 35 32 33 36 37",
     Vin, "not read (not a VIN message: 014)"},
    {"CAN calibration IDs", TBus::Elm327Can, "0904", CALIDS_CAN, CalIds, "06A906032HN 3579|06A906032HN D021"},
    {"CAN CVNs", TBus::Elm327Can, "0906", CVNS_CAN, Cvns, "5C1E7A93 0F42D1B6"},
    // On the K-line two ECUs' numbered messages may take turns; without
    // headers no message says whose it is.
    {"K-line calibration IDs of two ECUs in turn", TBus::Elm323, "0904",
     CALID_A1 "\r" CALID_A2 "\r" CALID_A3 "\r" CALID_A4 "\r" CALID_B1 "\r" CALID_B2 "\r" CALID_B3
              "\r" CALID_B4,
     CalIds, "06A906032HN 3579"},
    {"K-line calibration IDs of two ECUs mixed", TBus::Elm323, "0904",
     CALID_A1 "\r" CALID_B1 "\r" CALID_A2 "\r" CALID_B2 "\r" CALID_A3 "\r" CALID_B3 "\r" CALID_A4
              "\r" CALID_B4,
     CalIds, "not read (messages of several ECUs mixed)"},
    {"K-line calibration IDs, the second ECU's first in between", TBus::Elm327KLine, "0904",
     CALID_A1 "\r" CALID_B1 "\r" CALID_B2 "\r" CALID_A2 "\r" CALID_A3 "\r" CALID_A4, CalIds,
     "not read (messages of several ECUs mixed)"},
    // A clone that prints its replies in lower case reads as the ELM chips
    // do; its words are still words.
    {"lower case", TBus::Elm323, "010C", "41 0c 1a f8", Rpm, "1726"},
    {"lower case, two ECUs that agree", TBus::Elm327Can, "010C", "41 0c 1a f8\r41 0C 1A F8", Rpm, "1726"},
    {"lower case, searching", TBus::Elm327Can, "010C", "searching...\r41 0c 1a f8", Rpm, "1726"},
    {"lower case, no data", TBus::Elm327Can, "010C", "no data", Rpm, "Error"},
    {"lower case, bad line", TBus::Elm323, "010C", "41 0c 1a f8 <data error", Rpm, "Error"},
    {"lower case, status", TBus::Elm327KLine, "0101", "41 01 83 07 6d 04", Status, "MIL On, 3"},
    {"lower case, bitmap", TBus::Elm327Can, "0100", "41 00 88 18 00 00", Pids, "01 05 0C 0D"},
    {"lower case, stored codes", TBus::Elm323, "03", "43 01 3a 0b 00 c1 a2", Stored, "P013A P0B00 U01A2"},
    {"lower case, stored codes", TBus::Elm327Can, "03", "43 02 01 3a c1 a2", Stored, "P013A U01A2"},
    {"lower case, pending codes", TBus::Elm327J1850, "07", "47 01 7a 04 5b 00 00", Pending, "P017A P045B"},
    {"lower case, pending before stopped", TBus::Elm323, "07", "47 01 7a 04 5b 00 00\rstopped", Pending,
     "P017A P045B may be incomplete (interface error: stopped)"},
    {"lower case, no data for codes", TBus::Elm323, "07", "no data", Pending,
     "not read (no answer: no data)"},
    {"lower case, CAN VIN", TBus::Elm327Can, "0902",
     "014\r0: 49 02 01 57 56 57\r1: 5a 5a 5a 31 4a 5a 33\r2: 57 33 38 36 37 35 32", Vin, "WVWZZZ1JZ3W386752"},
    {"lower case, CVNs", TBus::Elm327Can, "0906", "00b\r0: 49 06 02 5c 1e 7a\r1: 93 0f 42 d1 b6 55 55", Cvns,
     "5C1E7A93 0F42D1B6"},
    // An ELM327 that cannot name the protocol: the replies tell the layout.
    {"stored codes, CAN", TBus::Elm327Unknown, "03", "43 03 01 33 03 00 04 20", Stored, "P0133 P0300 P0420"},
    {"stored codes, CAN, two", TBus::Elm327Unknown, "03", "43 02 01 33 03 00", Stored, "P0133 P0300"},
    {"stored codes, CAN multi-frame", TBus::Elm327Unknown, "03",
     "008\r0: 43 03 01 33 03 00\r1: 04 20 55 55 55 55 55", Stored, "P0133 P0300 P0420"},
    {"stored codes, K-line", TBus::Elm327Unknown, "03", "43 01 33 03 00 04 20\r43 04 42 00 00 00 00", Stored,
     "P0133 P0300 P0420 P0442"},
    {"VIN, CAN", TBus::Elm327Unknown, "0902", VIN_CAN, Vin, "WVWZZZ1JZ3W386752"},
    {"CVNs, CAN", TBus::Elm327Unknown, "0906", CVNS_CAN, Cvns, "5C1E7A93 0F42D1B6"},
    {"VIN, K-line", TBus::Elm327Unknown, "0902",
     "49 02 01 00 00 00 57\r49 02 02 56 57 5A 5A\r49 02 03 5A 31 4A 5A\r49 02 04 33 57 33 38\r"
     "49 02 05 36 37 35 32",
     Vin, "WVWZZZ1JZ3W386752"},
    {"K-line VIN", TBus::Elm323, "0902",
     "49 02 01 00 00 00 57\r49 02 02 56 57 5A 5A\r49 02 03 5A 31 4A 5A\r49 02 04 33 57 33 38\r"
     "49 02 05 36 37 35 32",
     Vin, "WVWZZZ1JZ3W386752"},
};

void PrintTo(const TReplyCase& c, std::ostream* os) {
    *os << BusName(c.bus) << ": " << c.what;
}

class CleanedReplies : public ServiceTest, public ::testing::WithParamInterface<TReplyCase> {};

TEST_P(CleanedReplies, GiveTheCarsValuesOrNoData) {
    const TReplyCase& c = GetParam();
    ChipFamily = c.bus == TBus::Elm323 ? TChipFamily::Elm323 : TChipFamily::Elm327;
    ObdProtocol = c.bus == TBus::Elm327Can     ? 6
                  : c.bus == TBus::Elm327KLine ? 3
                  : c.bus == TBus::Elm327J1850 ? 2
                                               : 0;
    // Service $09 items are asked for only when the bitmap has them.
    if (c.bus == TBus::Elm327Can) {
        answer("0900", "49 00 54 00 00 00");
    } else {
        answer("0900", "49 00 01 54 00 00 00");
    }
    answer(c.command, c.reply);
    EXPECT_EQ(c.read(), QString::fromLatin1(c.expected));
}

INSTANTIATE_TEST_SUITE_P(BothFamilies, CleanedReplies, ::testing::ValuesIn(kCases));

}  // namespace

// The layout is the chip's and the protocol's, decided in one place.
TEST(ReplyLayout, IsCanOnlyForAnElm327OnIso15765) {
    struct Case {
        const char* identity;
        int protocol;
        TReplyLayout layout;
    };
    const Case cases[] = {
        {"ELM323 v1.1", 6, TReplyLayout::KLine}, {"ELM327 v1.5", 6, TReplyLayout::Can},
        {"ELM327 v2.1", 9, TReplyLayout::Can},   {"ELM327 v1.5", 3, TReplyLayout::KLine},
        {"ELM327 v1.5", 2, TReplyLayout::KLine}, {"ELM327 v1.5", 0, TReplyLayout::Unknown},
        {"OBDII v1.5", 6, TReplyLayout::KLine},  {"ELM329 v2.2", 6, TReplyLayout::Can},
        {"elm327 v1.5", 6, TReplyLayout::Can},   {"elm329 v2.2", 6, TReplyLayout::Can},  // lower-case clones
    };
    for (const Case& c : cases) {
        IdentifyChip(c.identity);
        ObdProtocol = c.protocol;
        EXPECT_EQ(ReplyLayout(), c.layout) << c.identity << " " << c.protocol;
    }
    IdentifyChip(QString());
}

TEST(ProtocolOfReply, ReadsTheNumberWithOrWithoutTheAutomaticMark) {
    const std::pair<const char*, int> cases[] = {{"6", 6},  {"A6", 6},    {"A3", 3}, {"C", 12},
                                                 {"A0", 0}, {"0", 0},     {"?", 0},  {"Error", 0},
                                                 {"", 0},   {"A6 A6", 0}, {"a6", 6}, {"c", 12}};
    for (const auto& [reply, protocol] : cases) {
        EXPECT_EQ(ProtocolOfReply(reply), protocol) << reply;
    }
    EXPECT_EQ(ProtocolName(6), "ISO 15765-4 (CAN 11/500)");
    EXPECT_EQ(ProtocolName(0), "");
}

TEST_F(ServiceTest, AnElm327SearchesTheProtocolAndAnElm323IsNotAsked) {
    answer("ATSP0", "OK");
    answer("0100", "SEARCHING...\r41 00 BE 3E B8 11");
    answer("ATDPN", "A6");
    answer("ATH1", "OK");
    IdentifyChip("ELM323 v1.1");
    EXPECT_TRUE(SetUpProtocol().Line.isEmpty());
    EXPECT_TRUE(ecu->requests.isEmpty());
    EXPECT_EQ(ReplyLayout(), TReplyLayout::KLine);

    IdentifyChip("ELM327 v1.5");
    const TProtocolStep step = SetUpProtocol();
    EXPECT_TRUE(step.Known);
    EXPECT_EQ(step.Line, "Protocol: ISO 15765-4 (CAN 11/500)");
    // Headers on, once the protocol is known, so that every answer names its ECU.
    EXPECT_EQ(ecu->requests, QStringList({"ATSP0", "0100", "ATDPN", "ATH1"}));
    EXPECT_EQ(ReplyLayout(), TReplyLayout::Can);
    EXPECT_EQ(ReplyHeaders(), THeaderForm::Can11);

    // A clone that refuses them is read without.
    answer("ATH1", "?");
    ASSERT_TRUE(SetUpProtocol().Known);
    EXPECT_EQ(ReplyHeaders(), THeaderForm::None);
    answer("ATH1", "OK");

    // A chip that cannot name the protocol leaves the replies to tell it.
    answer("ATDPN", "?");
    const TProtocolStep unknown = SetUpProtocol();
    EXPECT_FALSE(unknown.Known);
    EXPECT_EQ(unknown.Line, "Protocol: ?");
    EXPECT_EQ(ReplyLayout(), TReplyLayout::Unknown);
    // Their form would follow the protocol: without one, no headers.
    EXPECT_FALSE(ecu->requests.mid(ecu->requests.lastIndexOf("ATDPN")).contains("ATH1"));
    EXPECT_EQ(ReplyHeaders(), THeaderForm::None);

    // No car: the search's own words.
    answer("0100", "SEARCHING...\rUNABLE TO CONNECT");
    answer("ATDPN", "A0");
    const TProtocolStep noCar = SetUpProtocol();
    EXPECT_FALSE(noCar.Known);
    EXPECT_EQ(noCar.Line, "Protocol: UNABLE TO CONNECT");
}

// The demo table is an ELM323's, whatever chip the last run found.
TEST_F(ServiceTest, DemoRepliesAreReadAsAnElm323s) {
    answer("ATSP0", "OK");
    answer("0100", "41 00 BE 3E B8 11");
    answer("ATDPN", "A6");
    answer("ATH1", "OK");
    IdentifyChip("ELM327 v1.5");
    ASSERT_TRUE(SetUpProtocol().Known);
    ASSERT_EQ(ReplyLayout(), TReplyLayout::Can);
    useDemo();
    EXPECT_EQ(ReplyLayout(), TReplyLayout::KLine);
    EXPECT_EQ(ReplyHeaders(), THeaderForm::None);
    EXPECT_EQ(Mode03->ReadStoredDtcs().Codes.size(), 15);
}
