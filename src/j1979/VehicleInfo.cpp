#include "j1979/VehicleInfo.h"

#include "j1979/CodeList.h"
#include "j1979/EcuMessages.h"
#include "j1979/Helpers.h"
#include "j1979/ServiceObjects.h"
#include "j1979/const_str.h"
#include "link/OBD_ComPort.h"
#include "text/Windows1252.h"

#include <QMap>
#include <algorithm>
#include <type_traits>
#include <utility>

namespace {

const QString kMixedEcus = QStringLiteral("messages of several ECUs mixed");
const QString kControlCharacter = QStringLiteral("control character in the answer");

// A K-line ECU sends each service $09 item as numbered messages of 14 digits:
// response code, message number, four data bytes ("4902 01 00000031",
// "4902 02 44344750", ...). A one-message answer carries the count or message
// number 01 and then all bytes in one run.
constexpr int kMessageDigits = 14;

QString MessageHeader(const QString& code, int number) {
    return code + QStringLiteral("%1").arg(number, 2, 16, QLatin1Char('0')).toUpper();
}

// Where the data bytes of one item stand in the reply.
struct TItemLayout {
    int Messages = 0;  // numbered messages in a row; 0 for the one-message layout

    bool Numbered() const { return Messages > 0; }
    // 1-based position of data byte i (from 0).
    int BytePos(int i) const { return Numbered() ? kMessageDigits * (i / 4) + 7 + 2 * (i % 4) : 2 * i + 7; }
    // Messages that are missing or out of order leave the item short of bytes,
    // which is the conversion error of a reply cut short. The one-message
    // layout meets that error at the conversion of the missing digits.
    void RequireBytes(const QString& reply, int bytes) const {
        if (Numbered() && 4 * Messages < bytes) {
            throw EConvertError::InvalidInteger(QLatin1Char('$') +
                                                reply.mid(kMessageDigits * Messages + 6, 2));
        }
    }
};

// Numbered when message 02 stands where a one-message answer still has data
// bytes, and the messages run to the end of the reply or to another answer.
// A one-message answer of a single CVN followed by a second ECU's answer
// fails the second test and keeps its one-message reading.
TItemLayout LayoutOf(const QString& reply, const QString& code) {
    int messages = 0;
    while (messages < 255 && reply.mid(kMessageDigits * messages, 6) == MessageHeader(code, messages + 1)) {
        ++messages;
    }
    if (messages < 2 || !AnswerEndsAt(reply, kMessageDigits * messages, code)) {
        return {};
    }
    return {messages};
}

QChar VinChar(int byte) {
    return Windows1252::decodeByte(static_cast<unsigned char>(byte));
}
QChar CalIdChar(int byte) {
    return byte == 0 ? QLatin1Char(' ') : VinChar(byte);
}

}  // namespace

bool DecodeVin(const QString& reply, QString& vin) {
    const QString code = QStringLiteral("4902");
    if (!reply.contains(code)) {
        return false;
    }
    const TItemLayout layout = LayoutOf(reply, code);
    // Zero bytes may stand in front of the 17 characters: three in message 1
    // of the numbered messages, and some CAN ECUs send them in their one
    // message too ("49 02 01 00 00 00" and 17 characters). No VIN begins with
    // a zero byte; a message with no more than 17 bytes loses none of them.
    const int bytes = layout.Numbered() ? 4 * layout.Messages : static_cast<int>(reply.size() - 6) / 2;
    int first = 0;
    while (bytes - first > 17 && HexGroupAt(reply, layout.BytePos(first)) == 0) {
        ++first;
    }
    vin.clear();
    layout.RequireBytes(reply, first + 17);
    for (int i = first; i < first + 17; ++i) {
        vin.append(VinChar(HexGroupAt(reply, layout.BytePos(i))));
    }
    return true;
}

bool DecodeCalIds(const QString& reply, QStringList& calIds) {
    const QString code = QStringLiteral("4904");
    if (!reply.contains(code)) {
        return false;
    }
    const TItemLayout layout = LayoutOf(reply, code);
    // Numbered messages carry no count: every four of them make one ID.
    const int count = layout.Numbered() ? (layout.Messages + 3) / 4 : HexGroupAt(reply, 5);
    calIds.clear();
    for (int k = 0; k < count; ++k) {
        layout.RequireBytes(reply, 16 * (k + 1));
        QString text;
        for (int i = 16 * k; i < 16 * k + 16; ++i) {
            text.append(CalIdChar(HexGroupAt(reply, layout.BytePos(i))));
        }
        calIds.append(text);
    }
    return true;
}

