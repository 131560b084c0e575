#include "j1979/SupportedPids.h"

#include "j1979/EcuMessages.h"
#include "j1979/EcuSenders.h"
#include "j1979/Helpers.h"
#include "link/OBD_ComPort.h"

namespace {

// K-line ECUs answer "0900" as message 01 of service $09: "4900" "01" and the
// four bytes. A reply that also reads as "4900" and four bytes, alone or
// before a second answer, is taken that way, so the one-message form keeps
// its meaning.
bool HasMessageNumber(const QString& reply, qsizetype start, const QString& code) {
    return reply.mid(start + 4, 2) == QStringLiteral("01") && !AnswerEndsAt(reply, start + 12, code) &&
           AnswerEndsAt(reply, start + 14, code);
}

}  // namespace

void DecodeSupportedPids(const QString& service, const QString& reply, TSupportedPids& flags) {
    const QString header = QLatin1Char('4') + service.mid(1, 1);
    if (!reply.contains(header + QStringLiteral("00"))) {
        flags = TSupportedPids{};
        return;
    }
    // Service $02 replies carry the frame number between the PID and the bitmap,
    // and so do service $09 replies of K-line ECUs, with message number 01.
    const qsizetype start = reply.indexOf(header);
    const bool numbered =
        service == QStringLiteral("02") ||
        (service == QStringLiteral("09") && HasMessageNumber(reply, start, header + QStringLiteral("00")));
    const int dataPos = static_cast<int>(start) + 1 + (numbered ? 6 : 4);
    // Flag by flag as the bytes convert: a conversion error leaves the flags
    // of the bytes before it set, like every other field an action changed.
    int index = 0;
    for (int k = 0; k < 4; ++k) {
        const int byte = HexGroupAt(reply, dataPos + 2 * k);
        for (int bit = 7; bit >= 0; --bit) {
            flags[index++] = IsBitSet(byte, static_cast<unsigned>(bit));
        }
    }
}

void DecodeSupportedPids(const QString& service, const QStringList& messages, TSupportedPids& flags) {
    const QString code = QLatin1Char('4') + service.mid(1, 1) + QStringLiteral("00");
    flags = TSupportedPids{};
    bool first = true;
    for (const QString& message : messages) {
        if (!message.startsWith(code)) {
            continue;
        }
        // The first answer is decoded in place, so that a conversion error
        // keeps the flags before it; a later ECU adds only a whole bitmap.
        if (first) {
            DecodeSupportedPids(service, message, flags);
            first = false;
            continue;
        }
        TSupportedPids more;
        DecodeSupportedPids(service, message, more);
        for (int i = 0; i < 32; ++i) {
            flags[i] = flags[i] || more[i];
        }
    }
}

void ReadSupportedPids(const QString& service, const QString& frame, TSupportedPids& flags) {
    QString command = service + QStringLiteral("00");
    if (service == QStringLiteral("02")) {
        command += frame;
    }
    const TEcuMessages reply = RequestEcuReply(command);
    // Each ECU's own bitmap tells, when the engine does not answer a PID,
    // which of the others a value comes from.
    if (service == QLatin1String("01") || service == QLatin1String("02"))
        KeepSenderBitmaps(service, reply);
    DecodeSupportedPids(service, reply.Messages, flags);
}

bool IsPidSupported(const TSupportedPids& flags, const QString& pid) {
    const auto n = HexToInt(pid);
    if (n < 1 || n > 32) {
        return false;
    }
    return flags[static_cast<int>(n) - 1];
}

bool CheckEcuPresent() {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (ExchangeObd(QStringLiteral("0100")).Text.contains(QStringLiteral("41"))) {
            return true;
        }
    }
    return false;
}
