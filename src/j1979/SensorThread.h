// The polling thread: one background thread at one step above normal priority
// with the few operations live polling relies on (start with a start handler,
// stop request, running query, blocking hand-over to the main thread, a queued
// one that does not wait, terminate handler in the main thread). The window's
// "Read" and torqlyn-cli's watch both run their loop through it.
#pragma once

#include <QObject>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

class TSensorThread : public QObject {
    Q_OBJECT
  public:
    explicit TSensorThread(QObject* parent = nullptr);
    // Requests the stop and waits for the thread; the terminate handler does
    // not run then, as its owner is going away.
    ~TSensorThread() override;
    TSensorThread(const TSensorThread&) = delete;
    TSensorThread& operator=(const TSensorThread&) = delete;

    // Runs in the thread, once per Start.
    std::function<void(TSensorThread&)> OnExecute;
    // Run in the thread that owns this object (the main thread): OnStart from
    // Start before the thread runs, OnTerminate after OnExecute has ended,
    // normally or by an exception.
    std::function<void()> OnStart;
    std::function<void()> OnTerminate;
    QThread::Priority Priority = QThread::HighPriority;

    // Does nothing while a thread runs.
    void Start();
    // Asks the thread to end and returns at once; safe from either thread.
    void Stop();
    // From Start until the terminate handler is about to run.
    bool Running() const { return running_; }
    // The stop request, as the execute handler reads it.
    bool Terminated() const { return terminated_; }

    // From the thread: runs method in the owning thread and waits until it has
    // returned. Nothing runs once stop has been requested (also while the call
    // is still queued). An exception of method is raised again here.
    void Synchronize(const std::function<void()>& method);
    // From the thread: runs method in the owning thread later and returns at
    // once, for a hand-over that needs no answer (what it needs goes with it).
    // Queued methods run in order, also after a stop request, and all of them
    // before the terminate handler. Once kMaxQueued wait, the thread waits for
    // the first of them (or a stop), so an owner that falls behind (a blocked
    // pipe) costs no memory. An exception of method ends up in Error() unless one is there.
    void Queue(std::function<void()> method);
    static constexpr int kMaxQueued = 64;
    // From the thread: waits ms milliseconds or until stop is requested;
    // returns whether the thread may go on.
    bool Pause(int ms);

    // The exception that ended the last run of the execute handler, or null.
    std::exception_ptr Error() const;

  private:
    struct TCall;
    void RunCall(const std::shared_ptr<TCall>& call);
    void ThreadFinished();

    QThread* thread_ = nullptr;
    std::atomic<bool> running_{false};
    std::atomic<bool> terminated_{false};
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::exception_ptr error_;
    int queued_ = 0;  // Queue calls not yet run
};

// The loop of live polling: one cycle after the other, each followed by the
// hand-over unless stop was requested meanwhile (none when handOver is empty:
// a cycle that queues its own, which is not held back). Hand-overs begin at
// least kHandOverGapMs apart: a cycle that ended sooner (one quick request on
// CAN) waits for its hand-over, as a screen shows no more and each hand-over
// costs the main thread a refill of its view. A stop is seen only between
// cycles, so every request of the cycle in progress is made; a stop during
// that wait drops the hand-over.
void RunPollingLoop(TSensorThread& thread, const std::function<void()>& cycle,
                    const std::function<void()>& handOver);
// 25 hand-overs a second at most.
inline constexpr int kHandOverGapMs = 40;
