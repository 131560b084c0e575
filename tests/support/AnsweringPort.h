// A port whose peer answers each written command line at once with the bytes a
// script function returns for it (none: silence), for tests of the layers
// above the link that care about conversations, not about chunks.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

#include "link/PortDevice.h"
#include "link/PortErrors.h"

using TPortScript = std::function<QByteArray(const QString& command)>;

class TAnsweringPort : public IPortDevice {
  public:
    explicit TAnsweringPort(TPortScript script) : script_(std::move(script)) {}

    void open(const QString&, const TLineSettings&) override { open_ = true; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    void write(const QByteArray& bytes, int) override {
        if (!open_)
            throw EComPortError::write(6, QStringLiteral("Bad file descriptor"));
        pending_ += script_(QString::fromLatin1(bytes).trimmed());
    }
    bool waitForRx(int) override { return !pending_.isEmpty(); }
    qint64 bytesWaiting() override { return pending_.size(); }
    QByteArray read(qint64 maxBytes) override {
        const QByteArray part = pending_.left(maxBytes);
        pending_.remove(0, part.size());
        return part;
    }
    void clear() override { pending_.clear(); }

  private:
    TPortScript script_;
    QByteArray pending_;
    bool open_ = false;
};
