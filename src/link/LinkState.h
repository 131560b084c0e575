// The link's global settings and flags (the exchange's waits, the demo
// responder's delay, DemoMode, LinkFailed) as one value: a test or a second
// run in the same process starts from the program's defaults and puts back
// what it found.
#pragma once

#include "link/OBD_ComPort.h"

struct TLinkState {
    TExchangeTiming timing;
    int demoDelayMs = 50;
    bool demoMode = false;
    bool linkFailed = true;  // nothing has been initialised yet
};

TLinkState CurrentLinkState();
void ApplyLinkState(const TLinkState& state);
// The values the program starts with; the demo responder's last command is
// forgotten too.
void ResetLinkState();

// Saves the state on construction and puts it back on destruction.
class TRestoreLinkState {
  public:
    TRestoreLinkState() : saved_(CurrentLinkState()) {}
    ~TRestoreLinkState() { ApplyLinkState(saved_); }
    TRestoreLinkState(const TRestoreLinkState&) = delete;
    TRestoreLinkState& operator=(const TRestoreLinkState&) = delete;

  private:
    TLinkState saved_;
};
