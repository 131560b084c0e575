#include "link/QtSerialDevice.h"

#include <QEvent>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSerialPort>
#include <QSocketNotifier>
#include <chrono>
#include <utility>

#ifdef Q_OS_UNIX
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "link/LinkTexts.h"
#include "link/PortErrors.h"
#include "link/PortFaults.h"

namespace {

QSerialPort::Parity toQt(TLineSettings::Parity p) {
    switch (p) {
        case TLineSettings::Parity::Odd:
            return QSerialPort::OddParity;
        case TLineSettings::Parity::Even:
            return QSerialPort::EvenParity;
        case TLineSettings::Parity::Mark:
            return QSerialPort::MarkParity;
        case TLineSettings::Parity::Space:
            return QSerialPort::SpaceParity;
        case TLineSettings::Parity::None:
            break;
    }
    return QSerialPort::NoParity;
}

QSerialPort::StopBits toQt(TLineSettings::StopBits s) {
    switch (s) {
        case TLineSettings::StopBits::OneAndHalf:
            return QSerialPort::OneAndHalfStop;
        case TLineSettings::StopBits::Two:
            return QSerialPort::TwoStop;
        case TLineSettings::StopBits::One:
            break;
    }
    return QSerialPort::OneStop;
}

int code(const QSerialPort* port) {
    return static_cast<int>(port->error());
}

// What the system said about the port's last failure ("Permission denied").
QString systemText(const QSerialPort* port) {
    return port->errorString();
}

constexpr int kNotOpen = static_cast<int>(QSerialPort::NotOpenError);
const QString kNotOpenText = strPortNotOpen;

#ifdef Q_OS_UNIX
// Whether the device node the port was opened at is no more.
bool nodeMissing(const QString& name) {
    return !QFileInfo::exists(name.contains(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name);
}
#endif

// Qt reports a device that vanished under an open port as a resource error;
// on Unix a pseudo-terminal whose other side closed gives a read or write error
// instead, and its device node is gone with it.
bool deviceGone(const QSerialPort* port, const QString& name) {
    switch (port->error()) {
        case QSerialPort::ResourceError:
            return true;
        case QSerialPort::ReadError:
        case QSerialPort::WriteError:
#ifdef Q_OS_UNIX
            return nodeMissing(name);
#else
            return false;
#endif
        default:
            return false;
    }
}

#ifdef Q_OS_UNIX
// Keeps the port's read notifier from reading a line that has nothing for
// it. Its wake-up may come from a wait of the event loop that saw bytes which
// a call then took first: the call came in the same wait (an exchange asked
// for the line as a late reply came, and read it on the lent line), and the
// loop hands out calls before the notifier's wake-ups. The port's read then
// gets nothing and reports it as a failure in the words of whatever call of
// the thread last failed (errno), a resource error when that one said "try
// again", after which the port stops its notifier and the device would be let
// go of as gone. A line with bytes, or one that hung up
// or failed, still goes to the port, which reads it or says what became of it.
class TEmptyLineWakeUps : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::SockAct)
            return false;
        const auto* notifier = qobject_cast<const QSocketNotifier*>(watched);
        if (notifier == nullptr || notifier->type() != QSocketNotifier::Read)
            return false;
        pollfd line{static_cast<int>(notifier->socket()), POLLIN, 0};
        int ready = 0;
        do ready = ::poll(&line, 1, 0);
        while (ready < 0 && errno == EINTR);
        return ready == 0;
    }
};
#endif

// A failed open in the words of the machine's reason (link/PortFaults.h).
EComPortError openFailure(const QSerialPort* port, const QString& name, int code, const QString& text) {
    TOpenFailure kind = TOpenFailure::Other;
    if (port->error() == QSerialPort::DeviceNotFoundError)
        kind = TOpenFailure::NotFound;
    else if (port->error() == QSerialPort::PermissionError)
        kind = TOpenFailure::Permission;
    return ExplainedOpenFailure(name, kind, code, text);
}

EComPortError failure(EComPortError (*make)(int, const QString&), const QSerialPort* port,
                      const QString& name) {
    const EComPortError error = make(code(port), systemText(port));
    return deviceGone(port, name) ? EComPortError::gone(error, name) : error;
}

}  // namespace

