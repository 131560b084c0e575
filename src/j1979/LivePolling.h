// Live values read as fast as the chip and the bus allow, the one engine
// behind every polling view (the window's table, dashboard and Real Time Data
// view, torqlyn-cli watch). An ELM323 gets one plain request per PID as it
// always did (fast polling only shortens its ST). On an ELM327 the engine
// learns per PID which ECUs answer it (from their answers, not their bitmaps),
// then asks with the count digit ("010C1") and, on CAN, up to six PIDs a
// request, the digit the number of ECUs that answer any of them; a PID whose
// answer goes wrong is asked plainly at once and learnt again, one no ECU
// answers only every 10 s. With headers a PID the engine has answered in
// the run (a reset of the chip does not make it forget) is "Error" when the
// engine's answer is missing, never another ECU's; without them so is one
// that fewer ECUs answered than answer it. The blanks between bytes are off while it polls
// (ATS0) on a chip that takes it. A bus-safe floor bounds the pace on every
// chip, also on one that answers at once: P3 on K-line and J1850 before each
// request, a request rate on CAN.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "link/ElmReply.h"

// Requests a second on CAN unless --max-rate says otherwise: a request every
// 20 ms, the pace of the quicker scan tools, which leaves an ECU's diagnostic
// task time for its other work.
inline constexpr int kDefaultMaxRate = 50;

struct TPollingSettings {
    int MaxRate = kDefaultMaxRate;  // CAN: requests a second at most
    // ELM323: ST 0x0D (52 ms, above the K-line's P2 of 50 ms) while polling.
    bool FastPoll = false;
    // Any chip: one plain request per PID, as an ELM323 gets them.
    bool PlainPoll = false;
};
// Set from the command line before polling starts.
extern TPollingSettings PollingSettings;

// The clock polling keeps its pace by (the bus floor, the window's
// hand-overs): milliseconds of a steady clock, and a wait of so many
// milliseconds. Empty: the system's clock and a real sleep. Unit tests whose
// port keeps its own time pass theirs.
struct TPollingClock {
    std::function<qint64()> now;
    std::function<void(qint64 ms)> wait;
};
extern TPollingClock PollingClock;
// Now by that clock.
qint64 PollingNowMs();

// Around one run of polling cycles, in the polling thread: the start forgets
// what an earlier run learnt (the chip may have been reset since), the end
// puts back what the run changed on the chip (fast polling's ST, the blanks).
void BeginLivePolling();
void EndLivePolling();

// A chip that resets itself while polling (its supply dipped: "LV RESET", or
// its identity "ELM327 v1.5" printed unasked in place of an answer) has
// forgotten its set-up: the engine brings the link up again at once and goes
// on. The values that reply was asked for are "Error" with the reason, and
// the log says so. The line that shows the reset in reply, or empty.
QString ChipResetLine(const TElmReply& reply);
// Resets of the chip seen since the run began.
int LiveInterfaceResets();

// Why the value of pids[index] is "Error": "no answer (no data)", or the
// answer that did not convert and the converter's message.
using TValueFailed = std::function<void(qsizetype index, const QString& reason)>;

// Reads the service $01 values of pids ("0C"), handing each value text to
// store(index, text) as soon as it is known: the texts TMode01::ReadCurrentData
// gives ("Error" for no answer, "N/A" for PID 00). Returns the number of
// requests made. A port error or a reply too short for its digits raises, as
// ReadCurrentData does; the values not yet stored then were not read. With
// failed given, a reply that does not convert is that value's "Error" instead
// and the cycle goes on; failed hears the reason of every "Error" stored,
// before it is stored. A port error still raises. told, where given, hears
// the reason of every "Error" stored as failed does, but leaves the cycle as
// it is: a reply that does not convert still raises.
int ReadLiveValues(const QStringList& pids, const std::function<void(qsizetype, const QString&)>& store,
                   const TValueFailed& failed = {}, const TValueFailed& told = {});
