#include "j1979/PermanentCodes.h"

#include "j1979/TroubleCodes.h"
#include "link/OBD_ComPort.h"

namespace {

// Lower-case digits are refused; an empty text would pass, but the caller checks for "4A" first.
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
    const TCodeMessageForm form = CodeMessageForm(message, layout);
    if (form == TCodeMessageForm::Neither)
        return false;
    if (form == TCodeMessageForm::Blocks) {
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

TCodeList ReadPermanentDtcs() {
    // The demo table has no answer to "0A" (it says "DEMO" to what it does
    // not know): its car is one without the service.
    if (DemoMode)
        return TCodeList::NotRead(TNotReadReason::NoAnswer);
    const TReplyLayout layout = ReplyLayout();
    return RequestCodeList(QStringLiteral("0A"), [layout](const QString& message, QStringList& codes) {
        return DecodePermanentDtcs(message, layout, codes);
    });
}

bool ShowPermanentDtcs(const TCodeList& list) {
    return list.Read ||
           (list.Reason != TNotReadReason::NoAnswer && list.Reason != TNotReadReason::NegativeResponse);
}
