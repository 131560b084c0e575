#include "j1979/SupportedPids.h"

#include "j1979/EcuMessages.h"
#include "j1979/EcuSenders.h"
#include "j1979/Helpers.h"
#include "link/ActivityLog.h"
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
        for (int i = 0; i < kLastPid; ++i) {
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
    if (service != QLatin1String("01") && service != QLatin1String("02"))
        return;
    // SAE J1979: the last PID of each bitmap ($20, $40 ...) says whether the
    // next bitmap exists; a car without it is asked nothing more.
    for (int base = 0x20; base <= 0xC0 && flags[base - 1]; base += 0x20) {
        const QString pid = QStringLiteral("%1").arg(base, 2, 16, QLatin1Char('0')).toUpper();
        const TEcuMessages more =
            RequestEcuReply(service + pid + (service == QLatin1String("02") ? frame : QString()));
        KeepSenderBitmaps(service, more, base);
        QList<int> beyond;
        for (const QString& message : more.Messages) {
            if (!DecodeSupportedPidsAt(service, base, message, flags, &beyond) &&
                message.startsWith(QLatin1Char('4') + service.mid(1, 1) + pid))
                WriteLogEvent(QStringLiteral(" - %1%2: the bitmap \"%3\" is cut short or garbled")
                                  .arg(service, pid, message));
        }
        if (!beyond.isEmpty()) {
            QStringList names;
            for (int p : beyond) names << QStringLiteral("%1").arg(p, 2, 16, QLatin1Char('0')).toUpper();
            names.removeDuplicates();
            WriteLogEvent(QStringLiteral(" - %1%2: PIDs past C4 are listed but not read here: %3")
                              .arg(service, pid, names.join(QLatin1Char(' '))));
        }
    }
}

bool DecodeSupportedPidsAt(const QString& service, int base, const QString& message, TSupportedPids& flags,
                           QList<int>* beyond) {
    const QString code = QLatin1Char('4') + service.mid(1, 1) +
                         QStringLiteral("%1").arg(base, 2, 16, QLatin1Char('0')).toUpper();
    const qsizetype dataAt = code.size() + (service == QLatin1String("02") ? 2 : 0);
    if (!message.startsWith(code) || message.size() < dataAt + 8)
        return false;
    bool ok = false;
    const quint32 bits = message.mid(dataAt, 8).toUInt(&ok, 16);
    if (!ok)
        return false;
    for (int k = 0; k < 32; ++k) {
        if (!(bits >> (31 - k) & 1u))
            continue;
        const int pid = base + 1 + k;
        if (pid <= kLastPid)
            flags[pid - 1] = true;
        else if (beyond != nullptr)
            beyond->append(pid);
    }
    return true;
}

bool IsPidSupported(const TSupportedPids& flags, const QString& pid) {
    const auto n = HexToInt(pid);
    if (n < 1 || n > kLastPid) {
        return false;
    }
    return flags[static_cast<int>(n) - 1];
}

bool CheckEcuPresent() {
    EcusAtCheck = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const TElmReply reply = ExchangeObd(QStringLiteral("0100"));
        if (reply.Text.contains(QStringLiteral("41"))) {
            const TEcuMessages split = SplitReplyInUse(reply.Lines);
            for (const QString& message : split.Messages)
                EcusAtCheck += message.startsWith(QLatin1String("4100")) ? 1 : 0;
            return true;
        }
    }
    return false;
}
