// The real serial device: a QSerialPort that lives in its own I/O thread, so
// that the main thread and the polling thread can both use it. Every call hands
// itself into that thread and blocks until it is done there.
#pragma once

#include <QThread>
#include <exception>

#include "link/PortDevice.h"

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
    // Runs f in the I/O thread and carries any exception back to the caller.
    template <class F>
    void inIoThread(F&& f) const;

    QThread thread_;
    QObject* context_ = nullptr;   // lives in thread_
    QSerialPort* port_ = nullptr;  // created, used and deleted in thread_ only
    QString name_;                 // as the port was opened, for the messages
    IPortTap* tap_ = nullptr;      // used in thread_ only
};
