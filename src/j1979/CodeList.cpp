#include "j1979/CodeList.h"

#include "j1979/EcuMessages.h"
#include "j1979/TroubleCodes.h"
#include "link/LinkTexts.h"
#include "link/OBD_ComPort.h"

// Reason keeps its default, NoAnswer, and means nothing until a caller also sets MayBeIncomplete.
TCodeList TCodeList::Of(const QStringList& codes) {
    TCodeList list;
    list.Read = true;
    list.Codes = codes;
    return list;
}

TCodeList TCodeList::NotRead(TNotReadReason reason, const QString& detail) {
    TCodeList list;
    list.Reason = reason;
    list.Detail = detail;
    return list;
}

QString NotReadReasonText(TNotReadReason reason) {
    switch (reason) {
        case TNotReadReason::InterfaceError:
            return strInterfaceError;
        case TNotReadReason::NoAnswer:
            return QStringLiteral("no answer");
        case TNotReadReason::NegativeResponse:
            return QStringLiteral("negative response");
        case TNotReadReason::NotCodeMessage:
            return QStringLiteral("not a code message");
        case TNotReadReason::NotRecorded:
            return strNotInRecording;
        case TNotReadReason::NotAsked:
            return QStringLiteral("not asked");
    }
    return {};
}

namespace {

QString ReasonWithDetail(const TCodeList& list) {
    // What was not asked says why in its own words.
    if (list.Reason == TNotReadReason::NotAsked && !list.Detail.isEmpty())
        return list.Detail;
    QString text = NotReadReasonText(list.Reason);
    // "no answer after response pending" says its reason itself.
    if (list.Detail.startsWith(text))
        return list.Detail;
    if (!list.Detail.isEmpty())
        text += QStringLiteral(": ") + list.Detail;
    return text;
}

// "7F0311" as the chip printed it, "7F 03 11".
QString Spaced(const QString& digits) {
    QStringList bytes;
    // An odd last digit stands alone: "7F031" gives "7F 03 1".
    for (qsizetype i = 0; i < digits.size(); i += 2) bytes << digits.mid(i, 2);
    return bytes.join(QLatin1Char(' '));
}

// A code that two ECUs report is listed once, at the place where it first came.
void AppendNew(QStringList& list, const QStringList& codes) {
    for (const QString& code : codes)
        if (!list.contains(code))
            list.append(code);
}

TNotReadReason ReasonOfStatus(TReplyStatus status) {
    switch (status) {
        case TReplyStatus::NoData:
        case TReplyStatus::NoEcu:
        case TReplyStatus::OtherRequest:
            return TNotReadReason::NoAnswer;
        case TReplyStatus::NotRecorded:
            return TNotReadReason::NotRecorded;
        default:
            return TNotReadReason::InterfaceError;
    }
}

// The chip's own words of a reply without data, or what was missing.
QString FailedReplyWords(const TElmReply& reply) {
    // The replay's word says no more than its reason does.
    if (reply.Status == TReplyStatus::NotRecorded)
        return {};
    if (reply.Status == TReplyStatus::OtherRequest && !reply.StatusWords.isEmpty())
        return reply.StatusWords.first();
    return reply.Status == TReplyStatus::NoPrompt ? strNoPrompt : reply.Text;
}

// Every ECU's message of one reply; the first that is not a whole code
// message gives the reason, a negative response before any other.
TCodeList CodesOfMessages(const TEcuMessages& split, const QString& service,
                          const TCodeMessageReader& readMessage) {
    const QString responseCode = QLatin1Char('4') + service.mid(1);
    // "7F 02 12" refuses "020200" as "7F 03 11" refuses "03".
    const QString negative = QStringLiteral("7F") + service.left(2);
    QStringList codes;
    bool bad = false;
    TNotReadReason reason = TNotReadReason::NotCodeMessage;
    QString detail;
    for (const QString& message : split.Messages) {
        QStringList own;
        const bool whole = message.startsWith(responseCode) && readMessage(message, own);
        // A message cut short still holds its whole codes; what it lost is
        // said beside them.
        AppendNew(codes, own);
        if (whole)
            continue;
        const bool refused = message.startsWith(negative);
        if (!bad || (refused && reason != TNotReadReason::NegativeResponse)) {
            reason = refused ? TNotReadReason::NegativeResponse : TNotReadReason::NotCodeMessage;
            detail = Spaced(message);
        }
        bad = true;
    }
    // An ECU that asked for time and never answered failed: its codes are
    // missing, not none.
    if (!split.PendingSenders.isEmpty() && !bad) {
        bad = true;
        reason = TNotReadReason::NoAnswer;
        detail = strNoAnswerAfterPending;
    }
    if (split.Unread > 0 && !bad) {
        bad = true;
        detail = split.FirstUnread;
    }
    if (!bad)
        return split.Messages.isEmpty() ? TCodeList::NotRead(TNotReadReason::NoAnswer) : TCodeList::Of(codes);
    if (codes.isEmpty())
        return TCodeList::NotRead(reason, detail);
    TCodeList list = TCodeList::Of(codes);
    list.MayBeIncomplete = true;
    list.Reason = reason;
    list.Detail = detail;
    return list;
}

}  // namespace

