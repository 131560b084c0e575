#include "sim/Scenario.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "sim/TextFile.h"
#include "sim/Vehicle.h"

namespace elmsim {
namespace {

// The letters of a DTC's two top bits: powertrain, chassis, body, network.
constexpr char kSystems[] = {'P', 'C', 'B', 'U'};

constexpr const char* kContinuous[] = {"misfire", "fuel", "components"};
constexpr const char* kNonContinuous[] = {"catalyst", "heated-catalyst", "evap", "secondary-air", "ac",
                                          "o2",       "o2-heater",       "egr"};

std::string trim(std::string_view s) {
    auto b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos)
        return {};
    auto e = s.find_last_not_of(" \t\r");
    return std::string(s.substr(b, e - b + 1));
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::string> words(std::string_view s) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == ',' || c == ' ' || c == '\t') {
            if (!cur.empty())
                out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        out.push_back(cur);
    return out;
}

bool hexNumber(std::string_view s, unsigned max, unsigned& value) {
    if (s.empty())
        return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, 16);
    return ec == std::errc() && end == s.data() + s.size() && value <= max;
}

bool number(const std::string& s, double& value) {
    char* end = nullptr;
    value = std::strtod(s.c_str(), &end);
    return !s.empty() && end == s.c_str() + s.size();
}

bool onOff(const std::string& s, bool& value) {
    std::string v = lower(s);
    if (v == "on" || v == "yes" || v == "true" || v == "1")
        return value = true, true;
    if (v == "off" || v == "no" || v == "false" || v == "0")
        return value = false, true;
    return false;
}

// "01 03-15 1C": hex bytes and ranges.
bool hexSet(const std::string& s, std::set<std::uint8_t>& out) {
    out.clear();
    for (const std::string& w : words(s)) {
        auto dash = w.find('-');
        unsigned a = 0, b = 0;
        if (dash == std::string::npos) {
            if (!hexNumber(w, 0xFF, a))
                return false;
            b = a;
        } else if (!hexNumber(std::string_view(w).substr(0, dash), 0xFF, a) ||
                   !hexNumber(std::string_view(w).substr(dash + 1), 0xFF, b) || b < a) {
            return false;
        }
        for (unsigned v = a; v <= b; ++v) out.insert(static_cast<std::uint8_t>(v));
    }
    return true;
}

bool hexBytes(const std::string& s, Bytes& out) {
    out.clear();
    std::string digits;
    for (char c : s)
        if (c != ' ' && c != ',')
            digits += c;
    if (digits.empty() || digits.size() % 2)
        return false;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        unsigned v = 0;
        if (!hexNumber(std::string_view(digits).substr(i, 2), 0xFF, v))
            return false;
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return true;
}

bool codes(const std::string& s, std::vector<std::uint16_t>& out) {
    out.clear();
    for (const std::string& w : words(s)) {
        if (lower(w) == "none")
            continue;
        std::uint16_t c = 0;
        if (!parseDtc(w, c))
            return false;
        out.push_back(c);
    }
    return true;
}

template <std::size_t N>
bool monitorBits(const std::string& s, const char* const (&names)[N], std::uint8_t& out) {
    out = 0;
    for (const std::string& w : words(s)) {
        if (lower(w) == "none")
            continue;
        auto it = std::find(std::begin(names), std::end(names), lower(w));
        if (it == std::end(names))
            return false;
        out |= static_cast<std::uint8_t>(1 << (it - std::begin(names)));
    }
    return true;
}

// "misfire evap": monitors of either kind, each kind to its own bits.
bool incompleteBits(const std::string& s, std::uint8_t& continuous, std::uint8_t& nonContinuous) {
    continuous = nonContinuous = 0;
    for (const std::string& w : words(s)) {
        std::uint8_t c = 0, n = 0;
        if (!monitorBits(w, kContinuous, c) && !monitorBits(w, kNonContinuous, n))
            return false;
        continuous |= c;
        nonContinuous |= n;
    }
    return true;
}

std::string hex2(unsigned v) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", v & 0xFFu);
    return buf;
}

