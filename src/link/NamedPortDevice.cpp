#include "link/NamedPortDevice.h"

#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <utility>

#include "link/PortErrors.h"
#include "link/PortFaults.h"
#include "link/PortTexts.h"
#include "link/QtSerialDevice.h"
#include "link/RunOptions.h"
#include "link/TcpPortDevice.h"

namespace {

std::atomic<bool> waitsAborted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// A long wait is cut into slices this long, each ending where the waits were
// broken off.
constexpr int kSliceMs = 100;

// How long an exchange may take before the waiting thread pumps, and how
// often it does then: an exchange on a quick link never pumps.
constexpr auto kPumpEvery = std::chrono::milliseconds(20);

thread_local std::function<void()> waitPump;

[[noreturn]] void raiseAborted() {
    throw EComPortError::explained(EComPortError::wait(0, QStringLiteral("interrupted")),
                                   PortWaitAbortedText());
}

}  // namespace

void SetPortWaitsAborted(bool aborted) {
    waitsAborted.store(aborted);
}

bool PortWaitsAborted() {
    return waitsAborted.load();
}

void SetPortWaitPump(std::function<void()> pump) {
    waitPump = std::move(pump);
}

QString PortNameRefusal(const QString& name) {
    if (IsSocketAddress(name)) {
        QString why;
        return ParseSocketAddress(name, why) ? QString() : SocketMalformedText(ShownPortName(name), why);
    }
    try {
        RefuseNonSerialPath(name);
    } catch (const EComPortError& e) {
        return QString::fromStdString(e.what());
    }
    return {};
}

std::unique_ptr<IPortDevice> MakePortDevice() {
    return std::make_unique<TNamedPortDevice>();
}

TNamedPortDevice::TNamedPortDevice(std::unique_ptr<IPortDevice> serial)
    : serial_(serial ? std::move(serial) : std::make_unique<TQtSerialDevice>()) {}

TNamedPortDevice::~TNamedPortDevice() = default;

void TNamedPortDevice::pumped(const std::function<void()>& call) {
    if (!waitPump) {
        call();
        return;
    }
    // The device's own hand-off blocks its caller: a helper makes it, and
    // this thread pumps while it waits. The pump is taken away meanwhile, so
    // that nothing it runs pumps again from inside.
    std::function<void()> pump = std::exchange(waitPump, nullptr);
    struct TPumpBack {
        std::function<void()>& pump;
        ~TPumpBack() { waitPump = std::move(pump); }
    } back{pump};
    std::future<void> done = std::async(std::launch::async, call);
    while (done.wait_for(kPumpEvery) != std::future_status::ready) pump();
    done.get();
}

IPortDevice& TNamedPortDevice::active() const {
    return current_ != nullptr ? *current_ : *serial_;
}

void TNamedPortDevice::open(const QString& name, const TLineSettings& settings) {
    if (current_ != nullptr && current_->isOpen())
        return;
    if (PortWaitsAborted())
        throw EComPortError::explained(EComPortError::open(0, QStringLiteral("interrupted")),
                                       PortWaitAbortedText());
    if (IsSocketAddress(name)) {
        if (!socket_) {
            socket_ = std::make_unique<TTcpPortDevice>();
            socket_->setTap(tap_);
        }
        current_ = socket_.get();
    } else {
        RefuseNonSerialPath(name);
        current_ = serial_.get();
    }
    // A host that does not answer is waited for: the window still takes its close.
    IPortDevice* device = current_;
    pumped([device, &name, &settings] { device->open(name, settings); });
}

void TNamedPortDevice::close() {
    active().close();
}

bool TNamedPortDevice::isOpen() const {
    return active().isOpen();
}

void TNamedPortDevice::write(const QByteArray& bytes, int timeoutMs) {
    active().write(bytes, timeoutMs);
}

bool TNamedPortDevice::waitForRx(int timeoutMs) {
    IPortDevice& device = active();
    if (PortWaitsAborted())
        raiseAborted();
    if (timeoutMs <= kSliceMs)
        return device.waitForRx(timeoutMs);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const qint64 left = timeoutMs - waited.elapsed();
        if (left <= 0)
            return false;
        if (device.waitForRx(static_cast<int>(std::min<qint64>(left, kSliceMs))))
            return true;
        if (PortWaitsAborted())
            raiseAborted();
    }
}

qint64 TNamedPortDevice::bytesWaiting() {
    return active().bytesWaiting();
}

QByteArray TNamedPortDevice::read(qint64 maxBytes) {
    return active().read(maxBytes);
}

void TNamedPortDevice::clear() {
    active().clear();
}

void TNamedPortDevice::run(const std::function<void()>& work) {
    IPortDevice& device = active();
    pumped([&device, &work] { device.run(work); });
}

void TNamedPortDevice::runExchange(const std::function<void()>& work) {
    IPortDevice& device = active();
    // A thread that pumps its events keeps the hand-off it pumps through;
    // any other (the polling thread) borrows the line as the device lends it,
    // rather than handing every exchange into the device's thread.
    if (waitPump) {
        pumped([&device, &work] { device.run(work); });
        return;
    }
    device.runExchange(work);
}

void TNamedPortDevice::setTap(IPortTap* tap) {
    tap_ = tap;
    serial_->setTap(tap);
    if (socket_)
        socket_->setTap(tap);
}
