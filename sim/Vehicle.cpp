#include "Vehicle.h"

#include <algorithm>
#include <cmath>

namespace elmsim {
namespace {

// Monitor completion after a clear, in seconds of driving, by PID $01 byte C/D bit: catalyst,
// heated catalyst, evaporative system, secondary air, A/C, O2 sensor, O2 heater, EGR.
constexpr double kMonitorSeconds[8] = {300, 300, 600, 90, 120, 120, 60, 240};

std::uint8_t byteOf(double value) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

void put16(Bytes& b, double value) {
    auto v = static_cast<std::uint16_t>(std::clamp(std::lround(value), 0L, 65535L));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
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

// Four bytes: bit 7 of the first is PID base+1, bit 0 of the last base+32 (set when more follow).
Bytes bitmap(const std::set<std::uint8_t>& supported, std::uint8_t base) {
    Bytes out(4, 0);
    for (int i = 0; i < 32; ++i)
        if (supported.count(static_cast<std::uint8_t>(base + i + 1)))
            out[static_cast<std::size_t>(i / 8)] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
    return out;
}

Bytes concat(Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Codes three to a message, padded with 00 00; a message of zeros when there are none.
std::vector<Bytes> codeBlocks(std::uint8_t sid, const std::vector<std::uint16_t>& codes) {
    std::vector<Bytes> out;
    for (std::size_t i = 0; i == 0 || i < codes.size(); i += 3) {
        Bytes m{sid};
        for (std::size_t k = i; k < i + 3; ++k) {
            std::uint16_t c = k < codes.size() ? codes[k] : 0;
            m.push_back(static_cast<std::uint8_t>(c >> 8));
            m.push_back(static_cast<std::uint8_t>(c & 0xFF));
        }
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

}  // namespace

bool pidHasModel(std::uint8_t pid) {
    return pid == 0x01 || (pid >= 0x03 && pid <= 0x1F);
}

Vehicle::Vehicle(const Scenario& scenario)
    : ambientC_(scenario.drive.ambientC), seed_(scenario.drive.seed), ignition_(scenario.drive.ignition) {
    for (const EcuConfig& config : scenario.ecus) {
        EcuState e;
        e.config = config;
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
            Bytes data = pidData(e, pid, e.config.freezeAt);
            if (!data.empty())
                e.frame[pid] = data;
        }
    }
}

EngineState Vehicle::engine(double t) const {
    return engineAt(t, ambientC_, seed_);
}

Bytes Vehicle::monitorStatus(const EcuState& ecu, double t) const {
    const EcuConfig& s = ecu.config;
    auto count = static_cast<std::uint8_t>(std::min<std::size_t>(ecu.stored.size(), 0x7F));
    std::uint8_t a = static_cast<std::uint8_t>((ecu.mil ? 0x80 : 0) | count);
    std::uint8_t b = static_cast<std::uint8_t>((s.continuousMonitors & 0x07) | (s.diesel ? 0x08 : 0));
    std::uint8_t c = s.nonContinuousMonitors;
    std::uint8_t d = 0;
    if (ecu.clearedAt < 0) {
        d = s.incompleteMonitors & c;
    } else {
        double driven = std::max(0.0, t - ecu.clearedAt);
        for (int bit = 0; bit < 8; ++bit)
            if ((c >> bit & 1) && driven < kMonitorSeconds[bit])
                d |= static_cast<std::uint8_t>(1 << bit);
    }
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
    for (EcuState& e : ecus_) {
        auto msgs = answer(e, req, t);
        out.insert(out.end(), msgs.begin(), msgs.end());
    }
    return out;
}

std::vector<EcuMessage> Vehicle::answer(EcuState& ecu, const Bytes& req, double t) {
    const EcuConfig& config = ecu.config;
    const std::uint8_t sid = req[0];
    std::vector<Bytes> msgs;
    auto negative = [&](std::uint8_t nrc) {
        if (config.negativeResponses)
            msgs.push_back({0x7F, sid, nrc});
    };
    auto lengthIs = [&](std::size_t n) {
        if (req.size() == n)
            return true;
        negative(0x12);
        return false;
    };
    auto answerBitmap = [&](const std::set<std::uint8_t>& supported, std::uint8_t id, Bytes head) {
        std::set<std::uint8_t> all = withBitmapPids(supported);
        if (!all.count(id))
            return false;
        msgs.push_back(concat(std::move(head), bitmap(all, id)));
        return true;
    };

    if (!config.services.count(sid)) {
        negative(0x11);
    } else if (sid == 0x01) {
        if (lengthIs(2)) {
            std::uint8_t pid = req[1];
            std::set<std::uint8_t> supported = config.pids;
            for (const auto& [p, bytes] : config.fixedPids) supported.insert(p);
            if (isBitmapPid(pid)) {
                if (!answerBitmap(supported, pid, {0x41, pid}))
                    negative(0x12);
            } else if (supported.count(pid)) {
                Bytes data = pidData(ecu, pid, t);
                if (!data.empty())
                    msgs.push_back(concat({0x41, pid}, data));
            } else {
                negative(0x12);
            }
        }
    } else if (sid == 0x02) {
        if (lengthIs(3)) {
            std::uint8_t pid = req[1];
            std::set<std::uint8_t> inFrame{0x02};
            if (ecu.frameStored)
                for (const auto& [p, bytes] : ecu.frame) inFrame.insert(p);
            if (req[2] != 0x00) {
                negative(0x12);  // only frame 0 is kept
            } else if (isBitmapPid(pid)) {
                if (!answerBitmap(inFrame, pid, {0x42, pid, 0x00}))
                    negative(0x12);
            } else if (pid == 0x02) {
                std::uint16_t code = ecu.frameStored ? ecu.frameCode : 0;
                msgs.push_back({0x42, 0x02, 0x00, static_cast<std::uint8_t>(code >> 8),
                                static_cast<std::uint8_t>(code & 0xFF)});
            } else if (inFrame.count(pid)) {
                msgs.push_back(concat({0x42, pid, 0x00}, ecu.frame[pid]));
            } else {
                negative(0x12);
            }
        }
    } else if (sid == 0x03) {
        if (lengthIs(1))
            msgs = codeBlocks(0x43, ecu.stored);
    } else if (sid == 0x04) {
        if (lengthIs(1)) {
            if (config.refuseClear) {
                msgs.push_back({0x7F, 0x04, 0x22});
            } else {
                // Clearing takes the codes, the frame and the lamp, and restarts every monitor.
                ecu.stored.clear();
                ecu.pending.clear();
                ecu.mil = false;
                ecu.frameStored = false;
                ecu.frameCode = 0;
                ecu.frame.clear();
                ecu.clearedAt = t;
                ++ecu.clears;
                msgs.push_back({0x44});
            }
        }
    } else if (sid == 0x06) {
        if (lengthIs(2)) {
            std::uint8_t tid = req[1];
            std::set<std::uint8_t> tids;
            for (const auto& [id, bytes] : config.tests06) tids.insert(id);
            if (isBitmapPid(tid)) {
                if (!answerBitmap(tids, tid, {0x46, tid}))
                    negative(0x12);
            } else if (auto it = config.tests06.find(tid); it != config.tests06.end()) {
                // Results since the last clear are not there until the test has run again.
                Bytes bytes = ecu.clearedAt >= 0 ? Bytes(it->second.size(), 0) : it->second;
                msgs.push_back(concat({0x46, tid}, bytes));
            } else {
                negative(0x12);
            }
        }
    } else if (sid == 0x07) {
        if (lengthIs(1)) {
            if (config.pendingLayout == PendingLayout::Blocks) {
                msgs = codeBlocks(0x47, ecu.pending);
            } else {
                Bytes m{0x47, static_cast<std::uint8_t>(ecu.pending.size())};
                for (std::uint16_t c : ecu.pending) {
                    m.push_back(static_cast<std::uint8_t>(c >> 8));
                    m.push_back(static_cast<std::uint8_t>(c & 0xFF));
                }
                msgs.push_back(std::move(m));
            }
        }
    } else if (sid == 0x08) {
        // Without CAN the request carries five data bytes; a bare TID is taken as well.
        if (req.size() == 2 || req.size() == 7) {
            std::uint8_t tid = req[1];
            if (isBitmapPid(tid)) {
                if (!answerBitmap(config.tids08, tid, {0x48, tid}))
                    negative(0x12);
            } else if (config.tids08.count(tid)) {
                msgs.push_back({0x48, tid, 0x00, 0x00, 0x00, 0x00, 0x00});
            } else {
                negative(0x12);
            }
        } else {
            negative(0x12);
        }
    } else if (sid == 0x09) {
        if (lengthIs(2)) {
            const bool kline = config.infoLayout == InfoLayout::KLine;
            std::set<std::uint8_t> types;
            if (!config.vin.empty())
                types.insert({0x01, 0x02});
            if (!config.calIds.empty())
                types.insert({0x03, 0x04});
            if (!config.cvns.empty())
                types.insert({0x05, 0x06});
            if (!kline)
                types.erase(0x01), types.erase(0x03), types.erase(0x05);
            std::uint8_t type = req[1];
            Bytes vinBytes(3, 0);  // the first K-line VIN message starts with three fill bytes
            for (char c : config.vin) vinBytes.push_back(static_cast<std::uint8_t>(c));
            Bytes calBytes;
            for (const std::string& id : config.calIds)
                for (std::size_t i = 0; i < 16; ++i)
                    calBytes.push_back(i < id.size() ? static_cast<std::uint8_t>(id[i]) : 0);
            Bytes cvnBytes;
            for (std::uint32_t cvn : config.cvns)
                for (int shift = 24; shift >= 0; shift -= 8)
                    cvnBytes.push_back(static_cast<std::uint8_t>(cvn >> shift));
            // K-line: one message per four data bytes, numbered from 1.
            auto numbered = [&](const Bytes& data) {
                for (std::size_t i = 0; i < data.size(); i += 4) {
                    Bytes m{0x49, type, static_cast<std::uint8_t>(i / 4 + 1)};
                    m.insert(m.end(), data.begin() + static_cast<long>(i),
                             data.begin() + static_cast<long>(i + 4));
                    msgs.push_back(std::move(m));
                }
            };
            auto countOf = [](const Bytes& data) { return static_cast<std::uint8_t>(data.size() / 4); };
            if (isBitmapPid(type)) {
                Bytes head{0x49, type};
                if (kline)
                    head.push_back(0x01);
                if (!answerBitmap(types, type, head))
                    negative(0x12);
            } else if (!types.count(type)) {
                negative(0x12);
            } else if (type == 0x01) {
                msgs.push_back({0x49, 0x01, countOf(vinBytes)});
            } else if (type == 0x03) {
                msgs.push_back({0x49, 0x03, countOf(calBytes)});
            } else if (type == 0x05) {
                msgs.push_back({0x49, 0x05, countOf(cvnBytes)});
            } else if (kline) {
                numbered(type == 0x02 ? vinBytes : type == 0x04 ? calBytes : cvnBytes);
            } else if (type == 0x02) {
                msgs.push_back(concat({0x49, 0x02, 0x01}, Bytes(vinBytes.begin() + 3, vinBytes.end())));
            } else if (type == 0x04) {
                msgs.push_back(
                    concat({0x49, 0x04, static_cast<std::uint8_t>(config.calIds.size())}, calBytes));
            } else {
                msgs.push_back(concat({0x49, 0x06, static_cast<std::uint8_t>(config.cvns.size())}, cvnBytes));
            }
        }
    } else {
        negative(0x11);
    }

    std::vector<EcuMessage> out;
    for (Bytes& m : msgs) out.push_back({config.address, std::move(m)});
    return out;
}

}  // namespace elmsim