bool validVin(const std::string& vin) {
    if (vin.size() != 17)
        return false;
    for (char c : vin)
        if (!(std::isdigit(static_cast<unsigned char>(c)) ||
              (c >= 'A' && c <= 'Z' && c != 'I' && c != 'O' && c != 'Q')))
            return false;
    return true;
}

// [ecu] keys that each set one member the same way.
constexpr std::pair<const char*, std::set<std::uint8_t> EcuConfig::*> kHexSetKeys[] = {
    {"services", &EcuConfig::services},      {"pids", &EcuConfig::pids},
    {"listed-only", &EcuConfig::listedOnly}, {"freeze-pids", &EcuConfig::freezePids},
    {"tids08", &EcuConfig::tids08},
};
constexpr std::pair<const char*, std::vector<std::uint16_t> EcuConfig::*> kCodeKeys[] = {
    {"stored", &EcuConfig::storedCodes},
    {"pending", &EcuConfig::pendingCodes},
    {"permanent", &EcuConfig::permanentCodes},
};
constexpr std::pair<const char*, bool EcuConfig::*> kSwitchKeys[] = {
    {"mil", &EcuConfig::mil},
    {"diesel", &EcuConfig::diesel},
    {"negative-responses", &EcuConfig::negativeResponses},
    {"info-bitmap", &EcuConfig::infoBitmap},
};

struct Parser {
    Parser(Scenario& scenario, std::string_view sourceName) : sc(scenario), source(sourceName) {}

    Scenario& sc;
    std::string source;
    int line = 0;
    std::string error;
    std::string section;
    EcuConfig* ecu = nullptr;

    bool fail(const std::string& message) {
        error = source + ":" + std::to_string(line) + ": " + message;
        return false;
    }

    bool startSection(const std::string& name) {
        std::vector<std::string> parts = words(name);
        if (parts.empty())
            return fail("empty section name");
        section = lower(parts[0]);
        ecu = nullptr;
        if (section == "chip" || section == "drive" || section == "faults")
            return parts.size() == 1 || fail("unexpected '" + parts[1] + "'");
        if (section != "ecu")
            return fail("unknown section [" + name + "]");
        if (parts.size() != 2)
            return fail("an ECU section is [ecu NAME]");
        for (EcuConfig& e : sc.ecus)
            if (e.name == parts[1])
                ecu = &e;
        if (!ecu) {
            std::uint8_t addr = 0x10;
            while (std::any_of(sc.ecus.begin(), sc.ecus.end(),
                               [&](const EcuConfig& e) { return e.address == addr; }))
                addr = static_cast<std::uint8_t>(addr + 8);
            sc.ecus.push_back(newEcu(parts[1], addr));
            ecu = &sc.ecus.back();
        }
        return true;
    }

