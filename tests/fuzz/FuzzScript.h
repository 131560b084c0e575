// What a fuzzed chip sends, read from the input: chunks (at once or late),
// silences, port failures, in segments, each the chip's side of one exchange.
// The reply, chip and speed targets share the format, and the link they run
// it on (TFuzzLink).
//
// Input: control bytes, each followed by the bytes it announces.
//   0x00-0x7F  a chunk of (b & 0x3F) + 1 bytes that arrives at once
//   0x80-0xBF  a chunk of 4 bytes arriving (b & 0x3F) x 10 ms into the waits
//   0xC0-0xFC  a silence: one whole wait without a byte
//   0xFD       the port fails (an unplugged device)
//   0xFE       the end of this exchange's segment: the rest is for the next
//   0xFF       a chunk holding just the prompt
#pragma once

#include <QList>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "FuzzScratch.h"
#include "link/ActivityLog.h"
#include "link/OBD_ComPort.h"
#include "support/ScriptedPort.h"

// The exchange's wait in the link targets, on the scripted port's clock.
constexpr int kWaitMs = 100;

// What the targets that run the real exchange share: a log that goes nowhere,
// no window to tell of a port failure, and the exchange timed by the scripted
// port's clock, so that a run takes no real time.
struct TFuzzLink {
    TFuzzScratch scratch;
    std::shared_ptr<TPortRecord> record = std::make_shared<TPortRecord>();

    TFuzzLink() {
        scratch.discardLog();
        // The log refuses to open a device: its lines are then counted and
        // dropped, which is all a fuzz run needs of it.
        try {
            OpenLogFile(scratch.folder());
        } catch (const ELogError&) {
        }
        DemoMode = false;
        SetPortFailedNotifier([] {});
        UsePortClock();
    }

    // The short waits on the port's clock (the speed search changes the waits
    // for its resets, so its target sets them again for each input).
    void UsePortClock() const {
        ExchangeTiming = {.waitMs = kWaitMs, .maxWaits = 20, .resyncQuietMs = 50, .clock = [record = record] {
                              return record->clockMs;
                          }};
    }
};

inline void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken invariant: %s\n", what);
        std::abort();
    }
}

// The segment from pos up to the next 0xFE (or the end).
inline QList<TScriptStep> TakeScript(const std::uint8_t* data, std::size_t size, std::size_t& pos) {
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

// A chip that answers each command written to it with the input's next
// segment, whatever the command and the port's speed; what is left of the
// segment before is still on the line until the exchange clears it.
class TFuzzedChip : public TScriptedPort {
  public:
    TFuzzedChip(std::shared_ptr<TPortRecord> record, const std::uint8_t* data, std::size_t size)
        : TScriptedPort(std::move(record)), data_(data), size_(size) {}

    void write(const QByteArray& bytes, int timeoutMs) override {
        TScriptedPort::write(bytes, timeoutMs);
        script = TakeScript(data_, size_, pos_);
        ++commands_;
    }
    int commands() const { return commands_; }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    int commands_ = 0;
};
