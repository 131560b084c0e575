#include "cli/Interrupt.h"

#include <atomic>

#include "cli/ServiceCommands.h"
#include "link/NamedPortDevice.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#endif

namespace {

std::atomic<bool> done{false};

#ifdef _WIN32

// Runs in a thread of its own that the system starts for each event.
BOOL WINAPI onConsoleEvent(DWORD event) {
    if (CliAbortWaitsOnInterrupt || CliInterrupted.exchange(true))
        SetPortWaitsAborted(true);
    CliInterrupted = true;
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)
        return TRUE;
    // Close, log-off and shut-down end the process when this returns; the
    // system grants about five seconds.
    for (int waited = 0; !done && waited < 4000; waited += 50) ::Sleep(50);
    return TRUE;
}

#else

// Lock-free atomics only: this runs as the signal handler.
extern "C" void onSignal(int) {
    if (CliAbortWaitsOnInterrupt.load() || CliInterrupted.exchange(true))
        SetPortWaitsAborted(true);
    CliInterrupted.store(true);
}

#endif

}  // namespace

void CatchInterrupts() {
#ifdef _WIN32
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
#endif
}

void InterruptsDone() {
    done = true;
}
