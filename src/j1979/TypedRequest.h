// A request typed by hand, in the terminal or the companion's send. One in
// OBD form (a hex request of services $01 to $0A, "0101", "03", "0902")
// takes only its own answer, as the service layer's requests do: a late
// answer to the request before it is discarded and logged instead of being
// shown as this one's. An AT command or any other text goes out and is read
// as it always was.
#pragma once

#include <QString>

#include "link/ElmReply.h"

bool IsObdFormRequest(const QString& command);
TElmReply ExchangeTyped(const QString& command);
// The line the companion's send prints for command: the reply text, or for a
// request in OBD form that got no answer the request and why, "0101  Error
// (no answer)", so that the failure names what failed.
QString TypedReplyLine(const QString& command, const TElmReply& reply);
// Whether the reply is a failure TypedReplyLine names.
bool TypedRequestFailed(const QString& command, const TElmReply& reply);
