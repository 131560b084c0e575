// Bringing the link up on an open port: the chip into a known state, then the
// check that an ECU answers. The window and torqlyn-cli run these same steps
// in the same order, so they send the same requests; each step's outcome goes
// to an observer, which turns it into log lines and lamps, or into text.
#pragma once

#include <QString>
#include <functional>
#include <optional>

enum class TBringUpStep {
    ChipReset,     // "ATZ"; an adapter silent at the port's speed is looked for at the usual ones
    PortSpeed,     // only after such a search: the speed it answered at, or none
    EchoOff,       // "ATE0"
    LinefeedsOff,  // "ATL0"
    ChipVersion,   // "ATI": the chip's identity decides how its replies are read
    Protocol,      // an ELM327 only: the protocol the car answers on
    Interface,     // the chip steps taken together: ready or not responding
    Ecu,           // "0100" until an ECU answers, three times at most
};

struct TBringUpReport {
    TBringUpStep Step = TBringUpStep::ChipReset;
    bool Ok = false;
    // What the step gave: "OK" or "Error" for the AT commands, the chip's
    // identity, the protocol's line ("Protocol: ISO 9141-2"), the speed's
    // line, and for an ECU that did not answer the chip's own answer to one
    // more "0100" ("NO DATA").
    QString Result;
    // Why the step failed, in words a user reads ("no answer to \"ATZ\"", the
    // chip's "UNABLE TO CONNECT", the port gone); empty when it did not.
    QString Reason;
    qint32 Baud = 0;  // PortSpeed: the speed found; 0 for none
    // A port error ended the run in this step; the error goes on to the
    // caller of BringUpLink right after this report.
    bool PortError = false;
};

// The step as a user who reads why a run failed knows it: its name and the
// command it sends ("Chip Reset (ATZ)", "ECU check (0100)").
QString BringUpStepName(TBringUpStep step);

using TBringUpObserver = std::function<void(const TBringUpReport&)>;

struct TBringUpOutcome {
    bool InterfaceReady = false;
    bool EcuAnswered = false;
    QString ChipVersion;  // the chip's answer to "ATI"; empty when it was not asked
    // The step that stopped the bring-up, with its reason; none when the ECU
    // answered.
    std::optional<TBringUpReport> Failure;
    // An ELM327 left without headers that has no way to hear the engine
    // alone: the warning a user must see (also reported as a Protocol step
    // that failed); empty otherwise.
    QString HeadersWarning;
    bool Ok() const { return InterfaceReady && EcuAnswered; }
};

// Runs the steps in order and reports each one that ran; after an ECU answered
// behind an ELM327, a protocol the first search could not find is asked again
// (ProtocolAfterAnswer) and a chip without headers is set up to hear the
// engine alone (SetUpWithoutHeaders), both reported as Protocol steps; once one has
// failed the chip is not asked again, its later answers would mean nothing.
// setUpChip false (demo mode without a port): only the ECU check, which the
// demo table answers. An error (a port error, EComPortError, or any other)
// is reported for the step it broke and then thrown on.
TBringUpOutcome BringUpLink(const TBringUpObserver& observer, bool setUpChip = true);