TQtSerialDevice::TQtSerialDevice() {
    thread_.setObjectName(QStringLiteral("serial-io"));
    thread_.start();
    context_ = new QObject;
    context_->moveToThread(&thread_);
    inIoThread([this] {
        port_ = new QSerialPort;
#ifdef Q_OS_UNIX
        emptyLineWakeUps_ = new TEmptyLineWakeUps(port_);
#endif
        // Emitted in this thread, from the port's own notifier too.
        QObject::connect(port_, &QSerialPort::errorOccurred, context_,
                         [this](QSerialPort::SerialPortError e) {
                             if (e == QSerialPort::ResourceError || e == QSerialPort::ReadError ||
                                 (e == QSerialPort::WriteError && deviceGone(port_, name_)))
                                 noteFailure();
                         });
    });
}

TQtSerialDevice::~TQtSerialDevice() {
    inIoThread([this] {
        delete port_;
        port_ = nullptr;
    });
    thread_.quit();
    thread_.wait();
    delete context_;
}

namespace {

// How long a thread stays awake for the other's answer before it sleeps. On a
// link without a line's pace (a simulator, a replay, a buffering adapter) the
// exchanges of live polling come a few tens of microseconds apart: a thread
// that went to sleep between them costs a wake-up of a core each time, more
// than the call itself. Bounded, so an idle port costs nothing; and only when
// the calls have lately been that quick (see quickCalls_), so that a link at a
// line's pace, whose calls take milliseconds, never waits awake for nothing.
constexpr auto kAwakeFor = std::chrono::microseconds(250);

// How long the line stays lent after an exchange on it ended, for the next
// one: polling asks again at once, or at the bus floor's pace within 20 ms.
// Past it the I/O thread takes the line back into its event loop, which hears
// of a device that goes away while nothing asks.
constexpr auto kLentFor = std::chrono::milliseconds(50);

// The device whose lent line this thread runs an exchange on.
thread_local const TQtSerialDevice* lentTo = nullptr;

void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

}  // namespace

template <class F>
void TQtSerialDevice::inIoThread(F&& f) const {
    if (QThread::currentThread() == &thread_) {
        f();
        return;
    }
    // A call the lent line cannot serve goes to the I/O thread, which first
    // takes the line back.
    if (lentHere())
        leaveLent();
    const std::function<void()> work = [&f] { f(); };
    TJob job;
    job.work = &work;
    job.handedIn = std::chrono::steady_clock::now();
    bool wake = false;
    {
        std::lock_guard guard(lock_);
        jobs_.push_back(&job);
        ++waiting_;
        wake = !std::exchange(serving_, true);
    }
    if (wake)
        QMetaObject::invokeMethod(
            context_, [this] { serve(); }, Qt::QueuedConnection);
    if (lentFlag_.load())
        endLend();
    if (quickCalls_.load(std::memory_order_relaxed)) {
        const auto until = job.handedIn + kAwakeFor;
        while (!job.done.load() && std::chrono::steady_clock::now() < until) relax();
    }
    // The I/O thread may still be on its way out of the call: it is told on
    // the device's counter, never on the job, which ends with this function.
    for (;;) {
        const unsigned seen = completions_.load();
        if (job.done.load())
            break;
        completions_.wait(seen);
    }
    if (job.error)
        std::rethrow_exception(job.error);
}

void TQtSerialDevice::serve() const {
    for (;;) {
        TJob* job = nullptr;
        {
            std::lock_guard guard(lock_);
            if (!jobs_.empty()) {
                job = jobs_.front();
                jobs_.pop_front();
                --waiting_;
            }
        }
        if (job == nullptr) {
            if (quickCalls_.load(std::memory_order_relaxed) && closeCalls_) {
                const auto until = std::chrono::steady_clock::now() + kAwakeFor;
                while (waiting_.load() == 0 && std::chrono::steady_clock::now() < until) relax();
            }
            std::lock_guard guard(lock_);
            if (jobs_.empty()) {
                serving_ = false;  // back to the event loop: the next call comes as an event
                return;
            }
            continue;
        }
        // Timed from its start here, not from its hand-in: a wake-up of this
        // thread that a loaded machine made slow says nothing of the link.
        const auto start = std::chrono::steady_clock::now();
        closeCalls_ = job->handedIn - lastDone_ <= kAwakeFor;
        try {
            (*job->work)();
        } catch (...) {
            job->error = std::current_exception();
        }
        lastDone_ = std::chrono::steady_clock::now();
        quickCalls_.store(lastDone_ - start <= kAwakeFor, std::memory_order_relaxed);
        // The caller may return as soon as it sees done: the job is not
        // touched after.
        job->done.store(true);
        completions_.fetch_add(1);
        completions_.notify_all();
        if (std::exchange(stayLentAfterJob_, false))
            stayLent();
    }
}

