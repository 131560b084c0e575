// The car of the sensor page tests behind an answering port: an ELM323 and an
// ECU that supports a few current-data PIDs. Its answers can be changed, and a
// request can be held on the line until the test lets it go, so that a test
// acts while a polling cycle is in progress. The port calls it from the
// polling thread, so everything here is under its lock.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "support/AnsweringPort.h"

class TTestCar {
  public:
    TTestCar();

    // The bytes after the prompt-less answer of "01" + pid; empty: "NO DATA".
    void SetAnswer(const QString& pid, const QByteArray& answer);
    // The next request of command waits on the line until Release().
    void HoldNext(const QString& command);
    bool Holding() const;
    void Release();

    QStringList Requests() const;
    // The requests from the index from on that begin with "01" and are not the
    // ECU check.
    QStringList PidRequests(qsizetype from = 0) const;
    qsizetype RequestCount() const;

    TPortScript Script();

  private:
    QByteArray Answer(const QString& command);

    mutable std::mutex mutex_;
    std::condition_variable released_;
    QMap<QString, QByteArray> answers_;
    QStringList requests_;
    QString holdOn_;
    bool holding_ = false;
};
