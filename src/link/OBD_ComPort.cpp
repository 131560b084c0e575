#include "link/OBD_ComPort.h"

#include <QCollator>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QSettings>
#include <algorithm>
#include <climits>
#include <cstdio>

#include "link/ActivityLog.h"
#include "link/Capture.h"
#include "link/CommandText.h"
#include "link/DemoResponder.h"
#include "link/LinkTexts.h"
#include "link/NamedPortDevice.h"
#include "link/PortErrors.h"
#include "link/QtSerialDevice.h"
#include "link/SettingsFile.h"
#include "text/Windows1252.h"

TComPort* ComPort = nullptr;
TExchangeTiming ExchangeTiming;
std::atomic<bool> DemoMode{false};
QString DemoCommand;
std::atomic<bool> LinkFailed{true};

const QString strLinkLostMessage = QString::fromUtf8(QT_TRANSLATE_NOOP(
    "Messages",
    "Kommunikation mit dem Fahrzeug ist nicht möglich.\r\nInitialisieren Sie das Interface neu."));

namespace {

std::function<void()>& portFailedNotifier() {
    static std::function<void()> notifier;
    return notifier;
}

std::function<void(bool)>& exchangeWaitNotifier() {
    static std::function<void(bool)> notifier;
    return notifier;
}

std::function<void(const QString&)>& linkLostNotifier() {
    static std::function<void(const QString&)> notifier = [](const QString& text) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    };
    return notifier;
}

// Texts of the stored values, each with what it means for the line.
struct TBaudText {
    const char* text;
    qint32 baud;  // 0: "Custom"
};
constexpr TBaudText kBaudTexts[] = {
    {"Custom", 0},    {"110", 110},       {"300", 300},       {"600", 600},
    {"1200", 1200},   {"2400", 2400},     {"4800", 4800},     {"9600", 9600},
    {"14400", 14400}, {"19200", 19200},   {"38400", 38400},   {"56000", 56000},
    {"57600", 57600}, {"115200", 115200}, {"128000", 128000}, {"256000", 256000},
};

template <class E>
struct TEnumText {
    const char* text;
    E value;
};
constexpr TEnumText<TLineSettings::StopBits> kStopBitTexts[] = {
    {"1", TLineSettings::StopBits::One},
    {"1.5", TLineSettings::StopBits::OneAndHalf},
    {"2", TLineSettings::StopBits::Two},
};
constexpr TEnumText<int> kDataBitTexts[] = {{"5", 5}, {"6", 6}, {"7", 7}, {"8", 8}};
constexpr TEnumText<TLineSettings::Parity> kParityTexts[] = {
    {"None", TLineSettings::Parity::None},   {"Odd", TLineSettings::Parity::Odd},
    {"Even", TLineSettings::Parity::Even},   {"Mark", TLineSettings::Parity::Mark},
    {"Space", TLineSettings::Parity::Space},
};
constexpr TEnumText<TLineSettings::Flow> kFlowTexts[] = {
    {"Hardware", TLineSettings::Flow::Hardware},
    {"Software", TLineSettings::Flow::Software},
    {"None", TLineSettings::Flow::None},
    {"Custom", TLineSettings::Flow::Custom},
};

template <class Table, class E>
const char* textOf(const Table& table, E value) {
    for (const auto& row : table)
        if (row.value == value)
            return row.text;
    return table[0].text;
}

template <class Table, class E>
E valueOf(const Table& table, const QString& text, E fallback) {
    for (const auto& row : table)
        if (text.compare(QLatin1String(row.text), Qt::CaseInsensitive) == 0)
            return row.value;
    return fallback;
}

void checkStatus(const QSettings& key, bool storing) {
    if (key.status() != QSettings::NoError)
        throw storing ? ESettingsError::store() : ESettingsError::load();
}

}  // namespace

namespace {

// The command on the line, whose echo a clone may print in front of the reply;
// guarded by the exchange lock.
QString sentCommand;
// The reply the initialisation names when it stops over it; guarded by the
// exchange lock (the pair runs on the port's thread).
TLastExchange lastExchange;
// Once the chip took "ATE0" its replies hold no echo; a clone that echoes on
// has that echo taken off. Until then (after a reset) an echo is the chip's
// own, and the reply keeps it as it came.
bool echoOffTaken = false;
// The log has said that this chip echoes on.
bool echoNoted = false;
// Prompts the line still owes: one for every exchange that ended without its
// prompt, less those seen since (drained, or ending a reply for another
// request). While any is owed, a reply that answers this request may be a
// late one to the same request before it, and the next prompt is not sure to
// be this request's own.
int owedPrompts = 0;

}  // namespace

