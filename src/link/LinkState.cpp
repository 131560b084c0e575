#include "link/LinkState.h"

#include <mutex>

#include "link/DemoResponder.h"

TLinkState CurrentLinkState() {
    return {ExchangeTiming, DemoDelayMs, DemoMode, LinkFailed};
}

void ApplyLinkState(const TLinkState& state) {
    ExchangeTiming = state.timing;
    DemoDelayMs = state.demoDelayMs;
    DemoMode = state.demoMode;
    LinkFailed = state.linkFailed;
}

void ResetLinkState() {
    ApplyLinkState(TLinkState{});
    std::lock_guard guard(ExchangeLock());
    DemoCommand.clear();
}
