#include "j1979/PermanentCodes.h"

#include "j1979/EcuMessages.h"
#include "j1979/TroubleCodes.h"
#include "link/OBD_ComPort.h"

namespace {

bool IsHexDigits(const QString& text) {
    for (const QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    }
    return true;
}

}  // namespace

bool DecodePermanentDtcs(const QString& message, TReplyLayout layout, QStringList& codes) {
    if (!message.startsWith(QStringLiteral("4A")) || !IsHexDigits(message))
        return false;
    const bool counted =
        layout == TReplyLayout::Can || (layout == TReplyLayout::Unknown && message.size() != 14);
    if (!counted) {
        if (message.size() != 14)
            return false;
        for (int g = 0; g < 3; ++g) AppendDtc(codes, message.mid(2 + 4 * g, 4));
        return true;
    }
    if (message.size() < 4)
        return false;
    const int count = message.mid(2, 2).toInt(nullptr, 16);
    if (message.size() < 4 + 4 * count)
        return false;
    for (int i = 1; i <= count; ++i) AppendDtc(codes, message.mid(4 * i, 4));
    return true;
}

TPermanentCodes ReadPermanentDtcs() {
    TPermanentCodes result;
    const TElmReply reply = ExchangeObd(QStringLiteral("0A"));
    if (reply.Status != TReplyStatus::Ok && reply.Status != TReplyStatus::NoData) {
        result.Reason = ReplyStatusText(reply.Status);
        return result;
    }
    const TReplyLayout layout = ReplyLayout();
    bool broken = false;
    for (const QString& message : SplitEcuMessages(reply.Lines, layout)) {
        if (!message.startsWith(QStringLiteral("4A")))
            continue;
        result.Supported = true;
        QStringList codes;
        if (!DecodePermanentDtcs(message, layout, codes)) {
            broken = true;
            continue;
        }
        for (const QString& code : codes) {
            if (!result.Codes.contains(code))
                result.Codes.append(code);
        }
    }
    if (broken) {
        // Some ECU's codes are missing: the rest are not the whole list.
        result.Codes.clear();
        result.Reason = QStringLiteral("a reply of the wrong length");
        return result;
    }
    result.Read = true;
    return result;
}
