#include "link/TcpPortDevice.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpSocket>
#include <exception>

#include "link/NamedPortDevice.h"
#include "link/PortErrors.h"
#include "link/PortTexts.h"
#include "link/RunOptions.h"

namespace {

const QString kScheme = QStringLiteral("socket://");

// How often a long wait looks whether the waits were broken off.
constexpr int kSliceMs = 100;

}  // namespace

bool IsSocketAddress(const QString& name) {
    return name.startsWith(kScheme, Qt::CaseInsensitive);
}

std::optional<TSocketAddress> ParseSocketAddress(const QString& name, QString& why) {
    if (!IsSocketAddress(name)) {
        why = QStringLiteral("it does not begin with socket://");
        return std::nullopt;
    }
    const QString rest = name.mid(kScheme.size());
    static const QRegularExpression form(
        QStringLiteral("^(\\[[0-9A-Fa-f:.]+\\]|[^\\[\\]/:\\s]+)?(:([^/]*))?(/.*)?$"));
    const QRegularExpressionMatch match = form.match(rest);
    if (!match.hasMatch()) {
        why = QStringLiteral("the host is not a name or an address");
        return std::nullopt;
    }
    QString host = match.captured(1);
    if (host.isEmpty()) {
        why = QStringLiteral("no host before the port");
        return std::nullopt;
    }
    if (!match.captured(4).isEmpty()) {
        why = QStringLiteral("something after the port");
        return std::nullopt;
    }
    if (match.captured(2).isEmpty()) {
        why = QStringLiteral("no port after the host");
        return std::nullopt;
    }
    bool ok = false;
    const QString digits = match.captured(3);
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,5}$"));
    const uint port = digits.toUInt(&ok);
    if (!number.match(digits).hasMatch() || !ok || port == 0 || port > 65535) {
        why = QStringLiteral("the port is not a number from 1 to 65535");
        return std::nullopt;
    }
    if (host.startsWith(QLatin1Char('['))) {
        host = host.mid(1, host.size() - 2);
        if (QHostAddress(host).protocol() != QAbstractSocket::IPv6Protocol) {
            why = QStringLiteral("the host in brackets is not an IPv6 address");
            return std::nullopt;
        }
    }
    return TSocketAddress{host, static_cast<quint16>(port)};
}

TTcpPortDevice::TTcpPortDevice(int connectTimeoutMs) : connectTimeoutMs_(connectTimeoutMs) {
    thread_.setObjectName(QStringLiteral("socket-io"));
    thread_.start();
    context_ = new QObject;
    context_->moveToThread(&thread_);
    inIoThread([this] { socket_ = new QTcpSocket; });
}

TTcpPortDevice::~TTcpPortDevice() {
    inIoThread([this] {
        delete socket_;
        socket_ = nullptr;
    });
    thread_.quit();
    thread_.wait();
    delete context_;
}