bool TQtSerialDevice::lentHere() const {
    return lentTo == this;
}

void TQtSerialDevice::runExchange(const std::function<void()>& work) {
#ifdef Q_OS_UNIX
    if (QThread::currentThread() == &thread_ || lentHere()) {
        work();
        return;
    }
    // Between the exchanges of polling the line stays lent, and each of them
    // costs the round trip to the chip and nothing else: no hand-off into the
    // I/O thread and back, no wake-up of a thread that waits for the other.
    std::unique_lock guard(lendLock_);
    if (!lent_) {
        guard.unlock();
        inIoThread([this] { startLend(); });
        guard.lock();
    }
    if (!lent_ || lendEnds_) {
        guard.unlock();
        inIoThread(work);
        return;
    }
    lentBusy_ = true;
    guard.unlock();
    lentTo = this;
    const auto done = qScopeGuard([this] {
        if (lentHere())
            leaveLent();
    });
    work();
#else
    inIoThread(work);
#endif
}

void TQtSerialDevice::startLend() {
#ifdef Q_OS_UNIX
    // Only a port in use: a failure noted, or one that let its device go,
    // stays with the I/O thread, which raises it.
    if (port_ == nullptr || !port_->isOpen() || lost_ || pending_ || port_->bytesToWrite() > 0)
        return;
    carried_ += port_->readAll();
    lentHandle_ = static_cast<int>(port_->handle());
    {
        std::lock_guard guard(lendLock_);
        lent_ = true;
        lendEnds_ = false;
        lentLast_ = std::chrono::steady_clock::now();
        lentFlag_.store(true);
    }
    stayLentAfterJob_ = true;
#endif
}

void TQtSerialDevice::stayLent() const {
    std::unique_lock guard(lendLock_);
    for (;;) {
        // A call handed in meanwhile ends the lend, as does a request or a
        // pause without exchanges; an exchange on the line is let finish.
        if (lendEnds_ || waiting_.load() > 0 ||
            (!lentBusy_ && std::chrono::steady_clock::now() - lentLast_ >= kLentFor)) {
            lendEnds_ = true;
            lendWake_.wait(guard, [this] { return !lentBusy_; });
            break;
        }
        lendWake_.wait_for(guard, kLentFor);
    }
    lent_ = false;
    lendEnds_ = false;
    lentFlag_.store(false);
}

void TQtSerialDevice::endLend() const {
    std::lock_guard guard(lendLock_);
    if (lent_) {
        lendEnds_ = true;
        lendWake_.notify_all();
    }
}

void TQtSerialDevice::leaveLent() const {
    lentTo = nullptr;
    std::lock_guard guard(lendLock_);
    lentBusy_ = false;
    lentLast_ = std::chrono::steady_clock::now();
    // The I/O thread, waiting out the lend, is woken only when it waits for
    // this exchange's end.
    if (lendEnds_)
        lendWake_.notify_all();
}

