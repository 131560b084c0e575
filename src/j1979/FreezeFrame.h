// Freeze frame 0 of service $02: the code that stored it and its values,
// decoded like current data with the frame byte in front of the data.
#pragma once

#include <QString>
#include <QStringList>

// The decoding half of TMode02::ReadFreezeFrameDtc.
QStringList DecodeFreezeFrameDtc(const QString& reply);