    bool chipKey(const std::string& key, const std::string& value) {
        ChipConfig& c = sc.chip;
        double n = 0;
        if (key == "id")
            return !value.empty() ? (c.id = value, true) : fail("empty id");
        if (key == "family") {
            std::string v = lower(value);
            if (v == "elm323" || v == "elm327") {
                const bool was327 = c.family == ChipFamily::Elm327;
                c.family = v == "elm327" ? ChipFamily::Elm327 : ChipFamily::Elm323;
                // The identity follows the family unless a scenario named one of its own.
                if (c.id == (was327 ? kElm327Id : kElm323Id))
                    c.id = c.family == ChipFamily::Elm327 ? kElm327Id : kElm323Id;
                return true;
            }
            return fail("family is elm323 or elm327");
        }
        if (key == "linefeeds")
            return onOff(value, c.linefeeds) || fail("linefeeds is on or off");
        if (key == "bus-init-message")
            return onOff(value, c.busInitMessage) || fail("bus-init-message is on or off");
        if (key == "bus-init-ms")
            // Within an int: a time past it is no time to wait.
            return (number(value, n) && n >= 0 && n <= 2147483647.0)
                       ? (c.busInitMs = static_cast<int>(n), true)
                       : fail("bad bus-init-ms");
        if (key == "protocol") {
            std::string v = lower(value);
            if (v == "iso9141")
                return c.protocol = Protocol::Iso9141, true;
            if (v == "kwp-slow")
                return c.protocol = Protocol::KwpSlow, true;
            if (v == "kwp-fast")
                return c.protocol = Protocol::KwpFast, true;
            if (v == "can11-500")
                return c.protocol = Protocol::Can11_500, true;
            if (v == "can29-500")
                return c.protocol = Protocol::Can29_500, true;
            return fail("protocol is iso9141, kwp-slow, kwp-fast, can11-500 or can29-500");
        }
        if (key == "count-digit") {
            c.countDigitIgnored = value == "ignored";
            if (c.countDigitIgnored) {
                c.countDigit = true;
                return true;
            }
            return onOff(value, c.countDigit) || fail("count-digit is on, off or ignored");
        }
        if (key == "adaptive-timing")
            return onOff(value, c.adaptiveTiming) || fail("adaptive-timing is on or off");
        if (key == "refuses-headers")
            return onOff(value, c.refusesHeaders) || fail("refuses-headers is on or off");
        if (key == "keeps-echo")
            return onOff(value, c.keepsEcho) || fail("keeps-echo is on or off");
        if (key == "first-search-fails")
            return onOff(value, c.firstSearchFails) || fail("first-search-fails is on or off");
        if (key == "lower-case") {
            // all: the replies to AT commands too ("ok", "elm327 v1.5", "a6").
            c.lowerCaseAt = lower(value) == "all";
            return c.lowerCaseAt ? (c.lowerCase = true)
                                 : onOff(value, c.lowerCase) || fail("lower-case is on, off or all");
        }
        return fail("unknown key '" + key + "' in [chip]");
    }

    bool driveKey(const std::string& key, const std::string& value) {
        DriveConfig& d = sc.drive;
        double n = 0;
        if (key == "time") {
            if (lower(value) == "clock")
                return d.fixedTime = -1, true;
            return (number(value, n) && n >= 0) ? (d.fixedTime = n, true)
                                                : fail("time is seconds or 'clock'");
        }
        if (key == "start-at")
            return (number(value, n) && n >= 0) ? (d.startAt = n, true) : fail("bad start-at");
        if (key == "time-scale")
            return (number(value, n) && n > 0) ? (d.timeScale = n, true) : fail("bad time-scale");
        if (key == "ambient")
            return number(value, n) ? (d.ambientC = n, true) : fail("bad ambient");
        if (key == "seed")
            // A seed past 32 bits has no value of the generator's to stand for.
            return (number(value, n) && n >= 1 && n <= 4294967295.0)
                       ? (d.seed = static_cast<std::uint32_t>(n), true)
                       : fail("bad seed");
        if (key == "ignition")
            return onOff(value, d.ignition) || fail("ignition is on or off");
        return fail("unknown key '" + key + "' in [drive]");
    }

    bool faultKey(const std::string& key, const std::string& value) {
        double n = 0;
        if (key == "fault") {
            FaultRule r;
            std::string why;
            if (!parseFault(value, r, &why))
                return fail(why);
            sc.faults.push_back(r);
            return true;
        }
        if (key == "disappear-after")
            return (number(value, n) && n >= 0 && n <= 2147483647.0)
                       ? (sc.disappearAfter = static_cast<int>(n), true)
                       : fail("bad disappear-after");
        return fail("unknown key '" + key + "' in [faults]");
    }

