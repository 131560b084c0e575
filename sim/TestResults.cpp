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

// Service $06 on CAN: per MID, records of TID, unit and scaling ID, value, minimum, maximum.
struct TestRecord {
    std::uint8_t tid, unitScaling;
    std::uint16_t value, min, max;
};
const std::map<std::uint8_t, std::vector<TestRecord>>& canResults() {
    static const std::map<std::uint8_t, std::vector<TestRecord>> results{
        // O2 sensor bank 1 sensor 1: switch voltages (0.122 mV) and time (1 ms)
        {0x01, {{0x01, 0x0A, 3500, 3300, 3700}, {0x05, 0x10, 72, 0, 100}}},
        // bank 1 sensor 2: its lowest voltage in the test cycle (1 mV)
        {0x02, {{0x07, 0x0B, 100, 0, 400}}},
        // the catalyst of bank 1 stores too little oxygen: its index is over the limit
        {0x21, {{0x80, 0x20, 0xC0, 0x00, 0x80}}},
        // EGR flow: a signed difference (0.01 %), below zero and within its limits
        {0x31, {{0x81, 0xAF, 0xFF38, 0xFC18, 0x03E8}}},
        // misfire counts per cylinder (last ten cycles, this cycle); only cylinder 3 misfires
        {0xA2, {{0x0B, 0x24, 0, 0, 0xFFFF}, {0x0C, 0x24, 0, 0, 0xFFFF}}},
        {0xA3, {{0x0B, 0x24, 0, 0, 0xFFFF}, {0x0C, 0x24, 0, 0, 0xFFFF}}},
        {0xA4, {{0x0B, 0x24, 37, 0, 0xFFFF}, {0x0C, 0x24, 7, 0, 0xFFFF}}},
        {0xA5, {{0x0B, 0x24, 0, 0, 0xFFFF}, {0x0C, 0x24, 0, 0, 0xFFFF}}},
    };
    return results;
}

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
    std::set<std::uint8_t> mids;
    for (const auto& [mid, records] : canResults()) mids.insert(mid);
    if (isBitmapId(id))
        return bitmap(mids, id, {0x46, id});
    auto it = canResults().find(id);
    if (it == canResults().end())
        return {};
    Bytes m{0x46, id};
    for (const TestRecord& r : it->second) {
        m.push_back(r.tid);
        m.push_back(r.unitScaling);
        // After a clear a test that has not run again reports zeros.
        for (std::uint16_t v : {r.value, r.min, r.max}) push16(m, cleared(ecu) ? 0 : v);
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
