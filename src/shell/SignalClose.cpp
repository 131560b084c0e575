#include "shell/SignalClose.h"

#include <QPointer>
#include <QWidget>

#include "link/NamedPortDevice.h"

#ifdef Q_OS_WIN
#include <windows.h>

#include <QMetaObject>
#include <atomic>
#include <mutex>
#else
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>
#endif

#ifdef Q_OS_WIN

namespace {

// The console's handler runs in a thread the system starts for each event; it
// hands the close to the window's thread through a queued call on the relay,
// a child of the window that lives as long as the window does.
class TCloseRelay : public QObject {
  public:
    explicit TCloseRelay(QWidget* window);
    ~TCloseRelay() override;
    QPointer<QWidget> window;
};

std::mutex relayLock;
TCloseRelay* relay = nullptr;
std::atomic<bool> closed{false};

TCloseRelay::TCloseRelay(QWidget* target) : QObject(target), window(target) {
    std::lock_guard guard(relayLock);
    relay = this;
}

TCloseRelay::~TCloseRelay() {
    std::lock_guard guard(relayLock);
    if (relay == this)
        relay = nullptr;
}

BOOL WINAPI onConsoleEvent(DWORD event) {
    {
        std::lock_guard guard(relayLock);
        if (relay == nullptr)
            return FALSE;
        TCloseRelay* target = relay;
        QMetaObject::invokeMethod(
            relay,
            [target] {
                if (target->window)
                    target->window->close();
                closed = true;
            },
            Qt::QueuedConnection);
    }
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)
        return TRUE;
    // Close, log-off and shut-down end the process as soon as this returns;
    // the system grants about five seconds, enough for the closing lines.
    for (int waited = 0; !closed && waited < 4000; waited += 50) ::Sleep(50);
    return TRUE;
}

}  // namespace

void CloseOnTerminationSignals(QWidget* window) {
    new TCloseRelay(window);
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

#else

namespace {

// The handler may only write to a pipe; the notifier reads it in the event loop.
int signalPipe[2] = {-1, -1};

// The link's waits end at once as well: a start-up or a speed search in
// progress holds the event loop for seconds of waits otherwise.
extern "C" void onTerminationSignal(int) {
    SetPortWaitsAborted(true);
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
}

}  // namespace

void CloseOnTerminationSignals(QWidget* window) {
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, window);
    QPointer<QWidget> target(window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [target] {
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(signalPipe[1], &byte, 1);
        // A run waiting for the interface takes the close and closes the
        // window once it has ended (its waits stay broken off until then);
        // otherwise the window is closed now, and whatever runs after waits
        // again.
        if (target)
            target->close();
        if (!target || !target->isVisible())
            SetPortWaitsAborted(false);
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

#endif
