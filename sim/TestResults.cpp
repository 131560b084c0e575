#include "sim/TestResults.h"

#include <algorithm>
#include <map>
#include <set>

namespace elmsim {
namespace {

using Messages = std::vector<Bytes>;

// Service $05 on the K-line, one byte each: value, minimum, maximum. TIDs $01-$04 are the
// thresholds the ECU works with; the others what the last test measured. The sensor in front of
// the catalyst switches and gets every test, the one behind it only its voltage range.
struct SensorTest {
    std::uint8_t tid;
    std::uint8_t value, min, max;
    bool upstreamOnly;
};
constexpr SensorTest kSensorTests[] = {
    {0x01, 0x5A, 0x00, 0xFF, true},   // 0.450 V rich to lean threshold
    {0x02, 0x5A, 0x00, 0xFF, true},   // 0.450 V lean to rich threshold
    {0x05, 0x12, 0x00, 0x19, true},   // 0.072 s, at most 0.100 s
    {0x06, 0x14, 0x00, 0x19, true},   // 0.080 s
    {0x07, 0x0A, 0x00, 0x28, false},  // 0.050 V, at most 0.200 V
    {0x08, 0xB4, 0x8C, 0xFF, false},  // 0.900 V, at least 0.700 V
    {0x09, 0x19, 0x05, 0x50, true},   // 1.00 s between transitions
};

bool isBitmapId(std::uint8_t id) {
    return id % 0x20 == 0;
}

void push16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

// Four bytes after `head` for the IDs base+1 ... base+32 of `ids`, with the next bitmap's ID set
// when any higher one follows; nothing when no ID at or above base is there.
Messages bitmap(const std::set<std::uint8_t>& ids, std::uint8_t base, Bytes head) {
    if (base != 0 && std::none_of(ids.begin(), ids.end(), [&](std::uint8_t id) { return id > base; }))
        return {};
    Bytes bits(4, 0);
    for (std::uint8_t id : ids) {
        const int i = id - base - 1;
        if (i >= 0 && i < 32)
            bits[static_cast<std::size_t>(i / 8)] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
        else if (i >= 32)
            bits[3] |= 0x01;
    }
    head.insert(head.end(), bits.begin(), bits.end());
    return {head};
}

bool cleared(const EcuState& ecu) {
    return ecu.clearedAt >= 0;
}

}  // namespace

Messages oxygenSensorTests(const EcuState& ecu, std::uint8_t tid, std::uint8_t sensor, std::uint8_t sensors,
                           bool can) {
    // On CAN these tests are $06 MIDs $01-$10; service $05 is not there.
    if (can || sensor < 1 || sensor > 8 || !(sensors >> (sensor - 1) & 1))
        return {};
    // With PID $13 the first sensor of each bank of four is the one in front of the catalyst.
    const bool upstream = (sensor - 1) % 4 == 0;
    std::set<std::uint8_t> tids;
    for (const SensorTest& t : kSensorTests)
        if (upstream || !t.upstreamOnly)
            tids.insert(t.tid);
    if (isBitmapId(tid))
        return bitmap(tids, tid, {0x45, tid, sensor});
    const auto* test = std::find_if(std::begin(kSensorTests), std::end(kSensorTests),
                                    [&](const SensorTest& t) { return t.tid == tid; });
    if (test == std::end(kSensorTests) || !tids.count(tid))
        return {};
    // A clear takes the results until the tests have run again; the thresholds stay.
    if (cleared(ecu) && tid > 0x04)
        return {{0x45, tid, sensor, 0x00, 0x00, 0x00}};
    return {{0x45, tid, sensor, test->value, test->min, test->max}};
}

Messages testResults(const EcuState& ecu, std::uint8_t id, bool can) {
    if (!can) {
        // The K-line form: TID, then the component ID (bit 7: the limit is a minimum), the value
        // and the limit, as the scenario gives them.
        const auto& tests = ecu.config.tests06;
        std::set<std::uint8_t> tids;
        for (const auto& [tid, bytes] : tests) tids.insert(tid);
        if (isBitmapId(id))
            return bitmap(tids, id, {0x46, id});
        auto it = tests.find(id);
        if (it == tests.end())
            return {};
        Bytes m{0x46, id};
        if (cleared(ecu))
            m.insert(m.end(), it->second.size(), 0);
        else
            m.insert(m.end(), it->second.begin(), it->second.end());
        return {m};
    }
    // On CAN (SAE J1979, service $06 on ISO 15765-4) every test is a record of nine bytes that
    // repeats the MID: MID, TID, unit and scaling ID, value, minimum and maximum; a MID with three
    // tests is `46` and 27 bytes, which the chip prints in frames.
    const auto& results = ecu.config.mids06;
    std::set<std::uint8_t> mids;
    for (const auto& [mid, records] : results) mids.insert(mid);
    if (isBitmapId(id))
        return bitmap(mids, id, {0x46, id});
    auto it = results.find(id);
    if (it == results.end())
        return {};
    Bytes m{0x46};
    for (std::size_t at = 0; at + 8 <= it->second.size(); at += 8) {
        m.push_back(id);
        m.push_back(it->second[at]);
        m.push_back(it->second[at + 1]);
        // After a clear a test that has not run again reports value, minimum and maximum zero:
        // J1979's "not completed".
        for (std::size_t k = 2; k < 8; ++k) m.push_back(cleared(ecu) ? 0 : it->second[at + k]);
    }
    return {m};
}

Messages permanentCodes(const EcuState& ecu, bool can) {
    const std::vector<std::uint16_t>& codes = ecu.config.permanentCodes;
    if (can || ecu.config.permanentLayout == PendingLayout::CountByte) {
        Bytes m{0x4A, static_cast<std::uint8_t>(codes.size())};
        for (std::uint16_t c : codes) push16(m, c);
        return {m};
    }
    // The K-line layout of service $03 (SAE J1979, service $0A off CAN, as $03 and $07): three codes
    // a message, a message of zeros for none.
    Messages out;
    for (std::size_t i = 0; i == 0 || i < codes.size(); i += 3) {
        Bytes m{0x4A};
        for (std::size_t k = i; k < i + 3; ++k) push16(m, k < codes.size() ? codes[k] : 0);
        out.push_back(std::move(m));
    }
    return out;
}

}  // namespace elmsim
