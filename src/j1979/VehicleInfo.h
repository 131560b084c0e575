// Service $09: VIN, calibration IDs and calibration verification numbers, read
// from one-message answers and from the numbered messages of K-line ECUs.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "j1979/ChipFamily.h"

// The decoding halves of TMode09::Init for replies already received. Each
// returns false, leaving its target alone, when the reply lacks the response
// code; otherwise it empties the target first, and a reply too short for its
// bytes raises EConvertError with what was read before kept.
bool DecodeVin(const QString& reply, QString& vin);
bool DecodeCalIds(const QString& reply, QStringList& calIds);
bool DecodeCvns(const QString& reply, QStringList& cvns);

// The VIN in the raw bytes of a reply to "0902", read as TMode09 reads it;
// empty when the reply holds none (for --mask-vin of a capture).
QString VinOfRawReply(const QByteArray& raw);

// What the decoders above read of the messages answering a service $09
// request with response code code: on CAN the first ECU's one message; on the
// K-line the answering and refusing messages in a row, as the numbered
// messages of one item are read.
QString InfoReply(const QStringList& messages, const QString& code, TReplyLayout layout);

// The same with each message's sender (empty without headers), and why
// nothing can be read when the numbered messages do not make one answer: a
// message missing ("message 3 missing"), or two ECUs' messages mixed.
struct TInfoAnswer {
    QString Reply;
    QString Problem;
};
TInfoAnswer InfoAnswerOf(const QStringList& messages, const QStringList& senders, const QString& code,
                         TReplyLayout layout);