    bool ecuKey(const std::string& key, const std::string& value) {
        EcuConfig& e = *ecu;
        unsigned u = 0;
        double n = 0;
        Bytes bytes;
        // pid.XX, frame.XX, tid06.XX and mid06.XX: raw bytes for one PID, TID or MID.
        constexpr std::pair<const char*, std::map<std::uint8_t, Bytes> EcuConfig::*> kRawKeys[] = {
            {"pid.", &EcuConfig::fixedPids},
            {"frame.", &EcuConfig::framePids},
            {"tid06.", &EcuConfig::tests06},
            {"mid06.", &EcuConfig::mids06},
        };
        for (const auto& [prefix, member] : kRawKeys) {
            const std::size_t n = std::char_traits<char>::length(prefix);
            if (key.compare(0, n, prefix) != 0)
                continue;
            if (!hexNumber(std::string_view(key).substr(n), 0xFF, u))
                return fail("bad number in " + key);
            if (!hexBytes(value, bytes))
                return fail("expected hex bytes for " + key);
            if (member == &EcuConfig::mids06 && (bytes.empty() || bytes.size() % 8 != 0))
                return fail(key + " takes tests of 8 bytes each: TID, unit and scaling ID, value, min, max");
            (e.*member)[static_cast<std::uint8_t>(u)] = bytes;
            return true;
        }
        if (key == "address")
            return hexNumber(value, 0xFF, u) ? (e.address = static_cast<std::uint8_t>(u), true)
                                             : fail("bad address");
        if (key == "can-id")
            return hexNumber(value, 0x7FF, u) && u > 0 ? (e.canId = static_cast<std::uint16_t>(u), true)
                                                       : fail("can-id is an 11-bit identifier such as 7E9");
        for (const auto& [name, member] : kHexSetKeys)
            if (key == name)
                return hexSet(value, e.*member) || fail("bad hex list for " + key);
        for (const auto& [name, member] : kCodeKeys)
            if (key == name)
                return codes(value, e.*member) || fail("bad trouble code list");
        for (const auto& [name, member] : kSwitchKeys)
            if (key == name)
                return onOff(value, e.*member) || fail(key + " is on or off");
        if (key == "freeze-code") {
            if (lower(value) == "none")
                return e.freezeFrame = false, e.freezeCode = 0, true;
            std::uint16_t c = 0;
            if (!parseDtc(value, c))
                return fail("bad trouble code '" + value + "'");
            e.freezeFrame = true;
            e.freezeCode = c;
            return true;
        }
        if (key == "freeze-at")
            return (number(value, n) && n >= 0) ? (e.freezeAt = n, true) : fail("bad freeze-at");
        if (key == "answer-ms")
            return (number(value, n) && n >= 0 && n <= 10000) ? (e.answerMs = static_cast<int>(n), true)
                                                              : fail("bad answer-ms");
        if (key == "max-pids")
            return (number(value, n) && n >= 1 && n <= 6) ? (e.maxPids = static_cast<int>(n), true)
                                                          : fail("max-pids is 1 to 6");
        if (key == "continuous")
            return monitorBits(value, kContinuous, e.continuousMonitors) ||
                   fail("unknown monitor in '" + value + "'");
        if (key == "non-continuous")
            return monitorBits(value, kNonContinuous, e.nonContinuousMonitors) ||
                   fail("unknown monitor in '" + value + "'");
        if (key == "incomplete")
            return incompleteBits(value, e.incompleteContinuous, e.incompleteMonitors) ||
                   fail("unknown monitor in '" + value + "'");
        if (key == "vin") {
            if (lower(value) == "none")
                return e.vin.clear(), true;
            return validVin(value) ? (e.vin = value, true)
                                   : fail("a VIN has 17 characters, digits and A-Z without I, O, Q");
        }
        if (key == "calids") {
            e.calIds.clear();
            if (lower(value) == "none")
                return true;
            std::stringstream ss(value);
            for (std::string item; std::getline(ss, item, ',');) {
                item = trim(item);
                if (item.empty() || item.size() > 16)
                    return fail("a calibration ID has 1 to 16 characters");
                e.calIds.push_back(item);
            }
            return true;
        }
        if (key == "cvns") {
            e.cvns.clear();
            for (const std::string& w : words(value)) {
                if (lower(w) == "none")
                    continue;
                if (w.size() != 8 || !hexNumber(w, 0xFFFFFFFFu, u))
                    return fail("a CVN is 8 hex digits");
                e.cvns.push_back(u);
            }
            return true;
        }
        if (key == "clear") {
            std::string v = lower(value);
            if (v == "accept" || v == "refuse")
                return e.refuseClear = v == "refuse", true;
            return fail("clear is accept or refuse");
        }
        if (key == "pending-layout" || key == "permanent-layout") {
            PendingLayout& layout = key == "pending-layout" ? e.pendingLayout : e.permanentLayout;
            std::string v = lower(value);
            if (v == "count")
                return layout = PendingLayout::CountByte, true;
            if (v == "blocks")
                return layout = PendingLayout::Blocks, true;
            return fail(key + " is count or blocks");
        }
        if (key == "info-layout") {
            std::string v = lower(value);
            if (v == "kline")
                return e.infoLayout = InfoLayout::KLine, true;
            if (v == "joined")
                return e.infoLayout = InfoLayout::Joined, true;
            return fail("info-layout is kline or joined");
        }
        if (key == "vin-padding")
            return (number(value, n) && n >= 0 && n <= 8 && n == static_cast<int>(n))
                       ? (e.vinPadding = static_cast<int>(n), true)
                       : fail("vin-padding is 0 to 8 zero bytes");
        if (key == "vin-order") {
            e.vinOrder.clear();
            for (const std::string& w : words(value)) {
                if (!number(w, n) || n < 1 || n > 255 || n != static_cast<int>(n))
                    return fail("vin-order is message numbers such as 2 1 3 5 4");
                e.vinOrder.push_back(static_cast<std::uint8_t>(n));
            }
            return true;
        }
        return fail("unknown key '" + key + "' in [ecu " + e.name + "]");
    }