TComPort::TComPort(std::unique_ptr<IPortDevice> device) : device_(std::move(device)) {}

TComPort::~TComPort() {
    if (device_) {
        device_->close();
        device_->setTap(nullptr);
    }
}

void TComPort::SetCapture(std::shared_ptr<TCaptureWriter> capture) {
    device_->setTap(capture.get());
    capture_ = std::move(capture);
}

void TComPort::SetPort(const QString& name) {
    // The polling thread may still finish a cycle after its page was left: the
    // port is reopened between two exchanges, never under one.
    std::lock_guard guard(ExchangeLock());
    const bool wasOpen = Connected();
    if (wasOpen)
        Close();
    port_ = name;
    if (wasOpen)
        Open();
}

void TComPort::Open() {
    if (device_->isOpen())
        return;
    TLineSettings applied = Settings;
    applied.baudRate = EffectiveBaudRate();
    device_->open(port_, applied);
    // A port just opened holds nothing of an earlier conversation, and the
    // chip on it has not been told to stop echoing yet.
    OutOfStep = false;
    owedPrompts = 0;
    echoOffTaken = false;
    if (capture_)
        capture_->PortOpened(port_, applied.baudRate);
}

qint32 TComPort::EffectiveBaudRate() const {
    if (RunBaudRate > 0)
        return RunBaudRate;
    if (FoundBaudRate > 0)
        return FoundBaudRate;
    return CustomBaud ? CustomBaudRate : Settings.baudRate;
}

void TComPort::Close() {
    device_->close();
}
bool TComPort::Connected() const {
    return device_->isOpen();
}
void TComPort::WriteStr(const QByteArray& bytes) {
    device_->write(bytes, Settings.writeTimeoutMs);
}
bool TComPort::WaitForRxChar(int timeoutMs) {
    return device_->waitForRx(timeoutMs);
}
qint64 TComPort::InputCount() {
    return device_->bytesWaiting();
}
QByteArray TComPort::Read(qint64 count) {
    return device_->read(count);
}
void TComPort::ClearBuffer() {
    device_->clear();
}
void TComPort::RunAtPort(const std::function<void()>& work) {
    device_->runExchange(work);
}

void TComPort::StoreSettings(QSettings& key) const {
    key.setValue(QStringLiteral("Port"), port_);
    if (CustomBaud) {
        key.setValue(QStringLiteral("BaudRate"), QStringLiteral("Custom"));
        key.setValue(QStringLiteral("CustomBaudRate"), CustomBaudRate);
    } else {
        key.setValue(QStringLiteral("BaudRate"), QString::number(Settings.baudRate));
    }
    key.setValue(QStringLiteral("StopBits"), QLatin1String(textOf(kStopBitTexts, Settings.stopBits)));
    key.setValue(QStringLiteral("DataBits"), QLatin1String(textOf(kDataBitTexts, Settings.dataBits)));
    key.setValue(QStringLiteral("Parity"), QLatin1String(textOf(kParityTexts, Settings.parity)));
    key.setValue(QStringLiteral("FlowControl"), QLatin1String(textOf(kFlowTexts, Settings.flow)));
    key.sync();
    checkStatus(key, true);
}

