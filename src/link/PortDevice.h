// The small port interface the exchange is written against: the real serial
// device in production, a scripted one in unit tests.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// Line settings as the port applies them on open.
struct TLineSettings {
    qint32 baudRate = 9600;
    int dataBits = 8;
    enum class Parity { None, Odd, Even, Mark, Space } parity = Parity::None;
    enum class StopBits { One, OneAndHalf, Two } stopBits = StopBits::One;
    // Custom keeps the handshake lines as set below (DTR and RTS asserted).
    enum class Flow { Custom, None, Hardware, Software } flow = Flow::Custom;
    bool dtr = true;
    bool rts = true;
    int inputBufferSize = 1024;
    int outputBufferSize = 512;
    int writeTimeoutMs = 5000;
};

// Told every chunk as it crosses the port: a capture of the raw traffic.
// Called from the thread that does the device's I/O.
class IPortTap {
  public:
    virtual ~IPortTap() = default;
    virtual void Sent(const QByteArray& bytes) = 0;
    virtual void Received(const QByteArray& bytes) = 0;
};

class IPortDevice {
  public:
    virtual ~IPortDevice() = default;
    // Raises EComPortError::open and stays closed on failure.
    virtual void open(const QString& name, const TLineSettings& settings) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Writes all bytes or raises EComPortError::write (also when closed).
    virtual void write(const QByteArray& bytes, int timeoutMs) = 0;
    // Returns true as soon as received bytes are waiting, false after
    // timeoutMs without any. Raises EComPortError::wait when it cannot wait.
    virtual bool waitForRx(int timeoutMs) = 0;
    virtual qint64 bytesWaiting() = 0;
    // Returns the bytes already received, at most maxBytes, without waiting.
    virtual QByteArray read(qint64 maxBytes) = 0;
    // Discards everything received and not yet sent.
    virtual void clear() = 0;
    // Runs work, whose calls to this device are then as cheap as the device
    // can make them: a device bound to a thread of its own runs it there, so
    // that a whole exchange is one hand-off instead of one per operation. An
    // exception of work reaches the caller.
    virtual void run(const std::function<void()>& work) { work(); }
    // Runs work, one whole exchange, where its calls to this device cost
    // least: as run, or (for a device that can lend its line to the caller)
    // in the caller's own thread, with no hand-off at all. Callers run one
    // exchange at a time (the exchange lock).
    virtual void runExchange(const std::function<void()>& work) { run(work); }
    // A device that can be captured tells tap (nullptr: none) what it writes
    // and reads from now on; others ignore it.
    virtual void setTap(IPortTap* tap) { (void)tap; }
};
