// Permanent trouble codes (service $0A): the codes an ECU keeps until its
// monitor has found the fault gone, whatever a clear ($04) does.
#pragma once

#include <QString>
#include <QStringList>

#include "j1979/ChipFamily.h"

struct TPermanentCodes {
    // An ECU answered "0A" with a code message: the car has the service.
    // "NO DATA" or only negative responses: it has not, and nothing is shown.
    bool Supported = false;
    // False: not read, Reason says why; Codes is then empty. Read with no
    // codes is a confirmed none.
    bool Read = false;
    QString Reason;
    QStringList Codes;  // every ECU's, the union in the order received
};

// One ECU's "4A" message: three codes in 14 digits on the K-line, a count byte
// and the codes on CAN (Unknown: 14 digits are the K-line's, as for $03).
// False when the message is not whole.
bool DecodePermanentDtcs(const QString& message, TReplyLayout layout, QStringList& codes);

// Sends "0A" and reads every ECU's answer.
TPermanentCodes ReadPermanentDtcs();
