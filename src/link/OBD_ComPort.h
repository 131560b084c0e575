// The one serial port of the program and the command exchange with the ELM323:
// every request and reply goes through SendCommand/ReceiveElmReply, always as
// a pair (ExchangeElm), and in demo mode the reply comes from the demo
// responder instead.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "link/ElmReply.h"
#include "link/PortDevice.h"

class QSettings;
class TCaptureWriter;

// The port of a first start, and of a settings file that names none.
inline const QString kDefaultPortName = QStringLiteral("COM1");

// The port with its settings, as the rest of the program sees it. The device
// behind it does the I/O; the settings are applied on open.
class TComPort {
  public:
    explicit TComPort(std::unique_ptr<IPortDevice> device);
    ~TComPort();
    TComPort(const TComPort&) = delete;
    TComPort& operator=(const TComPort&) = delete;

    // Line settings; set while closed, applied by the next Open.
    TLineSettings Settings;
    bool CustomBaud = false;  // stored as "Custom" with "CustomBaudRate"
    int CustomBaudRate = 9600;

    QString Port() const { return port_; }
    // An open port is closed and opened again under the new name.
    void SetPort(const QString& name);

    void Open();
    void Close();
    bool Connected() const;

    void WriteStr(const QByteArray& bytes);
    bool WaitForRxChar(int timeoutMs);
    qint64 InputCount();
    QByteArray Read(qint64 count);
    void ClearBuffer();
    // Runs work, one exchange, where the port's operations cost least (for
    // the real device on the line it lends to the caller's thread, or in the
    // port's own thread); exceptions reach the caller.
    void RunAtPort(const std::function<void()>& work);

    // Set while a reply ended without its prompt: the rest of it may still be
    // on its way, so the next exchange first gets the line back in step.
    bool OutOfStep = false;
    // A speed for this run only (0: none): used by Open, never stored.
    qint32 RunBaudRate = 0;
    // The speed a search found the adapter at (0: none), used while no speed
    // is given for the run; never stored either.
    qint32 FoundBaudRate = 0;
    // The speed the next Open applies.
    qint32 EffectiveBaudRate() const;

    // Every chunk the device writes and reads from now on goes to capture,
    // as does each opening of the port; nullptr: none.
    void SetCapture(std::shared_ptr<TCaptureWriter> capture);
    TCaptureWriter* Capture() const { return capture_.get(); }

    // The six values "Port", "BaudRate", "StopBits", "DataBits", "Parity",
    // "FlowControl" (and "CustomBaudRate" for a custom speed).
    void StoreSettings(QSettings& key) const;
    void LoadSettings(QSettings& key);

  private:
    std::unique_ptr<IPortDevice> device_;
    std::shared_ptr<TCaptureWriter> capture_;
    QString port_ = kDefaultPortName;
};

extern TComPort* ComPort;

// Creates ComPort over the real serial device with the fixed line settings.
bool CreateComPort();
// Same, over the given device (tests, or another transport).
bool CreateComPort(std::unique_ptr<IPortDevice> device);
void CloseComPort();
// Appends the machine's serial port names, in a natural order.
void ListComPorts(QStringList& list);
// The settings key of the port values: the machine-wide registry key on
// Windows, an INI file in the user's configuration folder elsewhere.
std::unique_ptr<QSettings> OpenSettingsKey();

// Time-outs of ReceiveElmReply; tests shorten them. A reply ends at its prompt,
// after one wait of waitMs with nothing received, or when maxWaits x waitMs
// have passed in all, however many bytes keep trickling in.
struct TExchangeTiming {
    int waitMs = 5000;
    int maxWaits = 20;
    // Getting the line back in step after a reply without a prompt: bytes are
    // drained until a prompt or until this long without any (at most waitMs,
    // which by default it is: a late reply can come as long as the wait).
    int resyncQuietMs = 5000;
    // Milliseconds of a steady clock; empty: the system's. Tests whose port
    // plays a script in its own time pass that time here.
    std::function<qint64()> clock = nullptr;
    // How long an ECU that answered "7F xx 78" (response pending) is waited
    // for once the chip has given its prompt: SAE J1979's extended P2* of up
    // to five seconds.
    int pendingWaitMs = 5000;
};
extern TExchangeTiming ExchangeTiming;

extern std::atomic<bool> DemoMode;
extern QString DemoCommand;  // guarded by the exchange lock
extern std::atomic<bool> LinkFailed;

// Whether a reply (up to its prompt) answers the request sent; false for a
// late answer to an earlier one, which is then discarded and logged, and the
// reading goes on. Empty: every reply is taken.
using TReplyCheck = std::function<bool(const TElmReply& reply)>;

// The text of a reply whose only answer was for another request and whose
// prompt had come: Status OtherRequest, this in StatusWords with what came.
inline const QString strOtherRequestDiscarded = QStringLiteral("a reply for another request was discarded");

void SendCommand(const QString& command);
// The reply to the command sent last, with what the chip's status words said.
// When pending says that an ECU of the reply has only said it will answer
// later (response pending) and the chip has given its prompt, the reading
// goes on without sending anything until that answer's prompt, or until
// pendingWaitMs pass without one.
TElmReply ReceiveElmReply(const TReplyCheck& belongs = {}, const TReplyCheck& pending = {});
// The last request sent and the reply it got ("0101", "41018307"), so that a
// step that stops over a reply can name it.
struct TLastExchange {
    QString Command;
    QString Reply;
};
TLastExchange LastExchange();

// One whole request/reply pair under the exchange lock, so that the polling
// thread and the main thread never interleave on the line. A port error
// (EComPortError) leaves LinkFailed set, tells the notifier and goes on to
// the caller.
TElmReply ExchangeElm(const QString& command, const TReplyCheck& belongs = {},
                      const TReplyCheck& pending = {});
QString Exchange(const QString& command);
// Called in the thread of the failed exchange (the polling thread too).
void SetPortFailedNotifier(std::function<void()> notifier);
// Called with true before an exchange waits for another thread's exchange to
// end, and with false once it may go on; in the waiting thread.
void SetExchangeWaitNotifier(std::function<void(bool waiting)> notifier);
std::function<void(bool waiting)> ExchangeWaitNotifier();
std::recursive_mutex& ExchangeLock();

// The ELM reply text of a raw answer (ParseElmReply(raw).Text).
QString CleanReply(const QByteArray& raw);

// The communication guard: false when the last initialisation succeeded;
// otherwise tells the user (through the notifier the shell installs) and
// returns true.
bool LinkLost();
extern const QString strLinkLostMessage;
void SetLinkLostNotifier(std::function<void(const QString&)> notifier);
