// Freeze frame 0 of service $02: the code that stored it and its values,
// decoded like current data with the frame byte in front of the data.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One value of freeze frame 0, with the sensor row's name and unit.
struct TFreezeFrameValue {
    QString PID;
    QString Name;
    QString Value;  // in the units in use when it was read
    QString Unit;
    // The value as decoded, metric, to be shown again in other units
    // (ShownPidValue); empty where the value did not come from a read.
    QString MetricValue = {};
    // The ECU's answer the value was decoded from, the frame byte before its
    // data: decoded again for other units, so that a number converts exactly
    // rather than from its rounded metric text. Empty where there was none.
    QString Answer = {};
};

// The value of v in the units in use: its answer decoded again, else its
// metric text converted (ShownPidValue), else its value as it stands.
QString ShownFrameValue(const TFreezeFrameValue& v);

// The decoding half of TMode02::ReadFreezeFrameDtc.
QStringList DecodeFreezeFrameDtc(const QString& reply);
