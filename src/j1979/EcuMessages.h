// The one road from a reply to what the decoders read: the chip's lines split
// into one message per ECU answer, each as hex digits without blanks
// ("410C1AF8"), whatever the layout of the protocol.
#pragma once

#include <QString>
#include <QStringList>

#include "j1979/ChipFamily.h"
#include "link/ElmReply.h"

// Lines that are not hex bytes (the chip's status words such as
// "SEARCHING...", "NO DATA", "<DATA ERROR" after a bad line, an echoed
// command with other text) carry no message. On CAN the numbered frames of a
// multi-frame message are joined and cut to their byte count; frames out of
// step, a message left short, or a second ECU's message begun before the
// first is whole (frames that cannot be told apart) give no message, rather
// than a wrong one.
//
// With headers (an ELM327 after "ATH1") each line names its sender: a CAN
// frame's PCI byte says what it is (a single frame and its length, the
// padding after it dropped; a first frame with the message's length, then
// consecutive frames in turn), and each sender's multi-frame message is put
// together on its own, so another ECU's frames between them do no harm. A
// K-line or J1850 line loses its three header bytes and its check byte, which
// must match. A line the header form does not fit, too short for its length,
// or with a wrong check byte gives no message.
QStringList SplitEcuMessages(const QStringList& lines, TReplyLayout layout,
                             THeaderForm headers = THeaderForm::None);

// The same with a count of what made no message, so that a reader can tell
// "every ECU's answer was read" from "some of it was lost".
struct TEcuMessages {
    QStringList Messages;
    // Beside each message the address of its sender as hex digits, "7E8",
    // "18DAF110", or the K-line and J1850 source byte "10"; empty strings
    // without headers. With headers the engine's message comes first, then
    // the others by address.
    QStringList Senders;
    // Lines that are not hex bytes, frames out of step or without their
    // byte count, multi-frame messages left short or tangled with another's.
    int Unread = 0;
    QString FirstUnread;  // the first such line, as the chip printed it

    // ECUs that answered "7F xx 78" (response pending: the request was taken,
    // the answer comes later; SAE J1979, ISO 14229-1) and sent nothing after
    // it in this reply. Such a message is never among Messages: no decoder
    // is to take it for an answer. Without headers each counts once, as an
    // empty string.
    QStringList PendingSenders;
    int PendingLines = 0;  // the "7F xx 78" messages among the reply's
    // The senders of lines that made no message but still name their sender
    // (a K-line line with a wrong check byte, a CAN frame cut short): an ECU
    // that answered and failed, not one that is absent.
    QStringList UnreadSenders;
    QStringList UnreadLines;  // beside each, its first such line

    void NoteUnread(const QString& line, const QString& sender = {}) {
        if (Unread++ == 0)
            FirstUnread = line;
        if (!sender.isEmpty() && !UnreadSenders.contains(sender)) {
            UnreadSenders.append(sender);
            UnreadLines.append(line);
        }
    }
    void Add(const QString& message, const QString& sender = {}) {
        if (IsResponsePending(message)) {
            PendingSenders.append(sender);
            ++PendingLines;
            return;
        }
        // The answer of an ECU that had asked for time.
        PendingSenders.removeOne(sender);
        Messages.append(message);
        Senders.append(sender);
    }
    // "7F 01 78", "7F 09 78": a negative response with the code "response pending".
    static bool IsResponsePending(const QString& message) {
        return message.size() == 6 && message.startsWith(QLatin1String("7F")) &&
               message.endsWith(QLatin1String("78"));
    }
    // The sender of message index; empty when none is known.
    QString SenderOf(qsizetype index) const { return index < Senders.size() ? Senders[index] : QString(); }
};
TEcuMessages SplitEcuReply(const QStringList& lines, TReplyLayout layout,
                           THeaderForm headers = THeaderForm::None);
// How many ECUs answered the ECU check's "0100" (0: not known). Without
// headers nothing says whose answer follows a "7F xx 78": it counts as the
// pending ECU's only once as many ECUs have answered as answered the check.
extern int EcusAtCheck;

// The response codes, with their PIDs, that answer an OBD request: "4105" for
// "0105", "410C" and "410D" for "010C0D", "43" for "03", "420C" for
// "020C00", "4902" for "0902"; the count digit of an ELM327 ("01051") is no
// PID. Empty for anything but a request of services $01 to $0A.
QStringList ExpectedAnswers(const QString& command);
// False when reply is an answer to another request: none of its ECU
// messages answers command (with its response code and PID, or a negative
// response "7F" to its service) and one at least answers something else. A
// status word, or lines that are no messages, are left to the decoders.
bool AnswersRequest(const TElmReply& reply, const QString& command, TReplyLayout layout,
                    THeaderForm headers = THeaderForm::None);
// The exchange of an OBD request that takes only its own answer: a late
// reply to an earlier request is discarded (and logged) and the reading goes
// on; while an ECU of the reply has only answered "7F xx 78" the reading goes
// on for its answer (ExchangeTiming.pendingWaitMs).
TElmReply ExchangeObd(const QString& command);
// The same, with the reply's lines split by ReplyLayout() and ReplyHeaders()
// into split: the split the checks made, not another.
TElmReply ExchangeObd(const QString& command, TEcuMessages& split);
// Whether an ECU of reply has answered "7F xx 78" and nothing after it.
bool LeavesAnswerPending(const TElmReply& reply, TReplyLayout layout,
                         THeaderForm headers = THeaderForm::None);
// The reason of a value or list that a pending ECU never sent.
inline const QString strNoAnswerAfterPending = QStringLiteral("no answer after response pending");

// Sends command and returns the messages of its reply, split by ReplyLayout()
// and ReplyHeaders(); the second with their senders.
QStringList RequestMessages(const QString& command);
TEcuMessages RequestEcuReply(const QString& command);
// A reply's lines split by the layout and headers in use.
TEcuMessages SplitReplyInUse(const QStringList& lines);

// The first message that starts with code (the response code of the request,
// with its PID); empty when no ECU answered it. For a value of service $01 or
// $02, which ECU's answer counts is ValueAnswer's (EcuSenders.h) to say.
QString FirstAnswer(const QStringList& messages, const QString& code);
