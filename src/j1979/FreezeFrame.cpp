#include "j1979/FreezeFrame.h"

#include "j1979/EcuMessages.h"
#include "j1979/Helpers.h"
#include "j1979/SensorTable.h"
#include "j1979/ServiceObjects.h"
#include "j1979/TroubleCodes.h"
#include "j1979/Units.h"

QString ShownFrameValue(const TFreezeFrameValue& v) {
    if (v.MetricValue.isEmpty())
        return v.Value;
    const int pid = v.PID.toInt(nullptr, 16);
    if (!v.Answer.isEmpty()) {
        try {
            return DecodePidValue(pid, v.Answer, 7);
        } catch (const EConvertError&) {
            // It decoded once; should it not again, the metric text is there.
        }
    }
    return ShownPidValue(pid, v.MetricValue);
}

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

// Each ECU's answer must name frame 0 ("42 02 00"): one for another frame
// is not this frame's code. An ECU without a stored frame answers code 0000;
// the first code named comes first, from the ECU whose frame the values are.
TCodeList TMode02::ReadFreezeFrameDtc() {
    return RequestCodeList(QStringLiteral("020200"), [](const QString& message, QStringList& codes) {
        if (message.size() < 10)
            return false;
        codes << DecodeFreezeFrameDtc(message);
        return true;
    });
}

void TMode02::ReadFreezeFrameData(const QString& service, const QString& pid, const QString& frame,
                                  QString& value) {
    ReadPidValue(2, service, pid, frame, value);
}

QList<TFreezeFrameValue> TMode02::ReadFreezeFrameValues() {
    QList<TFreezeFrameValue> values;
    for (int i = 1; i < kLastPid; ++i) {
        const TSensorData& row = (*FreezeSensorTable)[static_cast<std::size_t>(i)];
        if (!SupportedPids[i] || !row.Listed)
            continue;
        QString value;
        {
            // Kept metric, so that a page can show it again in other units.
            const TMetricValues metric;
            ReadFreezeFrameData(QStringLiteral("02"), row.PIDText, QStringLiteral("00"), value);
        }
        TFreezeFrameValue read{row.PIDText, row.Name, value, ShownPidUnit(row.PID), value, LastValueAnswer()};
        read.Value = ShownFrameValue(read);
        values.append(read);
    }
    return values;
}
