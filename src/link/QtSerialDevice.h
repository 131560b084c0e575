// The real serial device: a QSerialPort that lives in its own I/O thread, so
// that the main thread and the polling thread can both use it. Every call hands
// itself into that thread and blocks until it is done there; an exchange may
// instead borrow the line and run in its caller's thread (runExchange).
#pragma once

#include <QString>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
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
    void runExchange(const std::function<void()>& work) override;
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
    // In the I/O thread: keeps the port's read notifier from reading a line
    // with nothing on it (see TEmptyLineWakeUps).
    void watchReadWakeUps();
    // Whether the open device's line has hung up (or failed) for good.
    bool hungUp() const;
    // Raises the failure the device was let go of with, as the call make names.
    void raiseLost(EComPortError (*make)(int, const QString&)) const;

    // The line lent to exchanges (see runExchange): whether this thread runs
    // one on it now, the calls as they are made there (false: the call is
    // the I/O thread's after all, the lend being over), the lend's start and
    // its end.
    bool lentHere() const;
    bool writeLent(const QByteArray& bytes, qsizetype& done);
    std::optional<bool> waitLent(int timeoutMs);
    bool clearLent();
    void leaveLent() const;
    void startLend();       // in thread_
    void stayLent() const;  // in thread_
    void endLend() const;   // asks the I/O thread to take the line back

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
    // The filter of the port's read notifier (a child of port_).
    QObject* emptyLineWakeUps_ = nullptr;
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

    // The lend. While the line is lent the I/O thread waits outside its event
    // loop, so the port's own notifier takes nothing from the line, and an
    // exchange does its writes, waits and reads on the descriptor in its own
    // thread. The I/O thread takes the line back when a call of its own waits,
    // when asked to, or after a pause without exchanges.
    mutable std::mutex lendLock_;
    mutable std::condition_variable lendWake_;
    mutable bool lent_ = false;                               // under lendLock_
    mutable bool lendEnds_ = false;                           // under lendLock_: to be taken back
    mutable bool lentBusy_ = false;                           // under lendLock_: an exchange runs on it
    mutable std::chrono::steady_clock::time_point lentLast_;  // under lendLock_: the last exchange's end
    mutable std::atomic<bool> lentFlag_{false};               // lent_, to look at without the lock
    mutable bool stayLentAfterJob_ = false;                   // used in thread_ only
    int lentHandle_ = -1;                                     // the descriptor while lent
    // Bytes taken from the line and not yet read: those the port held when
    // the line was lent, and what an exchange on the lent line received.
    // Used by the exchange on the lent line, else in thread_.
    QByteArray carried_;
};
