#include "j1979/FreezeFrame.h"

#include "j1979/SensorTable.h"
#include "j1979/ServiceObjects.h"
#include "j1979/TroubleCodes.h"
#include "link/OBD_ComPort.h"

// Only "42" is checked: a reply for another PID of service $02 is read as if
// it were PID $02.
QStringList DecodeFreezeFrameDtc(const QString& reply) {
    QStringList list;
    if (!reply.startsWith(QStringLiteral("42"))) {
        return list;
    }
    AppendDtc(list, reply.mid(6, 4));
    return list;
}

QStringList TMode02::ReadFreezeFrameDtc() {
    return DecodeFreezeFrameDtc(Exchange(QStringLiteral("020200")));
}

void TMode02::ReadFreezeFrameData(const QString& service, const QString& pid, const QString& frame,
                                  QString& value) {
    ReadPidValue(2, service, pid, frame, value);
}