QString NotReadText(const TCodeList& list) {
    if (list.Read)
        return {};
    return strNotRead + QStringLiteral(" (") + ReasonWithDetail(list) + QLatin1Char(')');
}

// Empty for a complete list, also one without codes, so the display must word "none" itself.
QString CodeListRemark(const TCodeList& list) {
    if (!list.Read)
        return NotReadText(list);
    if (list.MayBeIncomplete)
        return strMayBeIncomplete + QStringLiteral(" (") + ReasonWithDetail(list) + QLatin1Char(')');
    return {};
}

bool ReadCountedCodeMessage(const QString& responseCode, const QString& message, QStringList& codes) {
    if (!message.startsWith(responseCode) || message.size() < 4)
        return false;
    bool ok = false;
    const int count = message.mid(2, 2).toInt(&ok, 16);
    if (!ok)
        return false;
    // Only codes present in full are taken. "430201040300" counts 2 and holds (12 - 4) / 4 = 2, so
    // it is whole; cut to "43020104" it still yields 0104 but returns false. Digits beyond the
    // count are ignored.
    const qsizetype present = std::min<qsizetype>(count, (message.size() - 4) / 4);
    for (qsizetype i = 1; i <= present; ++i) AppendDtc(codes, message.mid(4 * i, 4));
    return present == count;
}

TCodeMessageForm CodeMessageForm(const QString& message, TReplyLayout layout) {
    // Two digits for the service byte, then two a byte.
    const qsizetype bytesAfter = (message.size() - 2) / 2;
    if (layout == TReplyLayout::Can)
        return TCodeMessageForm::Counted;
    if (message.size() == 14)
        return TCodeMessageForm::Blocks;
    if (layout == TReplyLayout::Unknown)
        return TCodeMessageForm::Counted;
    if (message.size() % 2 != 0 || bytesAfter % 2 == 0)
        return TCodeMessageForm::Neither;
    // A count form holds all its codes and past them only "00 00" slots: a
    // block cut short ("4A 01 33 04 20 00", "47 07 05 00") is no count of
    // codes "P3304" or "P0500", and there is no telling which it was.
    bool ok = false;
    const qsizetype count = message.mid(2, 2).toInt(&ok, 16);
    if (!ok || 4 + 4 * count > message.size())
        return TCodeMessageForm::Neither;
    for (qsizetype i = 4 + 4 * count; i < message.size(); ++i)
        if (message[i] != QLatin1Char('0'))
            return TCodeMessageForm::Neither;
    return TCodeMessageForm::Counted;
}

bool ReadCodeMessage(const QString& responseCode, const QString& message, TReplyLayout layout,
                     QStringList& codes) {
    switch (CodeMessageForm(message, layout)) {
        case TCodeMessageForm::Counted:
            return ReadCountedCodeMessage(responseCode, message, codes);
        case TCodeMessageForm::Blocks:
            if (!message.startsWith(responseCode))
                return false;
            for (int g = 0; g < 3; ++g) AppendDtc(codes, message.mid(2 + 4 * g, 4));
            return true;
        case TCodeMessageForm::Neither:
            break;
    }
    return false;
}

QString FailedReplyText(const TElmReply& reply) {
    const QString words = FailedReplyWords(reply);
    const QString reason = NotReadReasonText(ReasonOfStatus(reply.Status));
    return words.isEmpty() ? reason : reason + QStringLiteral(": ") + words;
}

static TCodeList CodeListAsSent(const TElmReply& reply, TReplyLayout layout, const QString& service,
                                const TCodeMessageReader& readMessage, THeaderForm headers) {
    if (!reply.IsOk()) {
        const TNotReadReason reason = ReasonOfStatus(reply.Status);
        const QString words = FailedReplyWords(reply);
        // "47 01 04 42" then "STOPPED": the code before the word was read whole.
        TCodeList before =
            CodesOfMessages(SplitEcuReply(reply.LinesBefore, layout, headers), service, readMessage);
        if (before.Read && !before.Codes.isEmpty()) {
            before.MayBeIncomplete = true;
            before.Reason = reason;
            before.Detail = words;
            return before;
        }
        return TCodeList::NotRead(reason, words);
    }
    return CodesOfMessages(SplitEcuReply(reply.Lines, layout, headers), service, readMessage);
}

// A list read while the chip may hear the engine alone lacks the other ECUs'
// codes, for all that its messages are whole.
TCodeList CodeListOfReply(const TElmReply& reply, TReplyLayout layout, const QString& service,
                          const TCodeMessageReader& readMessage, THeaderForm headers) {
    TCodeList list = CodeListAsSent(reply, layout, service, readMessage, headers);
    if (ChipStateUnknown && list.Read && !list.MayBeIncomplete) {
        list.MayBeIncomplete = true;
        list.Reason = TNotReadReason::InterfaceError;
        list.Detail = strChipStateUnknown;
    }
    return list;
}

// Layout and headers come from what the initialisation learned about the chip; before it, replies
// are read as an ELM323's, without headers.
TCodeList RequestCodeList(const QString& service, const TCodeMessageReader& readMessage) {
    return CodeListOfReply(ExchangeObd(service), ReplyLayout(), service, readMessage, ReplyHeaders());
}
