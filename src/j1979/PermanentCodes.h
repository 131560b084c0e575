// Permanent trouble codes (service $0A): the codes an ECU keeps until its
// monitor has found the fault gone, whatever a clear ($04) does.
#pragma once

#include <QString>
#include <QStringList>

#include "j1979/ChipFamily.h"
#include "j1979/CodeList.h"

// One ECU's "4A" message in the form CodeMessageForm gives: three codes in 14
// digits on the K-line and J1850 (or a count, when the bytes after "4A" are
// odd in number), a count byte and the codes on CAN. False when the message is
// not whole.
bool DecodePermanentDtcs(const QString& message, TReplyLayout layout, QStringList& codes);

// Sends "0A" and reads every ECU's answer: the codes, a confirmed none, or not
// read with its reason. In demo mode nothing is sent: no answer.
TCodeList ReadPermanentDtcs();

// Whether the list is worth a line: the car has the service (the codes or a
// confirmed none), or its answer went wrong. "NO DATA" and negative responses
// only mean a car without it, which is said nothing of.
bool ShowPermanentDtcs(const TCodeList& list);