void TComPort::LoadSettings(QSettings& key) {
    key.sync();
    checkStatus(key, false);
    // A file without the name keeps the port a first start stores, not an
    // empty name that opens nothing.
    port_ = key.contains(QStringLiteral("Port")) ? key.value(QStringLiteral("Port")).toString()
                                                 : kDefaultPortName;

    const QString baud = key.value(QStringLiteral("BaudRate")).toString();
    const auto row = std::find_if(std::begin(kBaudTexts), std::end(kBaudTexts), [&](const TBaudText& r) {
        return baud.compare(QLatin1String(r.text), Qt::CaseInsensitive) == 0;
    });
    CustomBaud = row != std::end(kBaudTexts) && row->baud == 0;
    Settings.baudRate = row != std::end(kBaudTexts) && row->baud != 0 ? row->baud : 9600;
    if (CustomBaud) {
        bool ok = false;
        const int custom = key.value(QStringLiteral("CustomBaudRate")).toInt(&ok);
        CustomBaudRate = ok && custom > 0 ? custom : 9600;
    }

    Settings.stopBits = valueOf(kStopBitTexts, key.value(QStringLiteral("StopBits")).toString(),
                                TLineSettings::StopBits::One);
    Settings.dataBits = valueOf(kDataBitTexts, key.value(QStringLiteral("DataBits")).toString(), 8);
    Settings.parity =
        valueOf(kParityTexts, key.value(QStringLiteral("Parity")).toString(), TLineSettings::Parity::None);
    Settings.flow =
        valueOf(kFlowTexts, key.value(QStringLiteral("FlowControl")).toString(), TLineSettings::Flow::Custom);
}

bool CreateComPort() {
    try {
        return CreateComPort(MakePortDevice());
    } catch (const std::exception& e) {
        std::printf("Error: %s\n", e.what());
        return true;
    }
}

bool CreateComPort(std::unique_ptr<IPortDevice> device) {
    delete ComPort;
    ComPort = new TComPort(std::move(device));
    // The ELM323 speaks 9600 8N1 without handshake; DTR and RTS stay asserted
    // because some adapters draw their power from them.
    ComPort->Settings = TLineSettings{};
    return true;
}

void CloseComPort() {
    if (!ComPort)
        return;
    ComPort->Close();
    delete ComPort;
    ComPort = nullptr;
}

void ListComPorts(QStringList& list) {
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) names << info.portName();
    QCollator collator;
    collator.setNumericMode(true);
    std::sort(names.begin(), names.end(), collator);
    list << names;
}

std::unique_ptr<QSettings> OpenSettingsKey() {
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Vandrel\\OBDTorqlyn"),
                                       QSettings::NativeFormat);
#else
    // Where Qt keeps INI files of the user (its path for IniFormat holds for
    // this format too), read and written as plain texts; checked before Qt
    // reads it.
    RequireOwnSettingsFile(UserSettingsFilePath());
    return std::make_unique<QSettings>(PlainIniFormat(), QSettings::UserScope, QStringLiteral("Vandrel"),
                                       QStringLiteral("OBDTorqlyn"));
#endif
}

std::recursive_mutex& ExchangeLock() {
    static std::recursive_mutex lock;
    return lock;
}

