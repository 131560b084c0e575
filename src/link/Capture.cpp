#include "link/Capture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

#include "link/CaptureMask.h"
#include "link/ElmReply.h"

namespace {

constexpr int kHexColumn = 16 * 3;  // the text column stands here for chunks of up to 16 bytes

// A value with a line break in it (a strange port name) stays on its line.
QByteArray headerLine(const QString& key, const QString& value) {
    // The check runs on the UTF-8 bytes. Those of a multi-byte character are all 0x80 or above, so
    // they pass whole; without the unsigned cast a signed char would make them negative and turn
    // them into '?'.
    QByteArray text = value.toUtf8();
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20)
            c = '?';
    return "# " + key.toUtf8() + ": " + text + '\n';
}

// The chip's identity as its reset or version reply gives it, without an echo.
QString identityOf(const QString& command, const QByteArray& reply) {
    const TElmReply parsed = ParseElmReply(reply);
    if (!parsed.IsOk() || !parsed.Text.contains(QLatin1String("ELM")))
        return {};
    // A chip with its echo on repeats the command first: "ATZ ELM323 v1.1" becomes "ELM323 v1.1".
    QString text = parsed.Text;
    if (text.startsWith(command + QLatin1Char(' ')))
        text = text.mid(command.size() + 1).trimmed();
    return text;
}

// One chunk line: time, direction, the bytes in hex and their printable text
// beside them.
QByteArray chunkLine(qint64 ms, bool sent, const QByteArray& bytes) {
    QByteArray hex = bytes.toHex(' ').toUpper();
    // n bytes take 3n - 1 characters, so 16 bytes give 47 and get one blank. A longer chunk is not
    // cut: its text column just moves to the right.
    if (hex.size() < kHexColumn)
        hex += QByteArray(kHexColumn - hex.size(), ' ');
    QByteArray text = bytes;
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            c = '.';
    return QByteArray::number(ms).rightJustified(8, ' ') + (sent ? " > " : " < ") + hex + "  |" + text +
           "|\n";
}

}  // namespace

TCaptureWriter::TCaptureWriter(const QString& path, bool maskVin, TNotifier notifier)
    : path_(path), maskVin_(maskVin), notifier_(std::move(notifier)) {
    // The clock starts before the file is opened, and all times in the capture count from here.
    clock_.start();
    file_.setFileName(path);
    std::lock_guard guard(lock_);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (notifier_)
            notifier_(QStringLiteral("The capture file %1 could not be created (%2); the program goes on "
                                     "without a capture.")
                          .arg(QDir::toNativeSeparators(path), file_.errorString()));
        // active_ is still false here, so every later call does nothing and the caller needs no
        // check of its own.
        return;
    }
    // Must come before writeLocked, which drops the text while active_ is false.
    active_ = true;
    QByteArray header = "# torqlyn capture 1\n";
    header += headerLine(QStringLiteral("program"), QCoreApplication::applicationName() + QLatin1Char(' ') +
                                                        QCoreApplication::applicationVersion());
    header +=
        headerLine(QStringLiteral("started"),
                   QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'")));
    if (maskVin_)
        header +=
            headerLine(QStringLiteral("mask-vin"), QStringLiteral("the VIN's last six characters as zeros"));
    // "bytes (hex)" is 11 characters long, hence the 11. The title's bar then stands after 24 + 37
    // = 61 characters, as it does in a chunk line: 8 for the time, 3 for the direction, 48 for the
    // hex and 2 blanks.
    header += "#     ms dir bytes (hex)" + QByteArray(kHexColumn - 11, ' ') + "|text|\n";
    writeLocked(header);
}

TCaptureWriter::~TCaptureWriter() {
    std::lock_guard guard(lock_);
    // An exchange that never ended (the port failed under it) goes without
    // its end line: the reader takes it for one cut short.
    if (active_ && !pending_.empty()) {
        // The queued chunks are still as they came from the port, so they need the same masking
        // here as in ExchangeEnd.
        maskLocked();
        QByteArray text;
        for (const TChunk& chunk : pending_) text += chunkLine(chunk.ms, chunk.sent, chunk.bytes);
        writeLocked(text);
    }
    file_.close();
}

bool TCaptureWriter::Active() const {
    std::lock_guard guard(lock_);
    return active_;
}

void TCaptureWriter::SetVinFinder(TVinFinder finder) {
    std::lock_guard guard(lock_);
    vinFinder_ = std::move(finder);
}

