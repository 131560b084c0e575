// The speed search: the chip reset at the port's speed and, when it stays
// silent, "ATI" and the reset again at each usual speed, against a chip that
// answers each command with what the input says, through the real exchange in
// the port's own time.
//
// Input: one byte for the port's own speed and whether the run gives its own
// (bit 7: --baud), then the segments of FuzzScript.h, one for each command sent.
#include <QString>
#include <algorithm>
#include <cstdint>
#include <memory>

#include "FuzzScratch.h"
#include "FuzzScript.h"
#include "link/ActivityLog.h"
#include "link/AdapterSpeed.h"
#include "link/LinkTexts.h"
#include "link/OBD_ComPort.h"
#include "link/PortErrors.h"

namespace {

TFuzzLink& Rig() {
    static TFuzzLink rig;
    return rig;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    TFuzzLink& rig = Rig();
    rig.UsePortClock();
    const TExchangeTiming timing = ExchangeTiming;
    const QList<qint32> usual = UsualBaudRates();
    const qint32 own = data[0] & 1 ? 9600 : usual.value((data[0] >> 1) % usual.size());
    const bool runSpeed = (data[0] & 0x80) != 0;

    rig.record->written.clear();
    auto device = std::make_unique<TFuzzedChip>(rig.record, data + 1, size - 1);
    const TFuzzedChip* chip = device.get();
    CreateComPort(std::move(device));
    ComPort->Settings.baudRate = own;
    ComPort->RunBaudRate = runSpeed ? own : 0;
    ComPort->Open();
    const qint64 started = rig.record->clockMs;

    TSpeedSearch search;
    QString reply;
    bool portFailed = false;
    try {
        reply = ElmResetAtAnySpeed(search);
    } catch (const EComPortError&) {
        portFailed = true;
    }

    // Whatever happened, the exchange's waits are the run's again.
    Check(ExchangeTiming.waitMs == timing.waitMs && ExchangeTiming.maxWaits == timing.maxWaits,
          "the waits are restored");
    Check(!search.Searched || !runSpeed, "no search at a speed of the run's own");
    Check(search.Found == 0 || search.Searched, "a speed is found only by searching");
    Check(search.Found == 0 || (usual.contains(search.Found) && search.Found != own),
          "a usual speed, not the own");
    if (!portFailed) {
        Check(ComPort->Connected(), "the port is open after the search");
        Check(search.Found == 0 || reply != strError, "a speed found answered the reset there");
        Check(!search.Searched || search.Found != 0 || reply == strError,
              "a failed search is a failed reset");
        // The port is at the speed found, or back at its own.
        Check(ComPort->FoundBaudRate == search.Found, "the speed found is kept for the run");
        Check(rig.record->settings.baudRate == (search.Found != 0 ? search.Found : own),
              "the port is at the speed the search left");
    }
    // Each command's exchange (and the drain before it) ends within its
    // bound, a reset's with its own longer wait: a reset, and at most an "ATI"
    // and a reset or two at each other speed.
    const auto bound = [&](qint64 waitMs) { return 2 * qint64(timing.maxWaits) * waitMs + waitMs; };
    const qint64 resets = rig.record->written.count("ATZ\r");
    Check(chip->commands() <= 1 + 3 * int(usual.size()), "a bounded number of commands");
    Check(rig.record->clockMs - started <= resets * bound(std::max(timing.waitMs, kResetWaitMs)) +
                                               (qint64(chip->commands()) - resets) * bound(timing.waitMs),
          "time bound");
    CloseComPort();
    return 0;
}
