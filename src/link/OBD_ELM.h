// The AT commands the program needs to bring the chip into a known state.
// Each returns "OK" (or the version or protocol text) on success, "Error"
// otherwise. The protocol commands exist on the ELM327 only.
#pragma once

#include <QString>

QString ElmReset();
// The same reset, returning the identity the chip printed ("ELM327 v1.5")
// instead of "OK", for callers that do not ask for the version.
QString ElmResetIdentity();
QString ElmVersion();
QString ElmEcho(bool on);
QString ElmLinefeeds(bool on);

// Why the last of these commands in this thread gave "Error", in words a
// user reads: the port closed, no answer, or what the chip answered instead.
// Empty after a success.
QString ElmFailureReason();

// "ATSP0": the ELM327 searches the car's protocol at the next request.
QString ElmAutoProtocol();
// "ATDPN": the protocol in use as its number, "A" in front while chosen
// automatically ("A6"); the chip's reply, or "Error" when there is none.
QString ElmProtocolNumber();
// "ATH1": an ELM327 prints each answer's header (its sender) in front of it.
QString ElmHeadersOn();