void TCaptureWriter::Sent(const QByteArray& bytes) {
    std::lock_guard guard(lock_);
    // The time is taken when the chunk is queued, not when it is written, and under the lock, so
    // the queue stays in order of time.
    if (active_ && !bytes.isEmpty())
        pending_.push_back({clock_.elapsed(), true, bytes});
}

void TCaptureWriter::Received(const QByteArray& bytes) {
    std::lock_guard guard(lock_);
    if (active_ && !bytes.isEmpty())
        pending_.push_back({clock_.elapsed(), false, bytes});
}

void TCaptureWriter::PortOpened(const QString& port, qint32 baud) {
    std::lock_guard guard(lock_);
    if (!active_)
        return;
    // Goes straight to the file, ahead of any chunks still waiting in pending_.
    writeLocked(headerLine(QStringLiteral("port"), port) +
                headerLine(QStringLiteral("baud"), QString::number(baud)));
}

void TCaptureWriter::ExchangeEnd() {
    std::lock_guard guard(lock_);
    if (!active_ || pending_.empty())
        return;
    // Has to run before the loop, which copies the chunk bytes into the text and into the reply
    // that the chip's identity is read from.
    maskLocked();
    QByteArray text;
    QByteArray sent;
    QByteArray reply;
    for (const TChunk& chunk : pending_) {
        text += chunkLine(chunk.ms, chunk.sent, chunk.bytes);
        // Bytes received before the first sent chunk are recorded but kept out of the reply, as
        // they belong to the request before.
        if (chunk.sent)
            sent += chunk.bytes;
        else if (!sent.isEmpty())
            reply += chunk.bytes;
    }
    text += QByteArray::number(clock_.elapsed()).rightJustified(8, ' ') + " end\n";
    const QString command = ChipCommandOf(sent);
    if (command == QLatin1String("ATZ") || command == QLatin1String("ATI")) {
        const QString identity = identityOf(command, reply);
        if (!identity.isEmpty())
            text += headerLine(QStringLiteral("chip"), identity);
    }
    // An exchange with nothing sent keeps the former command, since later bytes may still answer
    // that one. The update must follow maskLocked, which needs the command of the exchange before.
    if (!sent.isEmpty())
        lastCommand_ = command;
    pending_.clear();
    writeLocked(text);
}

void TCaptureWriter::maskLocked() {
    if (!maskVin_)
        return;
    // Bytes that came before this exchange's request are the late end of the
    // last reply, and belong to the last request.
    QByteArray late;
    QByteArray sent;
    QByteArray reply;
    for (const TChunk& chunk : pending_) {
        if (chunk.sent)
            sent += chunk.bytes;
        else
            (sent.isEmpty() ? late : reply) += chunk.bytes;
    }
    const auto maskReply = [this](QByteArray& bytes, const QString& command) {
        if (bytes.isEmpty())
            return;
        if (command == QLatin1String("0902")) {
            const QString vin = vinFinder_ ? vinFinder_(bytes) : QString();
            if (vin.size() == 17)
                vins_->Learn(vin);
            else
                MaskVinCharacters(bytes);
        }
        for (const QString& vin : vins_->Vins()) MaskVin(bytes, vin);
    };
    maskReply(late, lastCommand_);
    maskReply(reply, ChipCommandOf(sent));
    for (const QString& vin : vins_->Vins()) MaskVin(sent, vin);

    qsizetype lateAt = 0;
    qsizetype sentAt = 0;
    qsizetype replyAt = 0;
    bool requested = false;
    for (TChunk& chunk : pending_) {
        const qsizetype n = chunk.bytes.size();
        if (chunk.sent) {
            requested = true;
            chunk.bytes = sent.mid(sentAt, n);
            sentAt += n;
        } else if (requested) {
            chunk.bytes = reply.mid(replyAt, n);
            replyAt += n;
        } else {
            chunk.bytes = late.mid(lateAt, n);
            lateAt += n;
        }
    }
}

void TCaptureWriter::writeLocked(const QByteArray& text) {
    if (!active_)
        return;
    // A short write counts as a failure too, and the flush brings out errors that Qt's buffer
    // would otherwise hold back until later.
    if (file_.write(text) == text.size() && file_.flush())
        return;
    // A full disk or a device gone: the run goes on, the capture ends here.
    active_ = false;
    pending_.clear();
    // Read before close(), which resets the error string.
    const QString reason = file_.errorString();
    file_.close();
    if (notifier_)
        notifier_(QStringLiteral("Writing the capture file %1 failed (%2); the capture ends here and the "
                                 "program goes on without it.")
                      .arg(QDir::toNativeSeparators(path_), reason));
}
