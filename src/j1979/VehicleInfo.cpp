#include "j1979/VehicleInfo.h"

#include "j1979/EcuMessages.h"
#include "j1979/Helpers.h"
#include "j1979/ServiceObjects.h"
#include "j1979/const_str.h"
#include "link/OBD_ComPort.h"
#include "text/Windows1252.h"

namespace {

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
    // In numbered messages the first three bytes of message 1 pad the 17
    // characters to 20.
    const int first = layout.Numbered() ? 3 : 0;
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

QString InfoReply(const QStringList& messages, const QString& code, TReplyLayout layout) {
    if (layout == TReplyLayout::Can) {
        return FirstAnswer(messages, code);
    }
    // The numbered messages and the negative responses that end an ECU's
    // answer; an echoed request is no part of it. A CAN item (one message)
    // reads alike this way, so an unknown protocol takes this road too.
    QStringList answers;
    int lastNumber = 0;
    for (const QString& message : messages) {
        if (message.startsWith(code) && message.size() == kMessageDigits) {
            // Each ECU numbers its messages from 01 on. Without headers, a
            // number that neither goes on from the one before nor begins a new
            // answer means two ECUs' messages took turns, and no message can
            // be put with its ECU's item.
            bool ok = false;
            const int number = message.mid(code.size(), 2).toInt(&ok, 16);
            if (!ok || (number != lastNumber + 1 && number != 1)) {
                return {};
            }
            lastNumber = number;
        }
        if (message.startsWith(code) || message.startsWith(QStringLiteral("7F"))) {
            answers.append(message);
        }
    }
    return answers.join(QString());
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

QString AskInfo(const QString& pid) {
    return InfoReply(RequestMessages(QStringLiteral("09") + pid), QStringLiteral("49") + pid, ReplyLayout());
}

}  // namespace

TMode09::TMode09() : CalIDs{strNotAvailable}, CVNs{strNotAvailable} {}

bool TMode09::Init() {
    ReadSupportedPids(QStringLiteral("09"), QStringLiteral("00"), SupportedPids);
    VIN = strNotAvailable;
    CalIDs = QStringList{strNotAvailable};
    CVNs = QStringList{strNotAvailable};
    // The VIN message count is asked for, as the ECU expects, but not needed:
    // the messages are counted as they arrive.
    if (IsPidSupported(SupportedPids, QStringLiteral("01"))) {
        Exchange(QStringLiteral("0901"));
    }
    if (IsPidSupported(SupportedPids, QStringLiteral("02"))) {
        DecodeVin(AskInfo(QStringLiteral("02")), VIN);
    }
    if (IsPidSupported(SupportedPids, QStringLiteral("04"))) {
        DecodeCalIds(AskInfo(QStringLiteral("04")), CalIDs);
    }
    if (IsPidSupported(SupportedPids, QStringLiteral("06"))) {
        DecodeCvns(AskInfo(QStringLiteral("06")), CVNs);
    }
    return true;
}
