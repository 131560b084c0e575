#include "FreezeFrame.h"

#include "Helpers.h"
#include "OBD_ComPort.h"
#include "SensorTable.h"
#include "ServiceObjects.h"
#include "TroubleCodes.h"
#include "const_str.h"

// Only "42" is checked: a reply for another PID of service $02 is read as if
// it were PID $02.
QStringList DecodeFreezeFrameDtc(const QString& reply) {
    QStringList list;
    if (!reply.startsWith(QStringLiteral("42"))) {
        return list;
    }
    const QString code = DecodeDtc(reply.mid(6, 4));
    if (!code.isEmpty() && code != QStringLiteral("P0000")) {
        list.append(code);
    }
    return list;
}

QStringList TMode02::ReadFreezeFrameDtc() {
    return DecodeFreezeFrameDtc(Exchange(QStringLiteral("020200")));
}

void TMode02::ReadFreezeFrameData(const QString& service, const QString& pid, const QString& frame,
                                  QString& value) {
    value = strError;
    if (HexToInt(service) != 2) {
        return;
    }
    if (!PidNeedsRequest(HexToInt(pid), value)) {
        return;
    }
    const QString reply = Exchange(service + pid + frame);
    // The frame number is not part of the response code searched for.
    const QString expected = QLatin1Char('4') + service.mid(1, 1) + pid;
    if (!reply.contains(expected)) {
        return;
    }
    value = DecodePidValue(static_cast<int>(HexToInt(pid)), reply, 7);
}