#ifdef Q_OS_UNIX
// On the lent line: writes what is left of bytes from done on; false when
// the line fails or stays full, the rest then going the port's way, which
// says why.
bool TQtSerialDevice::writeLent(const QByteArray& bytes, qsizetype& done) {
    while (done < bytes.size()) {
        const ssize_t n = ::write(lentHandle_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return false;
    }
    return true;
}

// On the lent line: whether bytes came within timeoutMs; empty when the line
// failed, hung up or cannot be waited on, which the port's own wait then
// reports as it always has.
std::optional<bool> TQtSerialDevice::waitLent(int timeoutMs) {
    if (!carried_.isEmpty())
        return true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd line{lentHandle_, POLLIN, 0};
        const int ready = ::poll(&line, 1, static_cast<int>(std::max<qint64>(0, left.count())));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return false;
        if (ready < 0 || (line.revents & POLLIN) == 0)
            return std::nullopt;
        char buffer[4096];
        const ssize_t n = ::read(lentHandle_, buffer, sizeof buffer);
        if (n > 0) {
            carried_.append(buffer, n);
            return true;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        return std::nullopt;
    }
}

bool TQtSerialDevice::clearLent() {
    // After a reply read to its prompt the line holds nothing more, most
    // times: the flush, which a USB adapter's driver may pass on to the
    // adapter, is then not needed. What was sent has gone out (its answer
    // came).
    int waiting = 0;
    if (carried_.isEmpty() && ::ioctl(lentHandle_, FIONREAD, &waiting) == 0 && waiting == 0)
        return true;
    carried_.clear();
    return ::tcflush(lentHandle_, TCIOFLUSH) == 0;
}
#else
bool TQtSerialDevice::writeLent(const QByteArray&, qsizetype&) {
    return false;
}
std::optional<bool> TQtSerialDevice::waitLent(int) {
    return std::nullopt;
}
bool TQtSerialDevice::clearLent() {
    return false;
}
#endif

void TQtSerialDevice::noteFailure() {
    if (lost_ || pending_ || port_ == nullptr || !port_->isOpen())
        return;
    pending_ = TLost{code(port_), systemText(port_), deviceGone(port_, name_),
                     port_->error() == QSerialPort::ResourceError};
    // Not at once: the port may be inside one of its own waits, which must
    // not find it closed under it.
    QMetaObject::invokeMethod(
        context_, [this] { letGo(); }, Qt::QueuedConnection);
}

void TQtSerialDevice::letGo() {
    // A close since the failure was noted (a new initialisation) has dropped
    // it; the device's end may have come between too.
    if (!pending_ || port_ == nullptr || !port_->isOpen()) {
        pending_.reset();
        return;
    }
    // Only a device that is gone or a line that hung up is let go of. Any
    // other failure may be passing: a read that found nothing (a notifier's
    // wake-up for bytes that a call had already taken) is a failure to the
    // port, in the words of the thread's last failed call, a resource error
    // too at times. On Unix the device's node and its line say whether it
    // is gone.
#ifdef Q_OS_UNIX
    const bool gone = nodeMissing(name_);
#else
    const bool gone = pending_->gone || pending_->resource;
#endif
    if (!gone && !hungUp()) {
        pending_.reset();
        // After a resource error the port has stopped its read notifier, and
        // bytes that come while nobody waits would stay unread: a new read
        // buffer size restarts it.
        port_->clearError();
        port_->setReadBufferSize(port_->readBufferSize());
        watchReadWakeUps();
        return;
    }
    lost_ = std::exchange(pending_, std::nullopt);
    port_->close();
}

void TQtSerialDevice::watchReadWakeUps() {
#ifdef Q_OS_UNIX
    // The port makes its notifiers at open; installing the filter again
    // changes nothing.
    for (QSocketNotifier* notifier : port_->findChildren<QSocketNotifier*>(Qt::FindDirectChildrenOnly)) {
        if (notifier->type() == QSocketNotifier::Read)
            notifier->installEventFilter(emptyLineWakeUps_);
    }
#endif
}

bool TQtSerialDevice::hungUp() const {
#ifdef Q_OS_UNIX
    pollfd line{static_cast<int>(port_->handle()), POLLIN, 0};
    return ::poll(&line, 1, 0) > 0 && (line.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
#else
    return false;
#endif
}

void TQtSerialDevice::raiseLost(EComPortError (*make)(int, const QString&)) const {
    const EComPortError error = make(lost_->code, lost_->text);
    throw lost_->gone ? EComPortError::gone(error, name_) : error;
}

void TQtSerialDevice::open(const QString& name, const TLineSettings& s) {
    inIoThread([&] {
        if (port_->isOpen())
            return;
        carried_.clear();
        lost_.reset();
        pending_.reset();
        port_->setPortName(name);
        name_ = name;
        port_->setReadBufferSize(0);
        if (!port_->open(QIODevice::ReadWrite))
            throw openFailure(port_, name, code(port_), systemText(port_));
        const bool applied = port_->setBaudRate(s.baudRate) &&
                             port_->setDataBits(static_cast<QSerialPort::DataBits>(s.dataBits)) &&
                             port_->setParity(toQt(s.parity)) && port_->setStopBits(toQt(s.stopBits));
        QSerialPort::FlowControl flow = QSerialPort::NoFlowControl;
        if (s.flow == TLineSettings::Flow::Hardware)
            flow = QSerialPort::HardwareControl;
        else if (s.flow == TLineSettings::Flow::Software)
            flow = QSerialPort::SoftwareControl;
        if (!applied || !port_->setFlowControl(flow)) {
            const int failure = code(port_);
            const QString text = systemText(port_);
            const EComPortError error = openFailure(port_, name, failure, text);
            port_->close();
            throw error;
        }
        // The handshake lines come after the flow control, which may have
        // reset them. A pseudo-terminal has no modem lines; that is no reason
        // to refuse it.
        port_->setDataTerminalReady(s.dtr);
        if (s.flow != TLineSettings::Flow::Hardware)
            port_->setRequestToSend(s.flow == TLineSettings::Flow::Custom && s.rts);
        port_->clearError();
        watchReadWakeUps();
    });
}

void TQtSerialDevice::close() {
    inIoThread([&] {
        carried_.clear();
        lost_.reset();
        pending_.reset();
        if (port_->isOpen())
            port_->close();
    });
}

bool TQtSerialDevice::isOpen() const {
    // Only a port in use is lent.
    if (lentHere())
        return true;
    bool open = false;
    inIoThread([&] { open = port_->isOpen() || lost_; });
    return open;
}

void TQtSerialDevice::write(const QByteArray& bytes, int timeoutMs) {
    qsizetype done = 0;
    if (lentHere()) {
        const bool whole = writeLent(bytes, done);
        if (tap_ && done > 0)
            tap_->Sent(bytes.left(done));
        if (whole)
            return;
    }
    const QByteArray rest = bytes.mid(done);
    inIoThread([&] {
        if (lost_)
            raiseLost(&EComPortError::write);
        if (!port_->isOpen())
            throw EComPortError::write(kNotOpen, kNotOpenText);
        if (port_->write(rest) != rest.size())
            throw failure(&EComPortError::write, port_, name_);
        while (port_->bytesToWrite() > 0) {
            if (!port_->waitForBytesWritten(timeoutMs))
                throw failure(&EComPortError::write, port_, name_);
        }
        if (tap_)
            tap_->Sent(rest);
    });
}

bool TQtSerialDevice::waitForRx(int timeoutMs) {
    if (lentHere()) {
        if (const std::optional<bool> received = waitLent(timeoutMs))
            return *received;
    }
    bool received = false;
    inIoThread([&] {
        if (lost_)
            raiseLost(&EComPortError::wait);
        if (!port_->isOpen())
            throw EComPortError::wait(kNotOpen, kNotOpenText);
        if (!carried_.isEmpty() || port_->bytesAvailable() > 0) {
            received = true;
            return;
        }
        port_->clearError();
        received = port_->waitForReadyRead(timeoutMs);
        // A device that went away (unplugged adapter, peer closed) is an
        // error of the port, not a silent chip.
        const auto error = port_->error();
        if (!received && error != QSerialPort::NoError && error != QSerialPort::TimeoutError)
            throw failure(&EComPortError::wait, port_, name_);
    });
    return received;
}

qint64 TQtSerialDevice::bytesWaiting() {
    if (lentHere())
        return carried_.size();
    qint64 count = 0;
    inIoThread([&] {
        if (lost_)
            raiseLost(&EComPortError::count);
        if (!port_->isOpen())
            throw EComPortError::count(kNotOpen, kNotOpenText);
        count = carried_.size() + port_->bytesAvailable();
    });
    return count;
}

QByteArray TQtSerialDevice::read(qint64 maxBytes) {
    QByteArray bytes;
    // What the line received while it was lent comes first.
    auto takeCarried = [&] {
        bytes = carried_.left(std::max<qint64>(0, maxBytes));
        carried_.remove(0, bytes.size());
    };
    if (lentHere()) {
        takeCarried();
        if (tap_ && !bytes.isEmpty())
            tap_->Received(bytes);
        return bytes;
    }
    inIoThread([&] {
        if (lost_)
            raiseLost(&EComPortError::read);
        if (!port_->isOpen())
            throw EComPortError::read(kNotOpen, kNotOpenText);
        takeCarried();
        if (bytes.size() < maxBytes)
            bytes += port_->read(maxBytes - bytes.size());
        if (tap_ && !bytes.isEmpty())
            tap_->Received(bytes);
    });
    return bytes;
}

void TQtSerialDevice::run(const std::function<void()>& work) {
    inIoThread(work);
}

void TQtSerialDevice::setTap(IPortTap* tap) {
    inIoThread([&] { tap_ = tap; });
}

void TQtSerialDevice::clear() {
    if (lentHere() && clearLent())
        return;
    inIoThread([&] {
        if (lost_)
            raiseLost(&EComPortError::purge);
        if (!port_->isOpen())
            throw EComPortError::purge(kNotOpen, kNotOpenText);
        carried_.clear();
        port_->clear(QSerialPort::AllDirections);
    });
}
