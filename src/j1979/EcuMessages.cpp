#include "j1979/EcuMessages.h"

#include <QRegularExpression>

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
                reply.Messages.append(pending.Take());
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
            reply.Messages.append(digits);
    }
    if (unfinished && !tangled && pending.bytes > 0)
        reply.NoteUnread(lines.last());  // the reply ended before the message was whole
}

}  // namespace

TEcuMessages SplitEcuReply(const QStringList& lines, TReplyLayout layout) {
    TEcuMessages reply;
    // K-line lines hold neither byte counts nor numbered frames, so a reply
    // of either layout splits alike when the protocol is not known.
    if (layout != TReplyLayout::KLine) {
        SplitCan(lines, reply);
        return reply;
    }
    for (const QString& line : lines) {
        const QString digits = HexBytes(line);
        if (digits.isEmpty())
            reply.NoteUnread(line);
        else
            reply.Messages.append(digits);
    }
    return reply;
}

QStringList SplitEcuMessages(const QStringList& lines, TReplyLayout layout) {
    return SplitEcuReply(lines, layout).Messages;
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

bool AnswersRequest(const TElmReply& reply, const QString& command, TReplyLayout layout) {
    const QStringList expected = ExpectedAnswers(command);
    if (!reply.IsOk() || expected.isEmpty())
        return true;
    const QString refused = QStringLiteral("7F") + command.left(2);
    bool other = false;
    for (const QString& message : SplitEcuMessages(reply.Lines, layout)) {
        if (message.startsWith(refused))
            return true;
        for (const QString& answer : expected)
            if (message.startsWith(answer))
                return true;
        other = other || message.startsWith(QLatin1Char('4')) || message.startsWith(QStringLiteral("7F"));
    }
    return !other;
}

TElmReply ExchangeObd(const QString& command) {
    const TReplyLayout layout = ReplyLayout();
    return ExchangeElm(command, [command, layout](const TElmReply& reply) {
        return AnswersRequest(reply, command, layout);
    });
}

QStringList RequestMessages(const QString& command) {
    return SplitEcuMessages(ExchangeObd(command).Lines, ReplyLayout());
}

QString FirstAnswer(const QStringList& messages, const QString& code) {
    for (const QString& message : messages) {
        if (message.startsWith(code)) {
            return message;
        }
    }
    return {};
}