// CVNs are copied as digits, not converted: a short reply gives short texts.
bool DecodeCvns(const QString& reply, QStringList& cvns) {
    const QString code = QStringLiteral("4906");
    if (!reply.contains(code)) {
        return false;
    }
    const TItemLayout layout = LayoutOf(reply, code);
    const int count = layout.Numbered() ? layout.Messages : HexGroupAt(reply, 5);
    cvns.clear();
    for (int k = 0; k < count; ++k) {
        cvns.append(reply.mid(layout.BytePos(4 * k) - 1, 8));
    }
    return true;
}

TInfoAnswer InfoAnswerOf(const QStringList& messages, const QStringList& senders, const QString& code,
                         TReplyLayout layout) {
    if (layout == TReplyLayout::Can) {
        return {FirstAnswer(messages, code), {}};
    }
    // The numbered messages and the negative responses that end an ECU's
    // answer; an echoed request is no part of it. A CAN item (one message)
    // reads alike this way, so an unknown protocol takes this road too.
    // Each ECU numbers its messages from 01 on, and a K-line ECU's messages
    // need not arrive in that order: they are put in the order of their
    // numbers, each sender's on their own. Without headers an ECU's answer
    // ends where a number comes again.
    QStringList order;  // senders as they first appear
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const QString sender = i < senders.size() ? senders[i] : QString();
        if (!order.contains(sender))
            order.append(sender);
    }
    QStringList answers;
    for (const QString& sender : order) {
        QMap<int, QString> numbered;
        QString problem;
        const auto flush = [&] {
            if (numbered.isEmpty())
                return;
            // A run that does not begin at 01 is the rest of an answer whose
            // start went to another: two ECUs' messages took turns.
            int expected = 1;
            for (auto it = numbered.cbegin(); it != numbered.cend(); ++it, ++expected) {
                if (it.key() != expected && problem.isEmpty()) {
                    problem = expected == 1 ? kMixedEcus : QStringLiteral("message %1 missing").arg(expected);
                }
                answers.append(it.value());
            }
            numbered.clear();
        };
        for (qsizetype i = 0; i < messages.size(); ++i) {
            const QString& message = messages[i];
            if ((i < senders.size() ? senders[i] : QString()) != sender)
                continue;
            if (message.startsWith(code) && message.size() == kMessageDigits) {
                bool ok = false;
                const int number = message.mid(code.size(), 2).toInt(&ok, 16);
                if (!ok || number == 0)
                    return {{}, kMixedEcus};
                if (numbered.contains(number))
                    flush();
                numbered.insert(number, message);
            } else if (message.startsWith(code) || message.startsWith(QStringLiteral("7F"))) {
                flush();
                answers.append(message);
            }
        }
        flush();
        // Without headers a run out of step may be the engine's as well as
        // another's: nothing is read rather than a wrong text.
        if (!problem.isEmpty())
            return {{}, problem};
        if (answers.join(QString()).contains(code))
            break;
    }
    // A refusal ahead of the first answer (another ECU's "7F 09 12", or a
    // "7F 09 78" before the answer came) is no part of it: the decoders read
    // from the start.
    while (!answers.isEmpty() && !answers.first().startsWith(code)) answers.removeFirst();
    return {answers.join(QString()), {}};
}

QString InfoReply(const QStringList& messages, const QString& code, TReplyLayout layout) {
    return InfoAnswerOf(messages, {}, code, layout).Reply;
}

QString VinOfRawReply(const QByteArray& raw) {
    const TElmReply reply = ParseElmReply(raw);
    QString vin;
    try {
        const QString code = QStringLiteral("4902");
        if (!reply.IsOk() ||
            !DecodeVin(InfoReply(SplitReplyInUse(reply.Lines).Messages, code, ReplyLayout()), vin))
            return {};
    } catch (const std::exception&) {
        return {};
    }
    return vin;
}

