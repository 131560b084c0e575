// The raw traffic of a run on record: every chunk written to and read from the
// port, with its time and direction, in the plain text format of
// docs/capture.md, so that a user's session can be replayed by the simulator.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "link/CaptureMask.h"
#include "link/PortDevice.h"

class TCaptureWriter : public IPortTap {
  public:
    // Told once when the file cannot be created or written; the run goes on
    // without a capture from then on.
    using TNotifier = std::function<void(const QString& message)>;
    // Finds the VIN in the raw reply to a "0902" request; empty when none.
    using TVinFinder = std::function<QString(const QByteArray& reply)>;

    // Creates the file (an existing one is replaced) and writes its header,
    // which names the program and its version. The notifier is called with
    // the writer's lock held and must not call back into it.
    TCaptureWriter(const QString& path, bool maskVin, TNotifier notifier);
    ~TCaptureWriter() override;
    TCaptureWriter(const TCaptureWriter&) = delete;
    TCaptureWriter& operator=(const TCaptureWriter&) = delete;

    bool Active() const;
    void SetVinFinder(TVinFinder finder);
    // The VINs seen so far (with --mask-vin), for the activity log to mask
    // them too.
    std::shared_ptr<TVinMasker> VinMasker() const { return vins_; }

    // From the port's own thread, as the bytes cross the port.
    void Sent(const QByteArray& bytes) override;
    void Received(const QByteArray& bytes) override;

    void PortOpened(const QString& port, qint32 baud);
    // The reply has been taken: the exchange goes to the file in one write
    // and is flushed, so whatever ends the program leaves whole exchanges.
    void ExchangeEnd();

  private:
    struct TChunk {
        qint64 ms;
        bool sent;
        QByteArray bytes;
    };

    void maskLocked();
    void writeLocked(const QByteArray& text);

    mutable std::mutex lock_;
    QString path_;
    QFile file_;
    bool active_ = false;
    bool maskVin_ = false;
    TNotifier notifier_;
    TVinFinder vinFinder_;
    QElapsedTimer clock_;
    std::vector<TChunk> pending_;
    // Every VIN seen so far, masked wherever it turns up again.
    const std::shared_ptr<TVinMasker> vins_ = std::make_shared<TVinMasker>();
    QString lastCommand_;  // of the exchange written last, whose reply may still come in
};
