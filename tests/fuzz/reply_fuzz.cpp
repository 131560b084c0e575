// The reply assembly: what the chip sends, in chunks and silences the input
// chooses, through the real exchange (its waits, the prompt, the clean-up, the
// status words, the drain after a reply that lost its prompt). The port plays
// the script in its own time, so a run takes no real time and the time bound
// of an exchange can be checked.
//
// Input: the segments of FuzzScript.h, one for each exchange.
// Up to three exchanges run per input, "0100", "03" and "ATI"; each that
// followed a reply with its prompt is played again on a port of its own and
// must give the same reply.
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "FuzzScratch.h"
#include "FuzzScript.h"
#include "link/ActivityLog.h"
#include "link/OBD_ComPort.h"
#include "link/PortErrors.h"

namespace {

struct TRig : TFuzzLink {
    TScriptedPort* port = nullptr;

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

// One exchange of the run, kept to be played again on its own.
struct TPlayed {
    QString command;
    QList<TScriptStep> script;
    bool inStep = false;  // the exchange before got its prompt (or there was none)
    std::optional<TElmReply> reply;
};

bool SameReply(const TElmReply& a, const TElmReply& b) {
    return a.Text == b.Text && a.Status == b.Status && a.Lines == b.Lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TRig& rig = Rig();
    rig.freshPort();
    std::size_t pos = 0;
    QList<TPlayed> played;
    for (const char* command : {"0100", "03", "ATI"}) {
        TPlayed& exchange = played.emplace_back();
        exchange.command = QString::fromLatin1(command);
        exchange.script = TakeScript(data, size, pos);
        exchange.inStep = !ComPort->OutOfStep;
        rig.port->script = exchange.script;
        const qint64 started = rig.record->clockMs;
        try {
            const TElmReply reply = ExchangeElm(exchange.command);
            exchange.reply = reply;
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
    // A reply belongs to its request: once the exchange before has its
    // prompt, nothing of it (a late rest, bytes still on the way) reaches the
    // next, which gets exactly what the chip said to it, as if played alone.
    for (const TPlayed& exchange : played) {
        if (!exchange.inStep || !exchange.reply)
            continue;
        rig.freshPort();
        rig.port->script = exchange.script;
        try {
            Check(SameReply(ExchangeElm(exchange.command), *exchange.reply),
                  "a reply is handed only to the request it answers");
        } catch (const EComPortError&) {
            Check(false, "a reply is handed only to the request it answers");
        }
    }
    return 0;
}
