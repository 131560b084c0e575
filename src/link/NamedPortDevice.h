// The port device a port's name chooses: "socket://HOST:PORT" a network
// adapter, anything else a serial port by its name or path. The waits of
// either can be broken off at once (Ctrl+C, the window closing), so that a
// speed search or a start-up does not go on for its seconds of waits.
#pragma once

#include <memory>

#include "link/PortDevice.h"

class TNamedPortDevice : public IPortDevice {
  public:
    // serial: the serial device (the real one unless a test gives another).
    explicit TNamedPortDevice(std::unique_ptr<IPortDevice> serial = {});
    ~TNamedPortDevice() override;

    void open(const QString& name, const TLineSettings& settings) override;
    void close() override;
    bool isOpen() const override;
    void write(const QByteArray& bytes, int timeoutMs) override;
    bool waitForRx(int timeoutMs) override;
    qint64 bytesWaiting() override;
    QByteArray read(qint64 maxBytes) override;
    void clear() override;
    void run(const std::function<void()>& work) override;
    void runExchange(const std::function<void()>& work) override;
    void setTap(IPortTap* tap) override;

  private:
    IPortDevice& active() const;
    // Runs call, pumping the calling thread's events meanwhile where it has a
    // pump (SetPortWaitPump).
    void pumped(const std::function<void()>& call);

    std::unique_ptr<IPortDevice> serial_;
    std::unique_ptr<IPortDevice> socket_;  // made when a socket:// port is first opened
    IPortDevice* current_ = nullptr;
    IPortTap* tap_ = nullptr;
};

// Why name can be no port at all (a socket:// address written wrong, a
// folder, a regular file, a device that is no terminal), in the user's
// words; empty when it may be one. Nothing is opened.
QString PortNameRefusal(const QString& name);

// The device CreateComPort puts behind the port.
std::unique_ptr<IPortDevice> MakePortDevice();

// From now on (true) every wait of a port made by MakePortDevice ends at once
// with an error that says so, until set false. Safe to call from a signal
// handler.
void SetPortWaitsAborted(bool aborted);
bool PortWaitsAborted();

// For the calling thread (the window's): while pump is set, an exchange run
// from this thread that has not ended within a few milliseconds calls pump
// every few milliseconds until it has, so that the window can still take its
// close (which then breaks the waits off). Empty: none.
void SetPortWaitPump(std::function<void()> pump);
