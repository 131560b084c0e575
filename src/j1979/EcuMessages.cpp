#include "j1979/EcuMessages.h"

#include <QList>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "j1979/EcuSenders.h"
#include "link/OBD_ComPort.h"

namespace {

bool IsHexText(const QString& text) {
    for (const QChar c : text) {
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) &&
            !(c >= QLatin1Char('A') && c <= QLatin1Char('F'))) {
            return false;
        }
    }
    return !text.isEmpty();
}

// "41 0C 1A F8", "410C1AF8" or the demo's "41 01 0007 6D 00" to the digits;
// empty for a line that is anything else.
QString HexBytes(const QString& line) {
    QString digits;
    for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word.size() % 2 != 0 || !IsHexText(word)) {
            return {};
        }
        digits += word;
    }
    return digits;
}

// A multi-frame message being put together from its numbered frames.
struct TMultiFrame {
    int bytes = -1;  // -1: none under way
    int nextFrame = 0;
    QString digits;

    void Start(int count) {
        bytes = count;
        nextFrame = 0;
        digits.clear();
    }
    // Appends one frame; true once the message is whole.
    bool Add(int frame, const QString& data) {
        if (bytes < 0) {
            return false;
        }
        if (frame != nextFrame || data.isEmpty()) {
            bytes = -1;  // a frame lost or garbled: the message cannot be trusted
            return false;
        }
        digits += data;
        nextFrame = (nextFrame + 1) % 16;
        return digits.size() >= 2 * bytes;
    }
    QString Take() {
        const QString message = digits.left(2 * bytes);
        bytes = -1;
        return message;
    }
};

void SplitCan(const QStringList& lines, TEcuMessages& reply) {
    static const QRegularExpression countLine(QStringLiteral("^[0-9A-F]{3}$"));
    static const QRegularExpression frameLine(QStringLiteral("^([0-9A-F]):(.*)$"));
    TMultiFrame pending;
    // Without headers the frames name no sender: once a second ECU's message
    // begins before the first is whole (under way, or broken by a lost frame
    // whose sender may go on), the frames that follow may be either's, and
    // none of them can be put with its message.
    bool unfinished = false;
    bool tangled = false;
    for (const QString& line : lines) {
        if (countLine.match(line).hasMatch()) {
            if (unfinished)
                reply.NoteUnread(line);
            tangled = tangled || unfinished;
            pending.Start(line.toInt(nullptr, 16));
            unfinished = pending.bytes > 0;
            if (pending.bytes == 0 || tangled) {
                if (pending.bytes == 0)
                    reply.NoteUnread(line);
                pending.bytes = -1;
            }
            continue;
        }
        const QRegularExpressionMatch frame = frameLine.match(line);
        if (frame.hasMatch()) {
            if (tangled || pending.bytes < 0) {
                reply.NoteUnread(line);
            } else if (pending.Add(frame.captured(1).toInt(nullptr, 16), HexBytes(frame.captured(2)))) {
                reply.Add(pending.Take());
                unfinished = false;
            } else if (pending.bytes < 0) {
                reply.NoteUnread(line);  // the frame broke the message off
            }
            continue;
        }
        // A single-frame answer, perhaps of another ECU between the frames.
        const QString digits = HexBytes(line);
        if (digits.isEmpty())
            reply.NoteUnread(line);
        else
            reply.Add(digits);
    }
    if (unfinished && !tangled && pending.bytes > 0)
        reply.NoteUnread(lines.last());  // the reply ended before the message was whole
}

// A line with headers as its bytes, blanks or not ("7E8 06 41 05 7B",
// "7E80641057B"): idDigits digits of the sender's identifier, then whole
// bytes. False for anything else.
bool HeaderLine(const QString& line, int idDigits, QString& id, QList<int>& bytes) {
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString digits;
    for (qsizetype i = 0; i < words.size(); ++i) {
        // With blanks, an 11-bit identifier is one word of three digits, every
        // other word one byte.
        const bool idWord = idDigits % 2 != 0 && i == 0 && words.size() > 1;
        if (!IsHexText(words[i]) || (words.size() > 1 && words[i].size() != (idWord ? idDigits : 2)))
            return false;
        digits += words[i];
    }
    if (digits.size() <= idDigits || (digits.size() - idDigits) % 2 != 0)
        return false;
    id = digits.left(idDigits);
    bytes.clear();
    for (qsizetype i = idDigits; i < digits.size(); i += 2) bytes.append(digits.mid(i, 2).toInt(nullptr, 16));
    return true;
}