    bool keyValue(const std::string& key, const std::string& value) {
        if (section == "chip")
            return chipKey(key, value);
        if (section == "drive")
            return driveKey(key, value);
        if (section == "faults")
            return faultKey(key, value);
        if (section == "ecu")
            return ecuKey(key, value);
        return fail("'" + key + "' outside a section");
    }

    bool check() {
        line = 0;
        if (sc.ecus.empty())
            return fail("no ECU");
        if (isCan(sc.chip.protocol) && sc.chip.family != ChipFamily::Elm327)
            return fail("an ELM323 has no CAN; set family = elm327");
        for (const EcuConfig& e : sc.ecus) {
            const std::string where = "[ecu " + e.name + "]: ";
            for (std::uint8_t p : e.pids) {
                if (p % 0x20 == 0)
                    return fail(where + "bitmap PIDs ($00, $20...) follow from the others; do not list them");
                if (!pidHasModel(p) && !e.fixedPids.count(p))
                    return fail(where + "PID $" + hex2(p) + " has no model; give it a value with pid.XX");
            }
            if (e.pids.count(0x13) && e.pids.count(0x1D))
                return fail(where + "PIDs $13 and $1D exclude each other");
            for (std::uint8_t p : e.listedOnly)
                if (p % 0x20 == 0 || e.pids.count(p) || e.fixedPids.count(p))
                    return fail(where + "listed-only holds a bitmap PID or one the ECU answers");
            for (std::uint8_t p : e.freezePids)
                if (p <= 0x02 || p % 0x20 == 0 ||
                    (!pidHasModel(p) && !e.fixedPids.count(p) && !e.framePids.count(p)))
                    return fail(where + "freeze-pids holds a PID the frame cannot carry");
            for (const auto& [p, bytes] : e.framePids)
                if (!e.freezePids.count(p))
                    return fail(where + "frame." + hex2(p) + " is for a PID that freeze-pids does not list");
            if (std::count_if(sc.ecus.begin(), sc.ecus.end(),
                              [&](const EcuConfig& o) { return o.address == e.address; }) > 1)
                return fail(where + "two ECUs with one address");
        }
        return true;
    }
};

}  // namespace

int protocolNumber(Protocol protocol) {
    switch (protocol) {
        case Protocol::Iso9141:
            return 3;
        case Protocol::KwpSlow:
            return 4;
        case Protocol::KwpFast:
            return 5;
        case Protocol::Can11_500:
            return 6;
        case Protocol::Can29_500:
            return 7;
    }
    return 0;
}