template <class F>
void TTcpPortDevice::inIoThread(F&& f) const {
    if (QThread::currentThread() == &thread_) {
        f();
        return;
    }
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        context_,
        [&] {
            try {
                f();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
}

void TTcpPortDevice::raiseIfClosed(EComPortError (*make)(int, const QString&)) const {
    if (!open_)
        throw make(static_cast<int>(QAbstractSocket::SocketAccessError),
                   QStringLiteral("the port is not open"));
    if (socket_->state() != QAbstractSocket::ConnectedState && socket_->bytesAvailable() == 0)
        throw EComPortError::explained(make(static_cast<int>(socket_->error()), socket_->errorString()),
                                       SocketClosedText(name_));
}

void TTcpPortDevice::open(const QString& name, const TLineSettings& settings) {
    (void)settings;  // no line: speed, framing and handshake are the adapter's own
    QString why;
    const std::optional<TSocketAddress> address = ParseSocketAddress(name, why);
    if (!address)
        throw EComPortError::explained(EComPortError::open(0, why),
                                       SocketMalformedText(ShownPortName(name), why));
    inIoThread([&] {
        if (open_)
            return;
        socket_->abort();
        name_ = name;
        socket_->connectToHost(address->Host, address->Port);
        QElapsedTimer waited;
        waited.start();
        while (socket_->state() != QAbstractSocket::ConnectedState) {
            const qint64 left = connectTimeoutMs_ - waited.elapsed();
            if (PortWaitsAborted() || left <= 0 || socket_->state() == QAbstractSocket::UnconnectedState)
                break;
            socket_->waitForConnected(static_cast<int>(std::min<qint64>(left, kSliceMs)));
        }
        if (socket_->state() != QAbstractSocket::ConnectedState) {
            const QString text = socket_->state() == QAbstractSocket::UnconnectedState
                                     ? socket_->errorString()
                                     : QStringLiteral("no answer within %1 ms").arg(connectTimeoutMs_);
            const int code = static_cast<int>(socket_->error());
            socket_->abort();
            if (PortWaitsAborted())
                throw EComPortError::explained(EComPortError::open(code, text), PortWaitAbortedText());
            throw EComPortError::explained(EComPortError::open(code, text),
                                           SocketUnreachableText(ShownPortName(name), text));
        }
        // Requests are a few bytes each: they go at once, not with the next.
        socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        open_ = true;
    });
}

void TTcpPortDevice::close() {
    inIoThread([&] {
        open_ = false;
        socket_->abort();
    });
}

bool TTcpPortDevice::isOpen() const {
    bool open = false;
    inIoThread([&] { open = open_; });
    return open;
}

void TTcpPortDevice::write(const QByteArray& bytes, int timeoutMs) {
    inIoThread([&] {
        raiseIfClosed(&EComPortError::write);
        // Bytes of the adapter still unread do not make a closed connection writable.
        if (socket_->state() != QAbstractSocket::ConnectedState)
            throw EComPortError::explained(
                EComPortError::write(static_cast<int>(socket_->error()), socket_->errorString()),
                SocketClosedText(name_));
        if (socket_->write(bytes) != bytes.size())
            throw EComPortError::write(static_cast<int>(socket_->error()), socket_->errorString());
        while (socket_->bytesToWrite() > 0) {
            if (!socket_->waitForBytesWritten(timeoutMs)) {
                raiseIfClosed(&EComPortError::write);
                throw EComPortError::write(static_cast<int>(socket_->error()), socket_->errorString());
            }
        }
        if (tap_)
            tap_->Sent(bytes);
    });
}

bool TTcpPortDevice::waitForRx(int timeoutMs) {
    bool received = false;
    inIoThread([&] {
        raiseIfClosed(&EComPortError::wait);
        if (socket_->bytesAvailable() > 0) {
            received = true;
            return;
        }
        received = socket_->waitForReadyRead(timeoutMs) || socket_->bytesAvailable() > 0;
        // An adapter that ended the connection (mid-reply, or switched off)
        // is a failed port, not a silent chip.
        if (!received)
            raiseIfClosed(&EComPortError::wait);
    });
    return received;
}

qint64 TTcpPortDevice::bytesWaiting() {
    qint64 count = 0;
    inIoThread([&] {
        if (!open_)
            raiseIfClosed(&EComPortError::count);
        count = socket_->bytesAvailable();
    });
    return count;
}

QByteArray TTcpPortDevice::read(qint64 maxBytes) {
    QByteArray bytes;
    inIoThread([&] {
        if (!open_)
            raiseIfClosed(&EComPortError::read);
        bytes = socket_->read(maxBytes);
        if (tap_ && !bytes.isEmpty())
            tap_->Received(bytes);
    });
    return bytes;
}

void TTcpPortDevice::clear() {
    inIoThread([&] {
        if (!open_)
            raiseIfClosed(&EComPortError::purge);
        socket_->readAll();
    });
}

void TTcpPortDevice::run(const std::function<void()>& work) {
    inIoThread(work);
}

void TTcpPortDevice::setTap(IPortTap* tap) {
    inIoThread([&] { tap_ = tap; });
}
