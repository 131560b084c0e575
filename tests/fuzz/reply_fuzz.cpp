// The reply assembly: what the chip sends, in chunks and silences the input
// chooses, through the real exchange (its waits, the prompt, the clean-up, the
// status words, the drain after a reply that lost its prompt). The port plays
// the script in its own time, so a run takes no real time and the time bound
// of an exchange can be checked.
//
// Input: control bytes, each followed by the bytes it announces.
//   0x00-0x7F  a chunk of (b & 0x3F) + 1 bytes that arrives at once
//   0x80-0xBF  a chunk of 4 bytes arriving (b & 0x3F) x 10 ms into the waits
//   0xC0-0xFC  a silence: one whole wait without a byte
//   0xFD       the port fails (an unplugged device)
//   0xFE       the end of this exchange's script: the rest is for the next
//   0xFF       a chunk holding just the prompt
// Up to three exchanges run per input, "0100", "03" and "ATI".
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "FuzzScratch.h"
#include "link/ActivityLog.h"
#include "link/OBD_ComPort.h"
#include "link/PortErrors.h"
#include "support/ScriptedPort.h"

namespace {

constexpr int kWaitMs = 100;

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken invariant: %s\n", what);
        std::abort();
    }
}

struct TRig {
    TFuzzScratch scratch;
    std::shared_ptr<TPortRecord> record = std::make_shared<TPortRecord>();
    TScriptedPort* port = nullptr;

    TRig() {
        scratch.discardLog();
        OpenLogFile(scratch.folder());
        DemoMode = false;
        SetPortFailedNotifier([] {});
        ExchangeTiming = {.waitMs = kWaitMs, .maxWaits = 20, .resyncQuietMs = 50, .clock = [record = record] {
                              return record->clockMs;
                          }};
    }

    // Each input starts on a port of its own, without what the last one left
    // on the way or out of step.
    void freshPort() {
        record->written.clear();
        auto device = std::make_unique<TScriptedPort>(record);
        port = device.get();
        CreateComPort(std::move(device));
        ComPort->Open();
    }
};

TRig& Rig() {
    static TRig rig;
    return rig;
}

// The script of one exchange, from pos up to the next 0xFE (or the end).
QList<TScriptStep> TakeScript(const std::uint8_t* data, std::size_t size, std::size_t& pos) {
    QList<TScriptStep> script;
    while (pos < size) {
        const std::uint8_t b = data[pos++];
        if (b == 0xFE)
            break;
        if (b == 0xFF) {
            script.append(chunk(QByteArrayLiteral(">")));
        } else if (b == 0xFD) {
            script.append(failure());
        } else if (b >= 0xC0) {
            script.append(silence());
        } else {
            const std::size_t length = b < 0x80 ? (b & 0x3F) + 1u : 4u;
            const std::size_t n = std::min(length, size - pos);
            const int afterMs = b < 0x80 ? 0 : (b & 0x3F) * 10;
            script.append(chunk(
                QByteArray(reinterpret_cast<const char*>(data + pos), static_cast<qsizetype>(n)), afterMs));
            pos += n;
        }
    }
    return script;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TRig& rig = Rig();
    rig.freshPort();
    std::size_t pos = 0;
    for (const char* command : {"0100", "03", "ATI"}) {
        rig.port->script = TakeScript(data, size, pos);
        const qint64 started = rig.record->clockMs;
        try {
            const TElmReply reply = ExchangeElm(QString::fromLatin1(command));
            Check(!reply.Text.contains(QLatin1Char('\r')) && !reply.Text.contains(QLatin1Char('\n')),
                  "a reply text holds no line end");
            Check(!reply.IsOk() || !reply.Text.startsWith(QLatin1Char('4')) ||
                      !reply.Text.contains(QLatin1Char(' ')),
                  "a positive reply holds no blank");
            Check(reply.IsOk() || reply.Lines.isEmpty(), "lines only for a good reply");
        } catch (const EComPortError&) {
            // The port failed: the exchange hands that on, as it should.
        }
        // However the bytes trickle, a reply ends within its waits' time, and
        // so does the drain of a reply that lost its prompt before it.
        Check(rig.record->clockMs - started <= 2 * ExchangeTiming.maxWaits * kWaitMs + kWaitMs, "time bound");
        if (pos >= size)
            break;
    }
    return 0;
}
