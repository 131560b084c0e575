#include "sim/Vehicle.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "sim/TestResults.h"

namespace elmsim {
namespace {

using Messages = std::vector<Bytes>;

// How long each monitor takes to run again after a clear, in seconds of driving: the continuous
// ones by their PID $01 byte B bit (misfire, fuel system, components), the others by their byte C/D
// bit (catalyst, heated catalyst, evaporative system, secondary air, A/C, O2 sensor, O2 heater, EGR).
constexpr double kContinuousSeconds[3] = {20, 60, 10};
constexpr double kMonitorSeconds[8] = {300, 300, 600, 90, 120, 120, 60, 240};

// The monitors among `supported` that have not yet run for their time.
template <std::size_t N>
std::uint8_t stillRunning(std::uint8_t supported, const double (&seconds)[N], double driven) {
    std::uint8_t bits = 0;
    for (std::size_t bit = 0; bit < N; ++bit)
        if ((supported >> bit & 1) && driven < seconds[bit])
            bits |= static_cast<std::uint8_t>(1u << bit);
    return bits;
}

std::uint8_t byteOf(double value) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

void push16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

void put16(Bytes& b, double value) {
    push16(b, static_cast<std::uint16_t>(std::clamp(std::lround(value), 0L, 65535L)));
}

std::uint8_t trimByte(double pct) {
    return byteOf(128 + pct * 128 / 100);
}

bool isBitmapPid(std::uint8_t pid) {
    return pid % 0x20 == 0;
}

// The set of PIDs an ECU answers, with the bitmap PIDs ($20, $40...) that lead to the higher ones.
std::set<std::uint8_t> withBitmapPids(std::set<std::uint8_t> pids) {
    pids.insert(0x00);
    for (int base = 0x20; base <= 0xE0; base += 0x20)
        if (std::any_of(pids.begin(), pids.end(), [&](std::uint8_t p) { return p > base; }))
            pids.insert(static_cast<std::uint8_t>(base));
    return pids;
}

Bytes concat(Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Four bytes after `head`: bit 7 of the first is PID base+1, bit 0 of the last base+32 (set when
// more follow). Nothing when the bitmap PID itself is not one the ECU has.
Messages bitmapReply(const std::set<std::uint8_t>& answered, std::uint8_t base, Bytes head) {
    const std::set<std::uint8_t> all = withBitmapPids(answered);
    if (!all.count(base))
        return {};
    Bytes bits(4, 0);
    for (int i = 0; i < 32; ++i)
        if (all.count(static_cast<std::uint8_t>(base + i + 1)))
            bits[static_cast<std::size_t>(i / 8)] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
    return {concat(std::move(head), bits)};
}

// Codes three to a message, padded with 00 00; a message of zeros when there are none.
Messages codeBlocks(std::uint8_t sid, const std::vector<std::uint16_t>& codes) {
    Messages out;
    for (std::size_t i = 0; i == 0 || i < codes.size(); i += 3) {
        Bytes m{sid};
        for (std::size_t k = i; k < i + 3; ++k) push16(m, k < codes.size() ? codes[k] : 0);
        out.push_back(std::move(m));
    }
    return out;
}

// The O2 sensor PIDs $14-$1B present, as PID $13 or $1D report them (bit n = PID $14 + n).
std::uint8_t sensorMap(const std::set<std::uint8_t>& pids) {
    std::uint8_t bits = 0;
    for (int i = 0; i < 8; ++i)
        if (pids.count(static_cast<std::uint8_t>(0x14 + i)))
            bits |= static_cast<std::uint8_t>(1 << i);
    return bits;
}

std::set<std::uint8_t> keysOf(const std::map<std::uint8_t, Bytes>& m) {
    std::set<std::uint8_t> keys;
    for (const auto& [k, v] : m) keys.insert(k);
    return keys;
}

// One request as one ECU sees it. The handlers below answer it with their messages, or with none
// when the ECU has nothing for it (the ECU then stays silent or says 7F SS 12).
struct Request {
    const Vehicle& car;
    bool can;
    EcuState& ecu;
    const Bytes& bytes;
    double t;
    std::uint8_t id() const { return bytes[1]; }  // the PID, TID or INFOTYPE
};

// One PID's part of a service $01 answer: the PID and its data bytes; empty when the ECU has none.
// Its bitmaps list the PIDs it answers and those it only lists.
Bytes currentPid(const Request& r, const std::set<std::uint8_t>& supported, std::uint8_t pid) {
    if (isBitmapPid(pid)) {
        std::set<std::uint8_t> listed = supported;
        listed.insert(r.ecu.config.listedOnly.begin(), r.ecu.config.listedOnly.end());
        Messages bitmap = bitmapReply(listed, pid, {});
        return bitmap.empty() ? Bytes{} : concat({pid}, bitmap.front());
    }
    if (!supported.count(pid))
        return {};
    Bytes data = r.car.pidData(r.ecu, pid, r.t);
    return data.empty() ? Bytes{} : concat({pid}, data);
}

// On CAN a request may ask for up to six PIDs: the ECU answers in one message every one of them it
// has, in the order asked (at most maxPids of them), and stays silent when it has none.
Messages currentData(const Request& r) {
    std::set<std::uint8_t> supported = r.ecu.config.pids;
    supported.merge(keysOf(r.ecu.config.fixedPids));
    Bytes m{0x41};
    int answered = 0;
    for (std::size_t i = 1; i < r.bytes.size() && answered < r.ecu.config.maxPids; ++i) {
        Bytes part = currentPid(r, supported, r.bytes[i]);
        if (part.empty())
            continue;
        m = concat(std::move(m), part);
        ++answered;
    }
    if (answered == 0)
        return {};
    return {m};
}

// Only frame 0 is kept. PID $02 is always there: with no frame stored it names code 0000.
Messages freezeFrame(const Request& r) {
    const EcuState& ecu = r.ecu;
    const std::uint8_t pid = r.id();
    if (r.bytes[2] != 0x00)
        return {};
    std::set<std::uint8_t> inFrame = keysOf(ecu.frame);
    inFrame.insert(0x02);
    if (isBitmapPid(pid))
        return bitmapReply(inFrame, pid, {0x42, pid, 0x00});
    if (pid == 0x02) {
        Bytes m{0x42, 0x02, 0x00};
        push16(m, ecu.frameStored ? ecu.frameCode : 0);
        return {m};
    }
    if (auto it = ecu.frame.find(pid); it != ecu.frame.end())
        return {concat({0x42, pid, 0x00}, it->second)};
    return {};
}

// On CAN a count byte and every code in one message (ISO 15765-4 splits it into frames).
Messages countedCodes(std::uint8_t sid, const std::vector<std::uint16_t>& codes) {
    Bytes m{sid, static_cast<std::uint8_t>(codes.size())};
    for (std::uint16_t c : codes) push16(m, c);
    return {m};
}

Messages storedCodes(const Request& r) {
    return r.can ? countedCodes(0x43, r.ecu.stored) : codeBlocks(0x43, r.ecu.stored);
}

Messages clearCodes(const Request& r) {
    EcuState& ecu = r.ecu;
    if (ecu.config.refuseClear)
        return {{0x7F, 0x04, 0x22}};
    // Clearing takes the codes, the frame and the lamp, and restarts every monitor.
    ecu.stored.clear();
    ecu.pending.clear();
    ecu.mil = false;
    ecu.frameStored = false;
    ecu.frameCode = 0;
    ecu.frame.clear();
    ecu.clearedAt = r.t;
    ++ecu.clears;
    return {{0x44}};
}

Messages monitorTests(const Request& r) {
    return testResults(r.ecu, r.id(), r.can);
}

Messages sensorTests(const Request& r) {
    return oxygenSensorTests(r.ecu, r.id(), r.bytes[2], sensorMap(r.ecu.config.pids), r.can);
}

Messages permanent(const Request& r) {
    return permanentCodes(r.ecu, r.can);
}

// Off CAN $07 comes in the layout of $03 (SAE J1979, service $07 on ISO 9141-2, ISO 14230-4 and
// SAE J1850: three codes a message, padded with 00 00, no count byte); "pending-layout = count"
// gives the count byte instead, as a few ECUs send it.
Messages pendingCodes(const Request& r) {
    if (r.ecu.config.pendingLayout == PendingLayout::Blocks && !r.can)
        return codeBlocks(0x47, r.ecu.pending);
    return countedCodes(0x47, r.ecu.pending);
}

Messages controls(const Request& r) {
    const std::uint8_t tid = r.id();
    if (isBitmapPid(tid))
        return bitmapReply(r.ecu.config.tids08, tid, {0x48, tid});
    if (!r.ecu.config.tids08.count(tid))
        return {};
    return {{0x48, tid, 0x00, 0x00, 0x00, 0x00, 0x00}};
}

// A service $09 data item: its bytes and how many items (VINs, calibration IDs, CVNs) they hold.
struct InfoItem {
    Bytes data;
    std::uint8_t items = 0;
};

// The items by INFOTYPE. On the K-line the VIN gets three fill bytes in front, so that it fills
// five messages of four bytes (SAE J1979, service $09 INFOTYPE $02 on ISO 9141-2 and ISO 14230-4:
// `49 02 NN` and four bytes, NN the message count 1-5, message 1 `49 02 01 00 00 00` and the first
// character). On ISO 15765-4 the VIN is one message, `49 02 01` (the number of data items) and the
// 17 characters; vin-padding puts zero bytes before them, as some CAN ECUs do.
std::map<std::uint8_t, InfoItem> infoItems(const EcuConfig& c, bool kline) {
    std::map<std::uint8_t, InfoItem> items;
    if (!c.vin.empty()) {
        InfoItem& vin = items[0x02];
        vin.data.assign(kline ? 3 : static_cast<std::size_t>(c.vinPadding), 0);
        vin.data.insert(vin.data.end(), c.vin.begin(), c.vin.end());
        vin.items = 1;
    }
    if (!c.calIds.empty()) {
        InfoItem& cal = items[0x04];
        for (const std::string& id : c.calIds)
            for (std::size_t i = 0; i < 16; ++i)
                cal.data.push_back(i < id.size() ? static_cast<std::uint8_t>(id[i]) : 0);
        cal.items = static_cast<std::uint8_t>(c.calIds.size());
    }
    if (!c.cvns.empty()) {
        InfoItem& cvn = items[0x06];
        for (std::uint32_t v : c.cvns)
            for (int shift = 24; shift >= 0; shift -= 8)
                cvn.data.push_back(static_cast<std::uint8_t>(v >> shift));
        cvn.items = static_cast<std::uint8_t>(c.cvns.size());
    }
    return items;
}

// K-line: each item in messages of four data bytes numbered from 1, with the odd INFOTYPE before
// it giving the number of messages and PID $00 a message count of its own. Joined: one message
// with the number of items, as a CAN ECU's reply reads after reassembly.
Messages vehicleInfo(const Request& r) {
    // A CAN ECU sends each item whole; the chip prints it in frames.
    const bool kline = r.ecu.config.infoLayout == InfoLayout::KLine && !r.can;
    const std::uint8_t type = r.id();
    const std::map<std::uint8_t, InfoItem> items = infoItems(r.ecu.config, kline);
    std::set<std::uint8_t> types;
    for (const auto& [t, item] : items) {
        types.insert(t);
        if (kline)
            types.insert(static_cast<std::uint8_t>(t - 1));
    }
    if (isBitmapPid(type))
        return r.ecu.config.infoBitmap
                   ? bitmapReply(types, type, kline ? Bytes{0x49, type, 0x01} : Bytes{0x49, type})
                   : Messages{};
    if (!types.count(type))
        return {};
    if (!kline) {
        const InfoItem& item = items.at(type);
        return {concat({0x49, type, item.items}, item.data)};
    }
    if (type % 2)
        return {{0x49, type, static_cast<std::uint8_t>(items.at(type + 1).data.size() / 4)}};
    const Bytes& data = items.at(type).data;
    Messages out;
    for (std::size_t i = 0; i < data.size(); i += 4) {
        Bytes m{0x49, type, static_cast<std::uint8_t>(i / 4 + 1)};
        m.insert(m.end(), data.begin() + static_cast<long>(i), data.begin() + static_cast<long>(i + 4));
        out.push_back(std::move(m));
    }
    // vin-order: the VIN's messages in another order, or some of them lost.
    if (type == 0x02 && !r.ecu.config.vinOrder.empty()) {
        Messages ordered;
        for (std::uint8_t n : r.ecu.config.vinOrder)
            if (n >= 1 && n <= out.size())
                ordered.push_back(out[n - 1u]);
        return ordered;
    }
    return out;
}

// The services a simulated ECU can have, with the request lengths each takes (0: no second one).
// Without CAN a $08 request carries five data bytes; a bare TID is taken as well.
struct Service {
    std::uint8_t sid;
    std::size_t lengths[2];
    Messages (*answer)(const Request&);
};
constexpr Service kServices[] = {
    {0x01, {2, 0}, currentData},  {0x02, {3, 0}, freezeFrame}, {0x03, {1, 0}, storedCodes},
    {0x04, {1, 0}, clearCodes},   {0x05, {3, 0}, sensorTests}, {0x06, {2, 0}, monitorTests},
    {0x07, {1, 0}, pendingCodes}, {0x08, {2, 7}, controls},    {0x09, {2, 0}, vehicleInfo},
    {0x0A, {1, 0}, permanent},
};

}  // namespace

bool pidHasModel(std::uint8_t pid) {
    static const std::set<std::uint8_t> beyond{0x24, 0x2F, 0x31, 0x34, 0x42, 0x45, 0x46, 0x5C};
    return pid == 0x01 || (pid >= 0x03 && pid <= 0x1F) || beyond.count(pid) > 0;
}

Vehicle::Vehicle(const Scenario& scenario)
    : ambientC_(scenario.drive.ambientC),
      seed_(scenario.drive.seed),
      ignition_(scenario.drive.ignition),
      can_(isCan(scenario.chip.protocol)),
      protocol_(scenario.chip.protocol) {
    for (const EcuConfig& config : scenario.ecus) {
        EcuState e;
        e.config = config;
        if (e.config.canId == 0)
            e.config.canId = static_cast<std::uint16_t>(0x7E8 + ecus_.size());
        e.stored = config.storedCodes;
        e.pending = config.pendingCodes;
        e.mil = config.mil;
        e.frameStored = config.freezeFrame;
        e.frameCode = config.freezeCode;
        ecus_.push_back(std::move(e));
    }
    // The frame holds the values at the moment the code was stored.
    for (EcuState& e : ecus_) {
        if (!e.frameStored)
            continue;
        for (std::uint8_t pid : e.config.freezePids) {
            const auto frozen = e.config.framePids.find(pid);
            Bytes data =
                frozen != e.config.framePids.end() ? frozen->second : pidData(e, pid, e.config.freezeAt);
            if (!data.empty())
                e.frame[pid] = data;
        }
    }
}

EngineState Vehicle::engine(double t) const {
    return engineAt(t, ambientC_, seed_);
}

// A: MIL and code count. B: continuous monitors supported in bits 0-2, incomplete in bits 4-6,
// bit 3 for compression ignition. C: the other monitors supported, D: those of them incomplete.
Bytes Vehicle::monitorStatus(const EcuState& ecu, double t) const {
    const EcuConfig& s = ecu.config;
    const std::uint8_t continuous = s.continuousMonitors & 0x07;
    const std::uint8_t c = s.nonContinuousMonitors;
    std::uint8_t continuousIncomplete = s.incompleteContinuous & continuous;
    std::uint8_t d = s.incompleteMonitors & c;
    if (ecu.clearedAt >= 0) {
        const double driven = std::max(0.0, t - ecu.clearedAt);
        continuousIncomplete = stillRunning(continuous, kContinuousSeconds, driven);
        d = stillRunning(c, kMonitorSeconds, driven);
    }
    auto count = static_cast<std::uint8_t>(std::min<std::size_t>(ecu.stored.size(), 0x7F));
    auto a = static_cast<std::uint8_t>((ecu.mil ? 0x80 : 0) | count);
    auto b = static_cast<std::uint8_t>(continuous | (s.diesel ? 0x08 : 0) | continuousIncomplete << 4);
    return {a, b, c, d};
}

Bytes Vehicle::pidData(const EcuState& ecu, std::uint8_t pid, double t) const {
    if (auto it = ecu.config.fixedPids.find(pid); it != ecu.config.fixedPids.end())
        return it->second;
    if (pid == 0x01)
        return monitorStatus(ecu, t);
    const EngineState s = engine(t);
    Bytes b;
    switch (pid) {
        case 0x03:
            return {s.fuelStatus, ecu.config.pids.count(0x08) ? s.fuelStatus : std::uint8_t{0}};
        case 0x04:
            return {byteOf(s.loadPct * 255 / 100)};
        case 0x05:
            return {byteOf(s.coolantC + 40)};
        case 0x06:
            return {trimByte(s.shortTrimPct[0])};
        case 0x07:
            return {trimByte(s.longTrimPct[0])};
        case 0x08:
            return {trimByte(s.shortTrimPct[1])};
        case 0x09:
            return {trimByte(s.longTrimPct[1])};
        case 0x0A:
            return {byteOf(s.fuelKpa / 3)};
        case 0x0B:
            return {byteOf(s.mapKpa)};
        case 0x0C:
            put16(b, s.rpm * 4);
            return b;
        case 0x0D:
            return {byteOf(s.speedKmh)};
        case 0x0E:
            return {byteOf((s.timingDeg + 64) * 2)};
        case 0x0F:
            return {byteOf(s.intakeC + 40)};
        case 0x10:
            put16(b, s.mafGs * 100);
            return b;
        case 0x11:
            return {byteOf(s.throttlePct * 255 / 100)};
        case 0x12:
            return {s.secondaryAir};
        case 0x13:
        case 0x1D:
            return {sensorMap(ecu.config.pids)};
        case 0x1C:
            return {0x06};  // EOBD
        case 0x1E:
            return {0x00};  // no power take-off
        case 0x1F:
            put16(b, s.runTimeS);
            return b;
        // Layouts and scalings of SAE J1979 service $01 for the PIDs from $21 on.
        case 0x24:
        case 0x34: {
            // Wide-band sensor 1: the equivalence ratio (AB * 2 / 65536) around 1 as the trim
            // swings, with the voltage (CD * 8 / 65536 V) or the pump current (CD / 256 - 128 mA,
            // positive when lean).
            const double lambda = 1 + s.shortTrimPct[0] / 400;
            put16(b, lambda * 32768);
            if (pid == 0x24)
                put16(b, s.upstreamVolts[0] * 8192);
            else
                put16(b, ((lambda - 1) * 4 + 128) * 256);
            return b;
        }
        case 0x2F:  // fuel tank level, A * 100 / 255 %: 62 % at the start, a litre's worth a lap
            return {byteOf((62 - t / kLapSeconds * 1.5) * 255 / 100)};
        case 0x31:  // km since the codes were cleared, AB
            put16(b, 1234 + t * 0.015);
            return b;
        case 0x42:  // control module voltage, AB / 1000 V: the alternator charges while running
            put16(b, (s.rpm > 0 ? 14.2 : 12.4) * 1000);
            return b;
        case 0x45:  // relative throttle, A * 100 / 255 %: the absolute one less its closed position
            return {byteOf(std::max(0.0, s.throttlePct - 6) * 255 / 100)};
        case 0x46:  // ambient air, A - 40 °C
            return {byteOf(ambientC_ + 40)};
        case 0x5C:  // engine oil, A - 40 °C: a little behind the coolant while it warms
            return {byteOf(s.coolantC - 4 + 40)};
        default:
            break;
    }
    if (pid >= 0x14 && pid <= 0x1B) {
        // With PID $1D the sensors pair up by bank (two a bank), with $13 four to a bank.
        int n = pid - 0x14;
        bool fourBanks = ecu.config.pids.count(0x1D) > 0;
        int bank = fourBanks ? n / 2 : n / 4;
        int position = fourBanks ? n % 2 : n % 4;
        if (position == 0) {
            double v = s.upstreamVolts[static_cast<std::size_t>(bank % 2)];
            return {byteOf(v * 200), trimByte(s.shortTrimPct[static_cast<std::size_t>(bank % 2)])};
        }
        return {byteOf(s.downstreamVolts * 200), 0xFF};
    }
    return {};
}

std::vector<EcuMessage> Vehicle::request(const Bytes& req, double t) {
    std::vector<EcuMessage> out;
    if (!ignition_ || req.empty())
        return out;
    for (std::size_t place = 0; place < ecus_.size(); ++place) {
        EcuState& e = ecus_[place];
        // ISO 15765-4 29-bit physical response: priority 18, DA, the tester (F1) as target, the
        // ECU as source.
        const std::uint32_t canId =
            protocol_ == Protocol::Can29_500 ? 0x18DAF100u | e.config.address : e.config.canId;
        for (Bytes& m : answer(e, req, t))
            out.push_back({e.config.address, std::move(m), canId, place, e.config.answerMs});
    }
    return out;
}

std::vector<Bytes> Vehicle::answer(EcuState& ecu, const Bytes& req, double t) const {
    const std::uint8_t sid = req[0];
    const auto* service = std::find_if(std::begin(kServices), std::end(kServices),
                                       [&](const Service& s) { return s.sid == sid; });
    std::uint8_t nrc = 0x11;  // service not supported
    if (service != std::end(kServices) && ecu.config.services.count(sid)) {
        const bool multiPid = can_ && sid == 0x01 && req.size() <= 7;
        const bool lengthOk = multiPid || std::find(std::begin(service->lengths), std::end(service->lengths),
                                                    req.size()) != std::end(service->lengths);
        Messages msgs = lengthOk ? service->answer(Request{*this, can_, ecu, req, t}) : Messages{};
        if (!msgs.empty())
            return msgs;
        nrc = 0x12;  // sub-function not supported or invalid format
    }
    if (!ecu.config.negativeResponses)
        return {};
    return {{0x7F, sid, nrc}};
}

}  // namespace elmsim