namespace {

// More than any chip sends for one request: a peer that babbles on without a
// prompt cannot fill the memory before the time bound ends the reply.
constexpr qsizetype kMaxReplyBytes = 1 << 20;
constexpr qsizetype kLoggedDiscardBytes = 256;

qint64 nowMs() {
    if (ExchangeTiming.clock)
        return ExchangeTiming.clock();
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

// The time a reply (or a resync) may take in all.
qint64 totalMs() {
    return qint64(std::max(1, ExchangeTiming.maxWaits)) * std::max(0, ExchangeTiming.waitMs);
}

// Reads until the prompt (one already in raw counts), until quietMs pass
// without a byte, or until the total time since start is up. Returns whether
// the prompt came.
bool readUntilPrompt(QByteArray& raw, int quietMs, qint64 start = nowMs(), qint64 total = totalMs()) {
    if (raw.indexOf('>') >= 0)
        return true;
    for (;;) {
        const qint64 left = total - (nowMs() - start);
        if (left <= 0)
            return false;
        if (!ComPort->WaitForRxChar(static_cast<int>(std::min<qint64>(quietMs, left))))
            return false;
        const qsizetype seen = raw.size();
        raw += ComPort->Read(ComPort->InputCount());
        if (raw.indexOf('>', seen) >= 0)
            return true;
        if (raw.size() > kMaxReplyBytes)
            return false;
    }
}

// Bytes as the log shows them: control characters as blanks, trimmed.
QString printable(const QByteArray& bytes) {
    QString text = QString::fromLatin1(bytes);
    for (QChar& c : text)
        if (c.unicode() < 32)
            c = QLatin1Char(' ');
    return text.simplified();
}

void logDiscarded(const QByteArray& dropped, const QString& why) {
    // A babbling adapter can leave a megabyte: the log keeps its start and
    // how much there was.
    WriteLogEvent(QStringLiteral(" - Discarded: ") + printable(dropped.left(kLoggedDiscardBytes)) +
                  (dropped.size() > kLoggedDiscardBytes ? QStringLiteral(" ...") : QString()) +
                  QStringLiteral(" (%1 bytes").arg(dropped.size()) + why + QLatin1Char(')'));
}

// The rest of a reply that ended without its prompt may still come in: drain
// it, up to its prompt or as long as it can still come (a quiet time of up to
// the exchange's wait), so that it is never taken for the answer to the next
// request.
void resync() {
    if (!ComPort->OutOfStep)
        return;
    QByteArray dropped;
    readUntilPrompt(dropped, std::min(ExchangeTiming.resyncQuietMs, ExchangeTiming.waitMs));
    ComPort->ClearBuffer();
    ComPort->OutOfStep = false;
    owedPrompts = std::max<int>(0, owedPrompts - static_cast<int>(dropped.count('>')));
    // A babbling adapter can leave a megabyte: the log keeps its start and
    // how much there was.
    if (!dropped.isEmpty())
        logDiscarded(dropped, QString());
}

// Whether the line was in step when the request went out: then the first
// prompt after it is this request's own, and nothing more comes after it.
bool sentInStep = false;

// The chip gave its prompt while an ECU had only said that it will answer
// later ("7F 01 78"). Some chips end their wait at that prompt and print what
// the ECU sends afterwards; so the reading goes on, sending nothing, up to the
// next prompt while pending still says so, for at most pendingWaitMs.
// raw holds the reply up to its prompt and whatever came after it.
void readOnPending(QByteArray& raw, const TReplyCheck& pending) {
    const qint64 start = nowMs();
    const qint64 total = std::max(0, ExchangeTiming.pendingWaitMs);
    WriteLogEvent(QStringLiteral(" - Response pending: reading on for up to %1 ms").arg(total));
    for (;;) {
        const qsizetype prompt = raw.indexOf('>');
        QByteArray rest = raw.mid(prompt + 1);
        raw.truncate(prompt);
        raw += '\r';
        const qint64 left = total - (nowMs() - start);
        const bool prompted =
            left > 0 &&
            readUntilPrompt(rest, static_cast<int>(std::min<qint64>(left, INT_MAX)), start, total);
        if (!prompted) {
            // What came without a prompt is kept; the rest of it, if any, is
            // drained before the next request.
            if (!rest.trimmed().isEmpty()) {
                raw += rest;
                ComPort->OutOfStep = true;
            }
            raw += '>';
            return;
        }
        raw += rest;
        const qsizetype end = raw.indexOf('>') + 1;
        if (!pending(ParseElmReply(raw.left(end))))
            return;
    }
}

void noteEchoSetting(const QString& command, const TElmReply& reply) {
    const QString sent = QString(command).remove(QLatin1Char(' ')).toUpper();
    if (sent == QLatin1String("ATE0") && reply.Text.contains(QLatin1String("OK"), Qt::CaseInsensitive)) {
        echoOffTaken = true;
        echoNoted = false;
    } else if (sent == QLatin1String("ATZ") || sent == QLatin1String("ATWS") ||
               sent == QLatin1String("ATD") || sent == QLatin1String("ATE1"))
        echoOffTaken = false;
}

// Whether a reply cannot be the answer to command, told by its form alone:
// OBD data bytes for an AT command, or hex bytes without the request's
// response code for an OBD request ("A6", an ATDPN's answer). Asked only
// while prompts are owed, when the replies of earlier commands may still be
// on their way.
bool notItsForm(const QString& command, const TElmReply& reply) {
    if (!reply.IsOk() || reply.Lines.isEmpty())
        return false;
    static const QRegularExpression hexBytes(QStringLiteral("^[0-9A-F]{2}( ?[0-9A-F]{2})*$"));
    for (const QString& line : reply.Lines)
        if (!hexBytes.match(line).hasMatch())
            return false;
    const QString sent = QString(command).remove(QLatin1Char(' ')).toUpper();
    if (sent.startsWith(QLatin1String("AT")))
        return reply.Text.size() >= 6;  // three bytes or more: no AT command's answer but a buffer dump
    bool ok = false;
    const int service = sent.left(2).toInt(&ok, 16);
    if (!ok || sent.size() < 2)
        return false;
    const QString code = QStringLiteral("%1").arg(service + 0x40, 2, 16, QLatin1Char('0')).toUpper();
    const QString negative = QStringLiteral("7F");
    for (const QString& line : reply.Lines) {
        const QString digits = QString(line).remove(QLatin1Char(' '));
        for (qsizetype i = 0; i + 2 <= digits.size(); i += 2)
            if (digits.mid(i, 2) == code || digits.mid(i, 2) == negative)
                return false;
    }
    return true;
}

TElmReply receiveLive(const TReplyCheck& belongs, const TReplyCheck& pending) {
    if (!ComPort)
        throw EComPortError::wait(0);
    // The exchange goes on record when its reply has been taken, also when the
    // port fails under it.
    struct TEndOfExchange {
        ~TEndOfExchange() {
            if (ComPort && ComPort->Capture())
                ComPort->Capture()->ExchangeEnd();
        }
    } endOfExchange;
    QByteArray raw;
    // Until the prompt has come, the line is out of step, also when the port
    // fails part way.
    ComPort->OutOfStep = true;
    const qint64 start = nowMs();
    // One echo a command: once it is gone, a line like it is the reply's.
    const QString echo = echoOffTaken ? sentCommand : QString();
    bool echoGone = echo.isEmpty();
    auto stripEcho = [&echo, &echoGone](QByteArray& bytes) {
        if (echoGone)
            return;
        const qsizetype size = bytes.size();
        bytes = WithoutEcho(bytes, echo);
        echoGone = bytes.size() != size;
        if (echoGone && !echoNoted) {
            echoNoted = true;
            WriteLogEvent(
                QStringLiteral(" - The interface echoes commands although it took \"ATE0\": the echo "
                               "is taken off its replies"));
        }
    };
    for (;;) {
        if (!readUntilPrompt(raw, ExchangeTiming.waitMs, start))
            break;
        stripEcho(raw);
        // A late answer to an earlier request is not this one's: it goes, and
        // the reading goes on (with what came after its prompt) until this
        // request's answer or the end of the wait.
        const qsizetype end = raw.indexOf('>') + 1;
        const TElmReply taken = ParseElmReply(raw.left(end));
        const bool stale = !sentInStep && notItsForm(sentCommand, taken);
        if (!stale && (!belongs || belongs(taken))) {
            // A second whole reply behind it while a prompt was owed: the
            // first was the late one, the second this request's own.
            if (owedPrompts > 0 && raw.indexOf('>', end) >= 0) {
                logDiscarded(raw.left(end), QStringLiteral(", a late answer"));
                owedPrompts = std::max(0, owedPrompts - 1);
                raw = raw.mid(end);
                continue;
            }
            ComPort->OutOfStep = false;
            if (pending && pending(taken))
                readOnPending(raw, pending);
            break;
        }
        logDiscarded(raw.left(end), QStringLiteral(", the answer to another request"));
        owedPrompts = std::max(0, owedPrompts - 1);
        raw = raw.mid(end);
        if (sentInStep && raw.isEmpty() && ComPort->InputCount() == 0) {
            // The line was in step, so that prompt was this request's: no
            // other answer is coming, and waiting for one would only end in
            // "no prompt".
            ComPort->OutOfStep = false;
            ComPort->ClearBuffer();
            TElmReply other;
            other.Text = strError;
            other.Status = TReplyStatus::OtherRequest;
            other.StatusWords << strOtherRequestDiscarded + QStringLiteral(": ") +
                                     taken.Lines.join(QStringLiteral(" / "));
            return other;
        }
    }
    if (ComPort->OutOfStep)
        ++owedPrompts;
    ComPort->ClearBuffer();
    stripEcho(raw);
    const TElmReply reply = ParseElmReply(raw);
    noteEchoSetting(sentCommand, reply);
    return reply;
}

// The log line of a reply: its text, and what it means when the chip's word
// does not say so itself.
QString logText(const TElmReply& reply) {
    if (reply.Status == TReplyStatus::NoEcu || reply.Status == TReplyStatus::InterfaceError)
        return reply.Text + QStringLiteral(" (") + ReplyStatusText(reply.Status) + QLatin1Char(')');
    if (reply.Status == TReplyStatus::OtherRequest && !reply.StatusWords.isEmpty())
        return reply.Text + QStringLiteral(" (") + reply.StatusWords.first() + QLatin1Char(')');
    return reply.Text;
}

}  // namespace

void SendCommand(const QString& command) {
    // The chip ends a command at its carriage return: a command holding one
    // would go out as two (a reset slipped in behind a harmless request).
    if (const QString refusal = CommandRefusal(command); !refusal.isEmpty())
        throw ECommandError(refusal.toStdString());
    WriteLogEvent(QStringLiteral(" - S: ") + command);
    sentCommand = command;
    if (DemoMode) {
        std::lock_guard guard(ExchangeLock());
        DemoCommand = command;
        return;
    }
    if (!ComPort)
        throw EComPortError::write(0);
    sentInStep = !ComPort->OutOfStep;
    if (ComPort->Connected())
        resync();
    sentInStep = sentInStep && owedPrompts == 0;
    // In the code page the log writes it in, so the line carries what the log says was sent.
    ComPort->WriteStr(Windows1252::encode(command) + '\r');
}

QString CleanReply(const QByteArray& raw) {
    return ParseElmReply(raw).Text;
}

TElmReply ReceiveElmReply(const TReplyCheck& belongs, const TReplyCheck& pending) {
    TElmReply reply;
    if (DemoMode) {
        QString command;
        {
            std::lock_guard guard(ExchangeLock());
            command = DemoCommand;
        }
        // Canned answers hold no prompt; they get the same compaction.
        const QString canned = DemoReply(command);
        reply = ParseElmReply(canned.toLatin1() + '>');
        if (reply.IsOk()) {
            reply.Text = TrimControls(canned);
            if (reply.Text.startsWith(QLatin1Char('4')))
                reply.Text = TrimControls(QString(reply.Text).remove(QLatin1Char(' ')));
        }
    } else {
        reply = receiveLive(belongs, pending);
    }
    WriteLogEvent(QStringLiteral(" - R: ") + logText(reply));
    lastExchange = TLastExchange{sentCommand, logText(reply)};
    return reply;
}

TLastExchange LastExchange() {
    std::lock_guard guard(ExchangeLock());
    return lastExchange;
}

TElmReply ExchangeElm(const QString& command, const TReplyCheck& belongs, const TReplyCheck& pending) {
    std::unique_lock guard(ExchangeLock(), std::try_to_lock);
    if (!guard.owns_lock()) {
        // Another thread's exchange is on the line: the polling thread still
        // finishing its cycle after its page was left.
        if (exchangeWaitNotifier())
            exchangeWaitNotifier()(true);
        guard.lock();
        if (exchangeWaitNotifier())
            exchangeWaitNotifier()(false);
    }
    try {
        TElmReply reply;
        auto pair = [&] {
            // The request's and the reply's lines (and any between) go to
            // the log in one write, once the reply is in.
            const TLogLineBatch lines;
            SendCommand(command);
            reply = ReceiveElmReply(belongs, pending);
        };
        // The write, every wait and read until the prompt, and the drain before
        // them, in one hand-off to the port rather than one per operation.
        if (ComPort && !DemoMode)
            ComPort->RunAtPort(pair);
        else
            pair();
        return reply;
    } catch (const EComPortError&) {
        // The port itself failed, most often because the interface was
        // unplugged: no request can succeed until an initialisation has opened
        // the port again, so the guard refuses from now on.
        LinkFailed = true;
        if (portFailedNotifier())
            portFailedNotifier()();
        throw;
    }
}

QString Exchange(const QString& command) {
    return ExchangeElm(command).Text;
}

void SetPortFailedNotifier(std::function<void()> notifier) {
    portFailedNotifier() = std::move(notifier);
}

void SetExchangeWaitNotifier(std::function<void(bool)> notifier) {
    exchangeWaitNotifier() = std::move(notifier);
}

std::function<void(bool)> ExchangeWaitNotifier() {
    return exchangeWaitNotifier();
}

void SetLinkLostNotifier(std::function<void(const QString&)> notifier) {
    linkLostNotifier() = std::move(notifier);
}

bool LinkLost() {
    if (!LinkFailed)
        return false;
    if (linkLostNotifier())
        linkLostNotifier()(strLinkLostMessage);
    return true;
}