QString HexOf(const QList<int>& bytes, qsizetype from, qsizetype count) {
    QString digits;
    for (qsizetype i = from; i < from + count && i < bytes.size(); ++i)
        digits += QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0')).toUpper();
    return digits;
}

// SAE J1850's CRC: polynomial x^8 + x^4 + x^3 + x^2 + 1, from FF, inverted.
int J1850Crc(const QList<int>& bytes, qsizetype count) {
    unsigned crc = 0xFF;
    for (qsizetype i = 0; i < count; ++i) {
        crc ^= static_cast<unsigned>(bytes[i]);
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80) ? ((crc << 1) ^ 0x1D) & 0xFF : (crc << 1) & 0xFF;
    }
    return static_cast<int>(~crc & 0xFF);
}

// A K-line or J1850 line with headers: the sender and the data, or false
// when the line is short, its length byte or its check byte wrong.
bool KLineMessage(const QString& line, THeaderForm form, QString& sender, QString& data) {
    QString none;
    QList<int> bytes;
    if (!HeaderLine(line, 0, none, bytes) || bytes.size() < 5)
        return false;
    qsizetype header = 3;
    qsizetype length = bytes.size() - 4;
    if (form == THeaderForm::KLine && (bytes[0] & 0x80) != 0) {
        // ISO 14230 (KWP): the format byte holds the data's length, or none
        // and a length byte follows the addresses.
        length = bytes[0] & 0x3F;
        if (length == 0) {
            header = 4;
            length = bytes[3];
        }
        if (header + length + 1 != bytes.size())
            return false;
    }
    const qsizetype last = bytes.size() - 1;
    int check = 0;
    if (form == THeaderForm::J1850) {
        check = J1850Crc(bytes, last);
    } else {
        for (qsizetype i = 0; i < last; ++i) check = (check + bytes[i]) & 0xFF;
    }
    if (check != bytes[last] || length < 1)
        return false;
    sender = HexOf(bytes, 2, 1);
    data = HexOf(bytes, header, length);
    return true;
}

// The source byte of a K-line or J1850 line that made no message (check byte
// wrong, cut short), when the line still holds its three header bytes.
QString KLineSender(const QString& line) {
    QString none;
    QList<int> bytes;
    if (!HeaderLine(line, 0, none, bytes) || bytes.size() < 4)
        return {};
    return HexOf(bytes, 2, 1);
}

// The identifier in front of a CAN line that made no message, when there is one.
QString CanSender(const QString& line, int idDigits) {
    const QString digits = QString(line).remove(QLatin1Char(' '));
    const QString id = digits.left(idDigits);
    return digits.size() > idDigits && IsHexText(id) ? id : QString();
}

// Engine first, then by address; in order of arrival among equals.
void EngineFirst(TEcuMessages& reply) {
    std::vector<qsizetype> order(static_cast<std::size_t>(reply.Messages.size()));
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<qsizetype>(i);
    const auto rank = [&reply](qsizetype i) {
        const QString& sender = reply.Senders[i];
        return std::make_pair(IsEngineSender(sender) ? 0 : 1, sender.toULongLong(nullptr, 16));
    };
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return rank(a) < rank(b); });
    QStringList messages;
    QStringList senders;
    for (qsizetype i : order) {
        messages.append(reply.Messages[i]);
        senders.append(reply.Senders[i]);
    }
    reply.Messages = messages;
    reply.Senders = senders;
}

