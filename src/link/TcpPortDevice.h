// A Wi-Fi (or any network) adapter: the ELM chip behind a TCP port, written
// "socket://HOST:PORT" where a serial port's name goes. It is a port device
// like the serial one, so the exchange, the capture and the pacing are the
// same. The socket lives in an I/O thread of its own, as the serial port does:
// the main thread and the polling thread both use it.
#pragma once

#include <QString>
#include <QThread>
#include <optional>

#include "link/PortDevice.h"
#include "link/PortErrors.h"

class QTcpSocket;

// "socket://HOST:PORT" taken apart; IPv6 hosts in brackets ("[::1]:35000").
struct TSocketAddress {
    QString Host;
    quint16 Port = 0;
};
bool IsSocketAddress(const QString& name);
// The address, or none and why (a few words, for the user's message).
std::optional<TSocketAddress> ParseSocketAddress(const QString& name, QString& why);

class TTcpPortDevice : public IPortDevice {
  public:
    // connectTimeoutMs: how long a host that does not answer is waited for.
    explicit TTcpPortDevice(int connectTimeoutMs = 5000);
    ~TTcpPortDevice() override;

    void open(const QString& name, const TLineSettings& settings) override;
    void close() override;
    bool isOpen() const override;
    void write(const QByteArray& bytes, int timeoutMs) override;
    bool waitForRx(int timeoutMs) override;
    qint64 bytesWaiting() override;
    QByteArray read(qint64 maxBytes) override;
    void clear() override;
    void run(const std::function<void()>& work) override;
    void setTap(IPortTap* tap) override;

  private:
    template <class F>
    void inIoThread(F&& f) const;
    // Raises the closed connection's error as the call make names, when the
    // adapter has ended it.
    void raiseIfClosed(EComPortError (*make)(int, const QString&)) const;

    int connectTimeoutMs_;
    QThread thread_;
    QObject* context_ = nullptr;    // lives in thread_
    QTcpSocket* socket_ = nullptr;  // created, used and deleted in thread_ only
    QString name_;
    bool open_ = false;  // opened and not yet closed by the program (thread_ only)
    IPortTap* tap_ = nullptr;
};