namespace {

// "7F0912" as the chip printed it, "7F 09 12".
QString Spaced(const QString& digits) {
    QStringList bytes;
    for (qsizetype i = 0; i < digits.size(); i += 2) bytes << digits.mid(i, 2);
    return bytes.join(QLatin1Char(' '));
}

// A text that would move the cursor, ring or clear the screen is no VIN or
// calibration ID; the zero bytes padding an ID are blanks by then.
bool HasControlCharacter(const QStringList& texts) {
    for (const QString& text : texts)
        for (QChar c : text)
            if (c.category() == QChar::Other_Control)
                return true;
    return false;
}

// Asks for one item once and decodes its answer into target; the reason when
// nothing could be read, empty when target holds the item.
template <typename T>
QString ReadItem(const QString& pid, bool (*decode)(const QString&, T&), T& target, const QString& what) {
    const QString command = QStringLiteral("09") + pid;
    const QString code = QStringLiteral("49") + pid;
    const TElmReply reply = ExchangeObd(command);
    if (!reply.IsOk())
        return FailedReplyText(reply);
    const TEcuMessages split = SplitReplyInUse(reply.Lines);
    const TInfoAnswer answer = InfoAnswerOf(split.Messages, split.Senders, code, ReplyLayout());
    if (!answer.Problem.isEmpty())
        return answer.Problem;
    T read{};
    try {
        if (!decode(answer.Reply, read)) {
            const QString negative = FirstAnswer(split.Messages, QStringLiteral("7F09"));
            if (!negative.isEmpty())
                return QStringLiteral("negative response: ") + Spaced(negative);
            // The line the chip printed is named only when it is plain text:
            // line noise must not reach the screen.
            if (split.Messages.isEmpty() && split.Unread > 0) {
                const QString line = split.FirstUnread;
                const bool plain = std::all_of(line.cbegin(), line.cend(), [](QChar c) {
                    return c.unicode() >= 0x20 && c.unicode() < 0x7F;
                });
                return QStringLiteral("not a ") + what + QStringLiteral(" message") +
                       (plain ? QStringLiteral(": ") + line : QString());
            }
            if (!split.PendingSenders.isEmpty())
                return strNoAnswerAfterPending;
            return QStringLiteral("no ") + what + QStringLiteral(" message");
        }
    } catch (const EConvertError&) {
        return QStringLiteral("answer cut short");
    }
    if constexpr (std::is_same_v<T, QString>) {
        if (HasControlCharacter({read}))
            return kControlCharacter;
    } else {
        if (HasControlCharacter(read))
            return kControlCharacter;
    }
    target = read;
    return {};
}

QString NotReadItem(const QString& reason) {
    return reason.isEmpty() ? QString() : strNotRead + QStringLiteral(" (") + reason + QLatin1Char(')');
}

}  // namespace

TMode09::TMode09() : CalIDs{strNotAvailable}, CVNs{strNotAvailable} {}

bool TMode09::Init() {
    // The bitmap as ReadSupportedPids reads it, with whether any ECU sent
    // one: without it nothing says which items there are, so each is asked
    // for once and what it gives is the truth.
    const TEcuMessages bitmap = RequestEcuReply(QStringLiteral("0900"));
    bool bitmapRead = !FirstAnswer(bitmap.Messages, QStringLiteral("4900")).isEmpty();
    try {
        DecodeSupportedPids(QStringLiteral("09"), bitmap.Messages, SupportedPids);
    } catch (const EConvertError&) {
        bitmapRead = false;
    }
    VIN = strNotAvailable;
    CalIDs = QStringList{strNotAvailable};
    CVNs = QStringList{strNotAvailable};
    VinNotRead.clear();
    CalIdsNotRead.clear();
    CvnsNotRead.clear();
    const auto wanted = [&](const char* pid) {
        return !bitmapRead || IsPidSupported(SupportedPids, QLatin1String(pid));
    };
    // The VIN message count is asked for, as the ECU expects, but not needed:
    // the messages are counted as they arrive.
    if (bitmapRead && IsPidSupported(SupportedPids, QStringLiteral("01"))) {
        Exchange(QStringLiteral("0901"));
    }
    if (wanted("02")) {
        VinNotRead = ReadItem(QStringLiteral("02"), DecodeVin, VIN, QStringLiteral("VIN"));
        if (!VinNotRead.isEmpty())
            VIN = NotReadItem(VinNotRead);
    }
    if (wanted("04")) {
        CalIdsNotRead =
            ReadItem(QStringLiteral("04"), DecodeCalIds, CalIDs, QStringLiteral("calibration ID"));
        if (!CalIdsNotRead.isEmpty())
            CalIDs = QStringList{NotReadItem(CalIdsNotRead)};
    }
    if (wanted("06")) {
        CvnsNotRead = ReadItem(QStringLiteral("06"), DecodeCvns, CVNs, QStringLiteral("CVN"));
        if (!CvnsNotRead.isEmpty())
            CVNs = QStringList{NotReadItem(CvnsNotRead)};
    }
    return true;
}

QString TMode09::NotReadRemark() const {
    // Items with the same reason share it: "VIN and CVNs not read (no answer: NO DATA)".
    const std::pair<QString, QString> items[] = {{QStringLiteral("VIN"), VinNotRead},
                                                 {QStringLiteral("calibration IDs"), CalIdsNotRead},
                                                 {QStringLiteral("CVNs"), CvnsNotRead}};
    QStringList reasons;
    for (const auto& item : items)
        if (!item.second.isEmpty() && !reasons.contains(item.second))
            reasons << item.second;
    QStringList parts;
    for (const QString& reason : reasons) {
        QStringList names;
        for (const auto& [name, why] : items)
            if (why == reason)
                names << name;
        const QString joined = names.size() == 1 ? names.first()
                                                 : names.mid(0, names.size() - 1).join(QStringLiteral(", ")) +
                                                       QStringLiteral(" and ") + names.last();
        parts << joined + QLatin1Char(' ') + NotReadItem(reason);
    }
    return parts.join(QStringLiteral(", "));
}