void SplitWithHeaders(const QStringList& lines, THeaderForm form, TEcuMessages& reply) {
    if (form == THeaderForm::KLine || form == THeaderForm::J1850) {
        for (const QString& line : lines) {
            QString sender;
            QString data;
            if (KLineMessage(line, form, sender, data))
                reply.Add(data, sender);
            else
                reply.NoteUnread(line, KLineSender(line));
        }
        EngineFirst(reply);
        return;
    }
    const int idDigits = form == THeaderForm::Can29 ? 8 : 3;
    // Each sender's multi-frame message under way, with its last line.
    std::map<QString, std::pair<TMultiFrame, QString>> pending;
    for (const QString& line : lines) {
        QString id;
        QList<int> bytes;
        if (!HeaderLine(line, idDigits, id, bytes)) {
            reply.NoteUnread(line, CanSender(line, idDigits));
            continue;
        }
        // A 29-bit identifier names the sender in its last byte; the
        // address is the whole identifier ("18DAF110"), as an 11-bit one is.
        // A classic CAN frame holds eight bytes at most.
        if (bytes.size() > 8) {
            reply.NoteUnread(line, id);
            continue;
        }
        const int pci = bytes[0];
        const int length = pci & 0x0F;
        auto& [frames, lastLine] = pending[id];
        switch (pci >> 4) {
            case 0:  // single frame
                if (frames.bytes >= 0)
                    reply.NoteUnread(lastLine);  // its multi-frame message broke off
                frames.bytes = -1;
                if (length < 1 || length > bytes.size() - 1)
                    reply.NoteUnread(line, id);  // cut short
                else
                    reply.Add(HexOf(bytes, 1, length), id);
                break;
            case 1: {  // first frame: the length in twelve bits, then data
                if (frames.bytes >= 0)
                    reply.NoteUnread(lastLine);
                // A first frame is full: six data bytes after the length.
                const int total = bytes.size() == 8 ? (length << 8) | bytes[1] : 0;
                if (total <= 7) {
                    frames.bytes = -1;
                    reply.NoteUnread(line, id);
                    break;
                }
                frames.Start(total);
                frames.Add(0, HexOf(bytes, 2, 6));
                lastLine = line;
                break;
            }
            case 2:  // consecutive frame, numbered 1 to F, then 0 again
                if (frames.Add(length, HexOf(bytes, 1, bytes.size() - 1))) {
                    reply.Add(frames.Take(), id);
                } else if (frames.bytes >= 0 && bytes.size() < 8) {
                    // Only the last frame may be short: one cut off would
                    // shift every byte after it.
                    frames.bytes = -1;
                    reply.NoteUnread(line, id);
                } else if (frames.bytes < 0) {
                    reply.NoteUnread(line, id);
                } else {
                    lastLine = line;
                }
                break;
            default:  // flow control, or no PCI at all
                reply.NoteUnread(line);
                break;
        }
    }
    for (const auto& [id, state] : pending)
        if (state.first.bytes >= 0)
            reply.NoteUnread(state.second, id);  // the reply ended before the message was whole
    EngineFirst(reply);
}

}  // namespace

TEcuMessages SplitEcuReply(const QStringList& lines, TReplyLayout layout, THeaderForm headers) {
    TEcuMessages reply;
    if (headers != THeaderForm::None) {
        SplitWithHeaders(lines, headers, reply);
        return reply;
    }
    // K-line lines hold neither byte counts nor numbered frames, so a reply
    // of either layout splits alike when the protocol is not known.
    if (layout != TReplyLayout::KLine) {
        SplitCan(lines, reply);
    } else {
        for (const QString& line : lines) {
            const QString digits = HexBytes(line);
            if (digits.isEmpty())
                reply.NoteUnread(line);
            else
                reply.Add(digits);
        }
    }
    // Another ECU's answer after the "7F xx 78" may have been taken for the
    // pending ECU's: it is still owed while fewer ECUs answered than the check heard.
    if (reply.PendingLines > 0 && reply.PendingSenders.isEmpty() && reply.Messages.size() < EcusAtCheck)
        reply.PendingSenders.append(QString());
    return reply;
}

int EcusAtCheck = 0;

