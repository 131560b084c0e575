// The configuration of a simulated chip and car: what the scenario file says, filled in from the
// built-in default car for everything a file leaves out.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sim/Faults.h"

#include "sim/TextFile.h"

namespace elmsim {

using Bytes = std::vector<std::uint8_t>;

// The car's protocol: the K-line ones an ELM323 speaks, which differ in the init the ECU wants and
// in the header, and ISO 15765-4 CAN at 500 kbit/s with 11-bit or 29-bit identifiers, which only the
// ELM327 speaks.
enum class Protocol { Iso9141, KwpSlow, KwpFast, Can11_500, Can29_500 };

inline bool isCan(Protocol protocol) {
    return protocol == Protocol::Can11_500 || protocol == Protocol::Can29_500;
}

// The chip on the interface: the ELM323 (K-line only) or the ELM327 (its commands for the protocol,
// the automatic search, CAN frames).
enum class ChipFamily { Elm323, Elm327 };

// The ELM327's number for a protocol (ATSP, ATDPN) and its name (ATDP).
int protocolNumber(Protocol protocol);
const char* protocolName(int number);

// Off CAN, the layout of services $07 and $0A: that of service $03, three codes a message padded
// with 00 00 and no count byte, as SAE J1979 gives it for ISO 9141-2, ISO 14230-4 and SAE J1850
// (service $07: "reported in the same format as the DTCs in service $03", each message filled to
// seven data bytes with $00); or a count byte and all codes in one message, as a few ECUs send them.
// On CAN both services always carry the count byte.
enum class PendingLayout { CountByte, Blocks };

// Service $09 layout: K-line messages with a message number each (VIN in five messages), or one
// joined message (a count or number byte and all data bytes) as a CAN ECU would send after reassembly.
enum class InfoLayout { KLine, Joined };

inline constexpr const char* kElm323Id = "ELM323 v1.1";
inline constexpr const char* kElm327Id = "ELM327 v1.5";

struct ChipConfig {
    ChipFamily family = ChipFamily::Elm323;
    std::string id = kElm323Id;
    bool linefeeds = true;        // level of the LFmode pin at power-up
    bool busInitMessage = false;  // print "BUS INIT: ...OK" before the first OBD reply
    int busInitMs = 0;            // how long the bus initialisation takes (not in fast mode)
    Protocol protocol = Protocol::Iso9141;
    // ELM327: the number of answers after the request ("010C1"), taken from v1.3 on; off: "?" to it
    // whatever the identity says, as from a clone that claims a version it does not implement.
    bool countDigit = true;
    // `count-digit = ignored`: the digit taken without "?" and no use made of it, the chip waiting for
    // further ECUs as after a request without it, as some clones do.
    bool countDigitIgnored = false;
    // ELM327: adaptive timing (ATAT1, ATAT2); off: the chip takes ATAT0/1/2 with OK and still waits ST
    // after every answer, as clones do that leave the feature out.
    bool adaptiveTiming = true;
    // ELM327 clones that leave headers off: "?" to ATH1; ATE0 answered OK with the echo left on; the
    // first search after a reset ends in UNABLE TO CONNECT (ATDPN then "A0") and the next one finds the car.
    bool refusesHeaders = false;
    bool keepsEcho = false;
    bool firstSearchFails = false;
    // The replies to OBD requests in lower case, hex digits and words alike ("7e8 03 41 05 7b",
    // "no data"), as some clones print them; the replies to AT commands stay as the ELM chips print
    // them.
    bool lowerCase = false;
    // `lower-case = all`: the replies to AT commands in lower case too ("ok", "elm327 v1.5", "a6").
    bool lowerCaseAt = false;
    bool operator==(const ChipConfig&) const = default;
};

struct DriveConfig {
    double fixedTime = -1;  // >= 0: the drive cycle stands still at this time (s)
    double startAt = 0;     // where in the cycle the clock starts (s)
    double timeScale = 1;   // drive-cycle seconds per wall-clock second
    double ambientC = 20;
    std::uint32_t seed = 1;  // sensor noise and chance faults
    bool ignition = true;    // off: no ECU answers, the bus init fails
    bool operator==(const DriveConfig&) const = default;
};

// One control unit of the car.
struct EcuConfig {
    std::string name;
    std::uint8_t address = 0x10;
    std::uint16_t canId = 0;          // its 11-bit CAN reply identifier; 0: $7E8 + its place on the bus
    std::set<std::uint8_t> services;  // SIDs it answers
    std::set<std::uint8_t> pids;      // service $01 PIDs (bitmap PIDs are implied)
    // PIDs its bitmaps list that it never answers: SAE J1979 has an ECU answer every PID its bitmap
    // lists, but a real one may not.
    std::set<std::uint8_t> listedOnly;
    std::map<std::uint8_t, Bytes> fixedPids;  // raw data bytes instead of the drive model
    std::map<std::uint8_t, Bytes> framePids;  // raw data bytes of a PID in the freeze frame
    std::vector<std::uint16_t> storedCodes;   // two-byte DTCs
    std::vector<std::uint16_t> pendingCodes;
    std::vector<std::uint16_t> permanentCodes;  // service $0A; a clear leaves them
    bool mil = false;
    bool freezeFrame = false;                // a freeze frame 0 is stored
    std::uint16_t freezeCode = 0;            // the DTC that stored it
    double freezeAt = 150;                   // drive-cycle time the frame was taken at
    std::set<std::uint8_t> freezePids;       // PIDs in the frame besides $02
    std::uint8_t continuousMonitors = 0;     // PID $01 byte B, bits 0-2
    std::uint8_t nonContinuousMonitors = 0;  // PID $01 byte C
    std::uint8_t incompleteMonitors = 0;     // PID $01 byte D until the first clear
    std::uint8_t incompleteContinuous = 0;   // PID $01 byte B bits 4-6 until the first clear
    bool diesel = false;                     // PID $01 byte B bit 3
    std::string vin;                         // empty: no service $09 VIN
    std::vector<std::string> calIds;         // 16 characters at most each
    std::vector<std::uint32_t> cvns;
    std::map<std::uint8_t, Bytes> tests06;  // service $06 TID -> bytes after the TID
    // Service $06 on CAN: MID -> its tests, eight bytes each (TID, unit and scaling ID, value,
    // minimum, maximum); the reply puts the MID in front of every one.
    std::map<std::uint8_t, Bytes> mids06;
    std::set<std::uint8_t> tids08;                          // service $08 TIDs
    bool refuseClear = false;                               // $04 gets 7F 04 22
    bool negativeResponses = false;                         // 7F SS 11/12 instead of silence
    PendingLayout pendingLayout = PendingLayout::Blocks;    // service $07 off CAN
    PendingLayout permanentLayout = PendingLayout::Blocks;  // service $0A off CAN
    InfoLayout infoLayout = InfoLayout::KLine;
    // Zero bytes in front of the VIN in its one message (CAN, joined): "49 02 01 00 00 00" and the 17
    // characters, as some CAN ECUs send it.
    int vinPadding = 0;
    // The order in which the five numbered K-line messages of the VIN go out ("2 1 3 5 4"); a number
    // left out is not sent. Empty: 1 to 5.
    std::vector<std::uint8_t> vinOrder;
    bool infoBitmap = true;  // off: PID $00 of service $09 gets no answer, the items do
    // Its answer time: on CAN after the request, on the K-line after the bus went quiet (its P2); -1:
    // the chip's ECU delay (on CAN later for later ECUs). The ECU with the shorter time answers first.
    int answerMs = -1;
    int maxPids = 6;  // PIDs of one service $01 request it answers (the first it supports)
    bool operator==(const EcuConfig&) const = default;
};

struct Scenario {
    ChipConfig chip;
    DriveConfig drive;
    std::vector<EcuConfig> ecus;
    std::vector<FaultRule> faults;
    int disappearAfter = 0;
    bool operator==(const Scenario&) const = default;
};

// The car that runs when no scenario is given: one engine ECU with stored and pending codes, a
// freeze frame and the MIL on.
Scenario defaultScenario();

// An ECU that a scenario adds by name, before its keys are applied.
EcuConfig newEcu(std::string name, std::uint8_t address);

// Applies a scenario text to `scenario` (normally the default car). Errors name source:line.
bool applyScenario(std::string_view text, std::string_view sourceName, Scenario& scenario,
                   std::string* error);
// The same from a file, a line at a time: a regular file within limits, or an error that says
// what the file is ("is a FIFO (a named pipe), ...").
bool applyScenarioFile(const std::string& path, Scenario& scenario, std::string* error,
                       const FileLimits& limits = {});

// Makes the chip an ELM327 on a CAN car (the --chip elm327 option): its identity unless a scenario
// gave another, and protocol 6 unless the scenario chose a protocol for an ELM327 itself.
void useElm327(Scenario& scenario);

// "P0133" <-> 0x0133 as SAE J2012 packs a DTC into two bytes.
bool parseDtc(std::string_view text, std::uint16_t& code);
std::string dtcText(std::uint16_t code);

}  // namespace elmsim
