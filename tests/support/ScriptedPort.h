// A port that plays a script: chunks of received bytes, silences and errors,
// one step per wait. It records what was written and how often it waited.
#pragma once

#include <QByteArray>
#include <QList>
#include <functional>
#include <memory>

#include "link/PortDevice.h"
#include "link/PortErrors.h"
#include "support/QtPrinters.h"

struct TScriptStep {
    enum Kind { Chunk, Silence, Error } kind = Chunk;
    QByteArray bytes;
};

inline TScriptStep chunk(QByteArray bytes) {
    return {TScriptStep::Chunk, std::move(bytes)};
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
            throw EComPortError::open(2);
        open_ = true;
        ++record_->opens;
        record_->settings = settings;
        record_->name = name;
    }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    void write(const QByteArray& bytes, int) override {
        if (!open_)
            throw EComPortError::write(6);
        record_->written += bytes;
    }
    bool waitForRx(int) override {
        ++record_->waits;
        if (!pending_.isEmpty())
            return true;  // like the real port: bytes not yet read end the wait at once
        TScriptStep step;
        if (!script.isEmpty())
            step = script.takeFirst();
        else if (endless)
            step = endless();
        else
            step = silence();
        switch (step.kind) {
            case TScriptStep::Chunk:
                pending_ += step.bytes;
                return true;
            case TScriptStep::Silence:
                return false;
            case TScriptStep::Error:
                throw EComPortError::wait(31);
        }
        return false;
    }
    qint64 bytesWaiting() override { return pending_.size(); }
    QByteArray read(qint64 maxBytes) override {
        const QByteArray bytes = pending_.left(maxBytes);
        pending_.remove(0, bytes.size());
        return bytes;
    }
    void clear() override {
        ++record_->clears;
        pending_.clear();
        script.clear();  // what was still on its way is gone too
    }

  private:
    std::shared_ptr<TPortRecord> record_;
    bool openable_;
    bool open_ = false;
    QByteArray pending_;
};
