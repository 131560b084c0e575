// A port that plays a script: chunks of received bytes, silences and errors,
// one step per wait. It records what was written and how often it waited.
// It keeps its own time: a silence takes the whole wait, a chunk arrives
// afterMs into the waits (a chunk later than a wait is still on its way when
// that wait ends), so tests of time bounds need no real clock.
#pragma once

#include <QByteArray>
#include <QList>
#include <functional>
#include <memory>
#include <optional>

#include "link/PortDevice.h"
#include "link/PortErrors.h"
#include "support/QtPrinters.h"

struct TScriptStep {
    enum Kind { Chunk, Silence, Error } kind = Chunk;
    QByteArray bytes;
    int afterMs = 0;  // Chunk: its time on the way
};

inline TScriptStep chunk(QByteArray bytes, int afterMs = 0) {
    return {TScriptStep::Chunk, std::move(bytes), afterMs};
}
inline TScriptStep silence() {
    return {TScriptStep::Silence, {}};
}
inline TScriptStep failure() {
    return {TScriptStep::Error, {}};
}

struct TPortRecord {
    QByteArray written;
    int waits = 0;
    int clears = 0;
    int opens = 0;
    TLineSettings settings;
    QString name;
    qint64 clockMs = 0;  // the port's own time, see above
};

class TScriptedPort : public IPortDevice {
  public:
    explicit TScriptedPort(std::shared_ptr<TPortRecord> record, bool openable = true)
        : record_(std::move(record)), openable_(openable) {}

    QList<TScriptStep> script;
    // Called for each wait once the script has run out; a chip that keeps
    // talking without a prompt uses it.
    std::function<TScriptStep()> endless;

    void open(const QString& name, const TLineSettings& settings) override {
        if (!openable_)
            throw EComPortError::open(2, QStringLiteral("No such file or directory"));
        open_ = true;
        ++record_->opens;
        record_->settings = settings;
        record_->name = name;
    }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    void write(const QByteArray& bytes, int) override {
        if (!open_)
            throw EComPortError::write(6, QStringLiteral("Bad file descriptor"));
        record_->written += bytes;
    }
    bool waitForRx(int timeoutMs) override {
        ++record_->waits;
        if (!pending_.isEmpty())
            return true;  // like the real port: bytes not yet read end the wait at once
        if (!next_) {
            if (!script.isEmpty())
                next_ = script.takeFirst();
            else if (endless)
                next_ = endless();
            else
                next_ = silence();
        }
        TScriptStep& step = *next_;
        switch (step.kind) {
            case TScriptStep::Chunk:
                if (step.afterMs > timeoutMs) {
                    record_->clockMs += timeoutMs;
                    step.afterMs -= timeoutMs;
                    return false;
                }
                record_->clockMs += step.afterMs;
                pending_ += step.bytes;
                next_.reset();
                return true;
            case TScriptStep::Silence:
                record_->clockMs += timeoutMs;
                next_.reset();
                return false;
            case TScriptStep::Error:
                next_.reset();
                throw EComPortError::wait(31, QStringLiteral("Input/output error"));
        }
        return false;
    }
    qint64 bytesWaiting() override { return pending_.size(); }
    QByteArray read(qint64 maxBytes) override {
        const QByteArray bytes = pending_.left(maxBytes);
        pending_.remove(0, bytes.size());
        return bytes;
    }
    // What was received and what the script still holds is gone; a chunk
    // already on its way (a wait ended before it came) still arrives.
    void clear() override {
        ++record_->clears;
        pending_.clear();
        script.clear();
        if (next_ && (next_->kind != TScriptStep::Chunk || next_->afterMs == 0))
            next_.reset();
    }

  private:
    std::shared_ptr<TPortRecord> record_;
    bool openable_;
    bool open_ = false;
    QByteArray pending_;
    std::optional<TScriptStep> next_;  // the step the waits are on
};
