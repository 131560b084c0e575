#include "j1979/SensorThread.h"

#include "j1979/LivePolling.h"

// One Synchronize call, shared by the waiting thread and the posted event, so it outlives
// whichever side finishes first. Its state changes only under mutex_.
struct TSensorThread::TCall {
    enum class TState { Queued, Running, Done, Dropped };
    std::function<void()> method;
    TState state = TState::Queued;
    std::exception_ptr error;
};

TSensorThread::TSensorThread(QObject* parent) : QObject(parent) {}

TSensorThread::~TSensorThread() {
    if (thread_ == nullptr)
        return;
    Stop();
    // The thread may be waiting in a hand-over; the stop request frees it.
    thread_->disconnect(this);
    // The thread must have ended before its QThread is deleted.
    thread_->wait();
    delete thread_;
}

void TSensorThread::Start() {
    if (running_)
        return;
    // Set before OnStart, so a Start from inside that handler does nothing.
    running_ = true;
    {
        std::lock_guard lock(mutex_);
        // Cleared before OnStart, so a Stop made in that handler still counts.
        terminated_ = false;
        error_ = nullptr;
    }
    try {
        if (OnStart)
            OnStart();
    } catch (...) {
        running_ = false;
        throw;
    }
    thread_ = QThread::create([this] {
        try {
            if (OnExecute)
                OnExecute(*this);
        } catch (...) {
            // An exception must not leave the thread function, as that would end the program. This
            // one replaces an error that a queued method stored.
            std::lock_guard lock(mutex_);
            error_ = std::current_exception();
        }
    });
    thread_->setObjectName(QStringLiteral("SensorThread"));
    // finished comes from the thread; queued, its handler runs in ours.
    connect(thread_, &QThread::finished, this, &TSensorThread::ThreadFinished, Qt::QueuedConnection);
    thread_->start(Priority);
}

void TSensorThread::Stop() {
    {
        // The flag is atomic, yet the lock is needed: without it, a waiter could test the flag,
        // miss this notification and then sleep on.
        std::lock_guard lock(mutex_);
        terminated_ = true;
    }
    wake_.notify_all();
}

void TSensorThread::ThreadFinished() {
    if (thread_ != nullptr) {
        // finished is emitted shortly before the thread really ends, hence the wait before the
        // delete.
        thread_->wait();
        delete thread_;
        thread_ = nullptr;
    }
    // State is reset before OnTerminate, so the handler can call Start again.
    running_ = false;
    if (OnTerminate)
        OnTerminate();
}

void TSensorThread::Synchronize(const std::function<void()>& method) {
    if (terminated_)
        return;
    // Called from the owning thread itself there is nobody to hand over to.
    if (QThread::currentThread() == thread()) {
        method();
        return;
    }
    auto call = std::make_shared<TCall>();
    call->method = method;
    QMetaObject::invokeMethod(
        this, [this, call] { RunCall(call); }, Qt::QueuedConnection);
    std::unique_lock lock(mutex_);
    // A stop ends the wait only while the call is still queued. Once it is running, the caller
    // waits for it to finish, since the method may use the caller's variables.
    wake_.wait(lock, [&] {
        return call->state == TCall::TState::Done || call->state == TCall::TState::Dropped ||
               (terminated_ && call->state == TCall::TState::Queued);
    });
    // Tells RunCall, which may still arrive later, to skip the method.
    if (call->state == TCall::TState::Queued)
        call->state = TCall::TState::Dropped;
    if (call->error)
        std::rethrow_exception(call->error);
}

void TSensorThread::RunCall(const std::shared_ptr<TCall>& call) {
    {
        std::lock_guard lock(mutex_);
        // Checked and changed under the lock, so either this side runs the call or the waiter
        // drops it, not both.
        if (call->state != TCall::TState::Queued || terminated_) {
            call->state = TCall::TState::Dropped;
            wake_.notify_all();
            return;
        }
        call->state = TCall::TState::Running;
    }
    std::exception_ptr error;
    try {
        // Runs without the lock, because the method may call Stop, which takes the same mutex.
        call->method();
    } catch (...) {
        error = std::current_exception();
    }
    {
        std::lock_guard lock(mutex_);
        call->error = error;
        call->state = TCall::TState::Done;
    }
    wake_.notify_all();
}

void TSensorThread::Queue(std::function<void()> method) {
    if (QThread::currentThread() == thread()) {
        method();
        return;
    }
    {
        std::unique_lock lock(mutex_);
        // A stop frees the wait: the owner may be waiting for this thread to end.
        wake_.wait(lock, [this] { return queued_ < kMaxQueued || terminated_; });
        // Counted before posting, so the decrement in the owning thread cannot come first.
        ++queued_;
    }
    QMetaObject::invokeMethod(
        this,
        [this, method = std::move(method)] {
            std::exception_ptr error;
            try {
                method();
            } catch (...) {
                error = std::current_exception();
            }
            {
                std::lock_guard lock(mutex_);
                // Done after a failure too; otherwise each exception would use up one of the
                // kMaxQueued places for good.
                --queued_;
                if (error && !error_)
                    error_ = error;
            }
            wake_.notify_all();
        },
        Qt::QueuedConnection);
}

bool TSensorThread::Pause(int ms) {
    std::unique_lock lock(mutex_);
    // The predicate ignores wake-ups meant for other waiters.
    wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return terminated_.load(); });
    return !terminated_;
}

std::exception_ptr TSensorThread::Error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

void RunPollingLoop(TSensorThread& thread, const std::function<void()>& cycle,
                    const std::function<void()>& handOver) {
    BeginLivePolling();
    try {
        qint64 lastHandOver = -1;
        while (!thread.Terminated()) {
            cycle();
            if (thread.Terminated())
                break;
            if (!handOver)
                continue;
            if (lastHandOver >= 0) {
                const qint64 left = lastHandOver + kHandOverGapMs - PollingNowMs();
                if (left > 0) {
                    if (PollingClock.wait)
                        PollingClock.wait(left);
                    else
                        thread.Pause(static_cast<int>(left));
                    if (thread.Terminated())
                        break;
                }
            }
            lastHandOver = PollingNowMs();
            thread.Synchronize(handOver);
        }
    } catch (...) {
        EndLivePolling();
        throw;
    }
    EndLivePolling();
}
