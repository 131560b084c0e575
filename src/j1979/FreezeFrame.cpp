#include "j1979/FreezeFrame.h"

#include "j1979/EcuMessages.h"
#include "j1979/SensorTable.h"
#include "j1979/ServiceObjects.h"
#include "j1979/TroubleCodes.h"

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

// The code of the first ECU that names one: an ECU without a stored frame
// answers code 0000, and the frame's values come from the ECU that has it.
QStringList TMode02::ReadFreezeFrameDtc() {
    for (const QString& message : RequestMessages(QStringLiteral("020200"))) {
        if (!message.startsWith(QStringLiteral("4202"))) {
            continue;
        }
        const QStringList code = DecodeFreezeFrameDtc(message);
        if (!code.isEmpty()) {
            return code;
        }
    }
    return {};
}

void TMode02::ReadFreezeFrameData(const QString& service, const QString& pid, const QString& frame,
                                  QString& value) {
    ReadPidValue(2, service, pid, frame, value);
}

QList<TFreezeFrameValue> TMode02::ReadFreezeFrameValues() {
    QList<TFreezeFrameValue> values;
    for (int i = 1; i < 32; ++i) {
        const TSensorData& row = (*FreezeSensorTable)[static_cast<std::size_t>(i)];
        if (!SupportedPids[i] || !row.Listed)
            continue;
        QString value;
        ReadFreezeFrameData(QStringLiteral("02"), row.PIDText, QStringLiteral("00"), value);
        values.append({row.PIDText, row.Name, value, row.Unit});
    }
    return values;
}
