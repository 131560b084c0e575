// A serial device for the tests: it opens under any name, and each command
// written to it gets the bytes a script function returns (none: silence).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "PortDevice.h"

using TPortScript = std::function<QByteArray(const QString& command)>;

class TScriptedPort : public IPortDevice {
  public:
    explicit TScriptedPort(TPortScript script) : script_(std::move(script)) {}

    void open(const QString& name, const TLineSettings& settings) override;
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    void write(const QByteArray& bytes, int timeoutMs) override;
    bool waitForRx(int) override { return !pending_.isEmpty(); }
    qint64 bytesWaiting() override { return pending_.size(); }
    QByteArray read(qint64 maxBytes) override;
    void clear() override { pending_.clear(); }

  private:
    TPortScript script_;
    QByteArray pending_;
    bool open_ = false;
};

// An ELM323 with an ECU behind it that answers only the chip's own commands
// and "NO DATA" to everything else, or, when silentFrom is given, nothing from
// that command on.
TPortScript ChipScript(const QString& silentFrom = {});
