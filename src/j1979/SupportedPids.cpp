#include "SupportedPids.h"

#include "Helpers.h"
#include "OBD_ComPort.h"

namespace {

// "4900" + "01" + four bytes, alone or followed by another ECU's "4900". A
// reply that also reads as "4900" + four bytes is taken that way first, so
// the one-message form keeps its meaning.
bool HasMessageNumber(const QString& reply, int first) {
    const qsizetype start = first - 1;
    const qsizetype rest = reply.size() - start;
    const auto endsAt = [&](qsizetype digits) {
        return rest == digits || (rest > digits && reply.mid(start + digits, 4) == QStringLiteral("4900"));
    };
    return reply.mid(start + 4, 2) == QStringLiteral("01") && !endsAt(12) && endsAt(14);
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
    const int first = static_cast<int>(reply.indexOf(header)) + 1;
    const bool numbered = service == QStringLiteral("02") ||
                          (service == QStringLiteral("09") && HasMessageNumber(reply, first));
    const int dataPos = first + (numbered ? 6 : 4);
    TSupportedPids decoded;
    int index = 0;
    for (int k = 0; k < 4; ++k) {
        const int byte = HexGroupAt(reply, dataPos + 2 * k);
        for (int bit = 7; bit >= 0; --bit) {
            decoded[index++] = IsBitSet(byte, static_cast<unsigned>(bit));
        }
    }
    flags = decoded;
}

void ReadSupportedPids(const QString& service, const QString& frame, TSupportedPids& flags) {
    QString command = service + QStringLiteral("00");
    if (service == QStringLiteral("02")) {
        command += frame;
    }
    DecodeSupportedPids(service, Exchange(command), flags);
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
        if (Exchange(QStringLiteral("0100")).contains(QStringLiteral("41"))) {
            return true;
        }
    }
    return false;
}