QStringList SplitEcuMessages(const QStringList& lines, TReplyLayout layout, THeaderForm headers) {
    return SplitEcuReply(lines, layout, headers).Messages;
}

QStringList ExpectedAnswers(const QString& command) {
    if (command.size() < 2 || !IsHexText(command) || command[0] != QLatin1Char('0') ||
        command[1] == QLatin1Char('0') || command[1] > QLatin1Char('A'))
        return {};
    const QString service = command.left(2);
    const QString response = QLatin1Char('4') + service.mid(1);
    QString pids = command.mid(2);
    if (pids.size() % 2 != 0)
        pids.chop(1);  // the ELM327's count of answers to wait for
    static const QStringList withoutPid{QStringLiteral("03"), QStringLiteral("04"), QStringLiteral("07"),
                                        QStringLiteral("0A")};
    if (withoutPid.contains(service) || pids.isEmpty())
        return {response};
    if (service != QLatin1String("01"))
        return {response + pids.left(2)};
    QStringList answers;
    for (qsizetype i = 0; i < pids.size(); i += 2) answers << response + pids.mid(i, 2);
    return answers;
}

namespace {

// AnswersRequest on a reply that is OK and split already.
bool AnswersAmong(const QStringList& messages, const QString& command, const QStringList& expected) {
    const QString refused = QStringLiteral("7F") + command.left(2);
    bool other = false;
    for (const QString& message : messages) {
        if (message.startsWith(refused))
            return true;
        for (const QString& answer : expected)
            if (message.startsWith(answer))
                return true;
        other = other || message.startsWith(QLatin1Char('4')) || message.startsWith(QStringLiteral("7F"));
    }
    return !other;
}

}  // namespace

bool AnswersRequest(const TElmReply& reply, const QString& command, TReplyLayout layout,
                    THeaderForm headers) {
    const QStringList expected = ExpectedAnswers(command);
    if (!reply.IsOk() || expected.isEmpty())
        return true;
    return AnswersAmong(SplitEcuMessages(reply.Lines, layout, headers), command, expected);
}

bool LeavesAnswerPending(const TElmReply& reply, TReplyLayout layout, THeaderForm headers) {
    return reply.IsOk() && !SplitEcuReply(reply.Lines, layout, headers).PendingSenders.isEmpty();
}

TElmReply ExchangeObd(const QString& command, TEcuMessages& split) {
    const TReplyLayout layout = ReplyLayout();
    const THeaderForm headers = ReplyHeaders();
    const QStringList expected = ExpectedAnswers(command);
    // Both checks and the caller read the one split of the reply's lines;
    // the lines it was made of tell when a later reply needs its own.
    std::optional<QStringList> splitOf;
    const auto messagesOf = [&](const QStringList& lines) -> const TEcuMessages& {
        if (!splitOf || *splitOf != lines) {
            split = SplitEcuReply(lines, layout, headers);
            splitOf = lines;
        }
        return split;
    };
    TElmReply reply = ExchangeElm(
        command,
        [&](const TElmReply& r) {
            return !r.IsOk() || expected.isEmpty() ||
                   AnswersAmong(messagesOf(r.Lines).Messages, command, expected);
        },
        [&](const TElmReply& r) { return r.IsOk() && !messagesOf(r.Lines).PendingSenders.isEmpty(); });
    messagesOf(reply.Lines);
    return reply;
}

TElmReply ExchangeObd(const QString& command) {
    TEcuMessages split;
    return ExchangeObd(command, split);
}

TEcuMessages SplitReplyInUse(const QStringList& lines) {
    return SplitEcuReply(lines, ReplyLayout(), ReplyHeaders());
}

TEcuMessages RequestEcuReply(const QString& command) {
    return SplitReplyInUse(ExchangeObd(command).Lines);
}

QStringList RequestMessages(const QString& command) {
    return RequestEcuReply(command).Messages;
}

QString FirstAnswer(const QStringList& messages, const QString& code) {
    for (const QString& message : messages) {
        if (message.startsWith(code)) {
            return message;
        }
    }
    return {};
}
