// The one serial port of the program and the command exchange with the ELM323:
// every request and reply goes through SendCommand/ReceiveReply, always as a
// pair, and in demo mode the reply comes from the demo responder instead.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "link/PortDevice.h"

class QSettings;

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

    // The six values "Port", "BaudRate", "StopBits", "DataBits", "Parity",
    // "FlowControl" (and "CustomBaudRate" for a custom speed).
    void StoreSettings(QSettings& key) const;
    void LoadSettings(QSettings& key);

  private:
    std::unique_ptr<IPortDevice> device_;
    QString port_ = QStringLiteral("COM1");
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

// Time-outs of ReceiveReply; tests shorten them.
struct TExchangeTiming {
    int waitMs = 5000;
    int maxWaits = 20;
};
extern TExchangeTiming ExchangeTiming;

extern std::atomic<bool> DemoMode;
extern QString DemoCommand;  // guarded by the exchange lock
extern std::atomic<bool> LinkFailed;

void SendCommand(const QString& command);
QString ReceiveReply();

// One whole request/reply pair under the exchange lock, so that the polling
// thread and the main thread never interleave on the line.
QString Exchange(const QString& command);
std::recursive_mutex& ExchangeLock();

// The clean-up of a raw answer into an ELM reply text: "Error" without a
// prompt; otherwise prompt, CR and LF become blanks, the text is trimmed, and
// positive OBD answers (first character "4") lose every blank.
QString CleanReply(const QByteArray& raw);
// Removes characters with codes of 32 or less from both ends.
QString TrimControls(const QString& text);

// The communication guard: false when the last initialisation succeeded;
// otherwise tells the user (through the notifier the shell installs) and
// returns true.
bool LinkLost();
extern const QString strLinkLostMessage;
void SetLinkLostNotifier(std::function<void(const QString&)> notifier);
