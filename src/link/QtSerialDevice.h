// The real serial device: a QSerialPort that lives in its own I/O thread, so
// that the main thread and the polling thread can both use it. Every call hands
// itself into that thread and blocks until it is done there.
#pragma once

#include <QString>
#include <QThread>
#include <atomic>
#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>

#include "link/PortDevice.h"
#include "link/PortErrors.h"

class QSerialPort;

class TQtSerialDevice : public IPortDevice {
  public:
    TQtSerialDevice();
    ~TQtSerialDevice() override;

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
    // One call handed into the I/O thread.
    struct TJob {
        const std::function<void()>* work = nullptr;
        std::exception_ptr error;
        std::atomic<bool> done{false};
        std::chrono::steady_clock::time_point handedIn;
    };

    // Runs f in the I/O thread and carries any exception back to the caller.
    template <class F>
    void inIoThread(F&& f) const;
    // In the I/O thread: runs the calls waiting, in their order, then stays
    // awake a moment for the next one.
    void serve() const;
    // In the I/O thread, on the port's error: a device that went away (or a
    // line that hung up) makes the port's read notifier fire without end, a
    // core kept busy for nothing until the port is closed. So the device is
    // let go of soon after; the port still counts as open, and every call
    // raises what the device said, until close.
    void noteFailure();
    void letGo();
    // Whether the open device's line has hung up (or failed) for good.
    bool hungUp() const;
    // Raises the failure the device was let go of with, as the call make names.
    void raiseLost(EComPortError (*make)(int, const QString&)) const;

    QThread thread_;
    QObject* context_ = nullptr;   // lives in thread_
    QSerialPort* port_ = nullptr;  // created, used and deleted in thread_ only
    QString name_;                 // as the port was opened, for the messages
    IPortTap* tap_ = nullptr;      // used in thread_ only
    // Why the device was let go of (used in thread_ only); empty while it is
    // in use or closed.
    struct TLost {
        int code = 0;
        QString text;
        bool gone = false;      // the device node went with it
        bool resource = false;  // the port said the device disappeared
    };
    std::optional<TLost> lost_;
    std::optional<TLost> pending_;  // noted, the letGo on its way in the event loop
    // The calls handed in and not yet taken, and whether the I/O thread is
    // serving them (a caller then needs no event to wake it).
    mutable std::mutex lock_;
    mutable std::deque<TJob*> jobs_;
    mutable bool serving_ = false;
    mutable std::atomic<int> waiting_{0};           // jobs_.size(), to look at without the lock
    mutable std::atomic<unsigned> completions_{0};  // calls done, for the callers' wait
    // Whether the last call was done within the stay-awake time of its
    // start: a link without a line's pace. Only then does a caller stay awake
    // for its call's end, and the I/O thread for the next call if that call
    // also came within that time of the one before (closeCalls_: polling
    // without a pause between its requests). At a line's pace, whose exchanges
    // take milliseconds, or at the bus floor's, each thread sleeps at once.
    mutable std::atomic<bool> quickCalls_{true};
    mutable bool closeCalls_ = true;                          // used in thread_ only
    mutable std::chrono::steady_clock::time_point lastDone_;  // used in thread_ only
};
