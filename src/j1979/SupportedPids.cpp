#include "SupportedPids.h"

#include "Helpers.h"
#include "OBD_ComPort.h"

void DecodeSupportedPids(const QString& service, const QString& reply, TSupportedPids& flags) {
    const QString header = QLatin1Char('4') + service.mid(1, 1);
    if (!reply.contains(header + QStringLiteral("00"))) {
        flags = TSupportedPids{};
        return;
    }
    // Service $02 replies carry the frame number between the PID and the bitmap.
    const int first = static_cast<int>(reply.indexOf(header)) + 1;
    const int dataPos = first + (service == QStringLiteral("02") ? 6 : 4);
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