const char* protocolName(int number) {
    // ATDP's texts for protocols 1 to C.
    static constexpr const char* kNames[] = {
        "SAE J1850 PWM",
        "SAE J1850 VPW",
        "ISO 9141-2",
        "ISO 14230-4 (KWP 5BAUD)",
        "ISO 14230-4 (KWP FAST)",
        "ISO 15765-4 (CAN 11/500)",
        "ISO 15765-4 (CAN 29/500)",
        "ISO 15765-4 (CAN 11/250)",
        "ISO 15765-4 (CAN 29/250)",
        "SAE J1939 (CAN 29/250)",
        "USER1 CAN (11* /125)",
        "USER2 CAN (11* /50)",
    };
    return number >= 1 && number <= 12 ? kNames[number - 1] : "";
}

void useElm327(Scenario& scenario) {
    ChipConfig& c = scenario.chip;
    if (c.family != ChipFamily::Elm327) {
        c.family = ChipFamily::Elm327;
        c.protocol = Protocol::Can11_500;
        if (c.id == kElm323Id)
            c.id = kElm327Id;
    }
}

bool parseDtc(std::string_view text, std::uint16_t& code) {
    if (text.size() != 5)
        return false;
    char sys = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    auto it = std::find(std::begin(kSystems), std::end(kSystems), sys);
    if (it == std::end(kSystems) || text[1] < '0' || text[1] > '3')
        return false;
    unsigned rest = 0;
    if (!hexNumber(text.substr(2), 0xFFF, rest) ||
        text.substr(2).find_first_of("+-") != std::string_view::npos)
        return false;
    code = static_cast<std::uint16_t>((it - std::begin(kSystems)) << 14 | (text[1] - '0') << 12 | rest);
    return true;
}

std::string dtcText(std::uint16_t code) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%c%u%03X", kSystems[code >> 14], (code >> 12) & 3u, code & 0xFFFu);
    return buf;
}

EcuConfig newEcu(std::string name, std::uint8_t address) {
    EcuConfig e;
    e.name = std::move(name);
    e.address = address;
    e.services = {0x01, 0x03, 0x04, 0x07};
    e.pids = {0x01};
    e.continuousMonitors = 0x04;  // comprehensive components
    return e;
}

Scenario defaultScenario() {
    Scenario sc;
    EcuConfig e = newEcu("engine", 0x10);
    e.services = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};
    e.pids = {0x01, 0x18, 0x19, 0x1C};
    for (std::uint8_t p = 0x03; p <= 0x15; ++p) e.pids.insert(p);
    e.storedCodes = {0x0133, 0x0300, 0x0420, 0x0442};
    e.pendingCodes = {0x0171, 0x0456};
    e.permanentCodes = {0x0133, 0x0420};
    e.mil = true;
    e.freezeFrame = true;
    e.freezeCode = 0x0133;
    e.freezeAt = 150;
    e.freezePids = {0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11};
    e.continuousMonitors = 0x07;     // misfire, fuel system, components
    e.nonContinuousMonitors = 0x6D;  // catalyst, evap, secondary air, O2 sensor, O2 heater
    e.incompleteMonitors = 0x04;     // evap
    e.vin = "WVWZZZ1JZ3W386752";
    e.calIds = {"06A906032HN 3579", "06A906032HN D021"};
    e.cvns = {0x5C1E7A93, 0x0F42D1B6};
    // Off CAN: TID, component ID (bit 7: a minimum), value, limit. The catalyst's test ($03)
    // fails, under its minimum; $0B counts the misfires of cylinder 3.
    e.tests06 = {{0x01, {0x11, 0x01, 0x9A, 0x02, 0x58}},
                 {0x02, {0x11, 0x00, 0x2D, 0x00, 0x96}},
                 {0x03, {0x81, 0x00, 0xC8, 0x01, 0x2C}},
                 {0x05, {0x21, 0x00, 0x64, 0x01, 0x2C}},
                 {0x0B, {0x03, 0x00, 0x25, 0x00, 0xFF}}};
    // On CAN: per MID its tests (TID, unit and scaling ID, value, minimum, maximum).
    e.mids06 = {
        // O2 sensor bank 1 sensor 1: switch voltage (0.122 mV) and both switch times (1 ms)
        {0x01, {0x01, 0x0A, 0x0D, 0xAC, 0x0C, 0xE4, 0x0E, 0x74, 0x05, 0x10, 0x00, 0x48,
                0x00, 0x00, 0x00, 0x64, 0x06, 0x10, 0x00, 0x50, 0x00, 0x00, 0x00, 0x64}},
        // bank 1 sensor 2: its lowest voltage in the test cycle (1 mV)
        {0x02, {0x07, 0x0B, 0x00, 0x64, 0x00, 0x00, 0x01, 0x90}},
        // catalyst bank 1: its oxygen storage index over the limit (it fails), and a time that passes
        {0x21,
         {0x80, 0x20, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x80, 0x81, 0x10, 0x01, 0xF4, 0x00, 0x64, 0x03, 0xE8}},
        // EGR flow: a signed difference (0.01 %), below zero and within its limits
        {0x31, {0x81, 0xAF, 0xFF, 0x38, 0xFC, 0x18, 0x03, 0xE8}},
        // misfire counts per cylinder (last ten cycles, this cycle); only cylinder 3 misfires
        {0xA2,
         {0x0B, 0x24, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x0C, 0x24, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF}},
        {0xA3,
         {0x0B, 0x24, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x0C, 0x24, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF}},
        {0xA4,
         {0x0B, 0x24, 0x00, 0x25, 0x00, 0x00, 0xFF, 0xFF, 0x0C, 0x24, 0x00, 0x07, 0x00, 0x00, 0xFF, 0xFF}},
        {0xA5,
         {0x0B, 0x24, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x0C, 0x24, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF}},
    };
    e.tids08 = {0x01};
    sc.ecus.push_back(std::move(e));
    return sc;
}

namespace {

// The lines of a scenario, from next until it gives none; a line next could not give (too long,
// binary data) is failed with p.
bool applyLines(const std::function<bool(std::string&, Parser&)>& next, std::string_view sourceName,
                Scenario& scenario, std::string* error) {
    Scenario work = scenario;
    Parser p(work, sourceName);
    bool ok = true;
    for (std::string raw; ok && next(raw, p);) {
        ++p.line;
        // '#' and ';' start a comment, unless inside a value after the first word (CalIDs may hold '#').
        std::string l = raw;
        if (auto c = l.find_first_of("#;");
            c != std::string::npos && (c == 0 || l[c - 1] == ' ' || l[c - 1] == '\t'))
            l = l.substr(0, c);
        l = trim(l);
        if (l.empty())
            continue;
        if (l.front() == '[') {
            if (l.back() != ']')
                ok = p.fail("section without ']'");
            else
                ok = p.startSection(trim(std::string_view(l).substr(1, l.size() - 2)));
            continue;
        }
        auto eq = l.find('=');
        if (eq == std::string::npos) {
            ok = p.fail("expected key = value");
            continue;
        }
        ok = p.keyValue(lower(trim(std::string_view(l).substr(0, eq))),
                        trim(std::string_view(l).substr(eq + 1)));
    }
    if (ok && p.error.empty())
        ok = p.check();
    if (!ok || !p.error.empty()) {
        if (error)
            *error = p.error;
        return false;
    }
    scenario = std::move(work);
    return true;
}

}  // namespace

bool applyScenario(std::string_view text, std::string_view sourceName, Scenario& scenario,
                   std::string* error) {
    std::istringstream in{std::string(text)};
    return applyLines([&in](std::string& line, Parser&) { return static_cast<bool>(std::getline(in, line)); },
                      sourceName, scenario, error);
}

bool applyScenarioFile(const std::string& path, Scenario& scenario, std::string* error,
                       const FileLimits& limits) {
    TextFileReader in;
    std::string why;
    if (!in.open(path, limits, "a scenario", &why)) {
        if (error)
            *error = "scenario " + path + ": " + why;
        return false;
    }
    const auto next = [&in](std::string& line, Parser& p) {
        bool terminated = false;
        switch (in.next(line, terminated)) {
            case TextFileReader::Result::Line:
                return true;
            case TextFileReader::Result::End:
                return false;
            case TextFileReader::Result::Error:
                break;
        }
        p.line = in.line();
        p.fail(in.error());
        return false;
    };
    return applyLines(next, path, scenario, error);
}

}  // namespace elmsim
