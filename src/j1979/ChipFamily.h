// Which chip the program talks to and, on an ELM327, which protocol the car
// answers on; together they decide how the ECUs' replies are laid out.
#pragma once

#include <QString>
#include <atomic>
#include <optional>

#include "link/ElmReply.h"

enum class TChipFamily { Elm323, Elm327 };

// How a reply's messages are read. KLine is what an ELM323 delivers and what
// ISO 9141-2, ISO 14230-4 and SAE J1850 cars send through an ELM327: one line a
// message, stored, pending and permanent codes three a message without a
// count byte, service $09 in numbered messages. Can (ISO 15765-4):
// multi-frame messages printed as a byte count and numbered frames ("014",
// "0: ...", "1: ..."), stored, pending and permanent codes after a count
// byte, service $09 items in one message. Unknown: an ELM327 that could not
// name the protocol, so either may come; what the replies hold tells them
// apart (numbered frames are CAN's, and a K-line $03 message is always "43"
// and six bytes, a length no counted CAN message has).
enum class TReplyLayout { KLine, Can, Unknown };

// How an ELM327 with headers on ("ATH1") prints the sender in front of each
// line, by protocol. Can11: the identifier and the PCI bytes ("7E8 06 41 05
// 7B"); Can29: four identifier bytes, the sender last ("18 DA F1 10 06 ...");
// J1850 and KLine (ISO 9141-2, ISO 14230-4): three header bytes, the sender
// third, and the check byte last ("48 6B 10 41 05 7B CS"; a KWP format byte
// without its length, "80", has a length byte after the addresses). None:
// headers off, or an ELM323, whose lines name no sender.
enum class THeaderForm { None, Can11, Can29, J1850, KLine };

// Set by the initialisation and read by the polling thread too.
extern std::atomic<TChipFamily> ChipFamily;
extern std::atomic<int> ObdProtocol;  // the ELM327 protocol number, 0 while unknown
// The chip took "ATH1": its replies carry their senders.
extern std::atomic<bool> HeadersOn;

// How an ELM327 without headers is made to hear the engine alone, for a value
// that several ECUs give differently. NotNeeded: headers on, an ELM323 (which
// gets no command for it) or nothing set up yet; ReceiveFilter: "ATCRA 7E8"
// (29-bit "ATCRA 18DAF110"), lifted with "ATCRA" after the request;
// EngineHeader: the request sent to the engine ("ATSH 7E0", 29-bit
// "ATSH DA10F1"), then to all again ("ATSH 7DF", "ATSH DB33F1"); None: the
// chip takes neither, or the bus is not CAN: such a value is not read.
enum class TEngineAlone { NotNeeded, ReceiveFilter, EngineHeader, None };
extern std::atomic<TEngineAlone> EngineAlone;
// A command that makes the chip hear the engine alone (or switches its
// headers) went out and its undo was never confirmed: the chip may hear one
// ECU only, so a list of codes read now may lack the others' codes. Cleared
// by the next bring-up (its ATZ restores the chip) or an undo confirmed later.
extern std::atomic<bool> ChipStateUnknown;
inline const QString strChipStateUnknown = QStringLiteral(
    "the interface may still hear the engine alone: a command that undoes it went unconfirmed");

inline const QString strProtocol = QStringLiteral("Protocol");

// From the chip's identity ("ELM327 v1.5"; clones name the chip they copy,
// some in lower case). The ELM329 speaks the ELM327's commands. Anything else
// is taken for the ELM323, the chip whose behaviour is the default.
TChipFamily ChipFamilyOf(const QString& identity);
// Learns the family from identity and forgets any protocol read before,
// whether headers were on, an unknown state of the chip (the reset before it
// restored the chip), and the senders' bitmaps of an earlier car.
void IdentifyChip(const QString& identity);

// The one place that decides the layout of the replies.
TReplyLayout ReplyLayout();
// And the form of their headers; None unless an ELM327 with a known protocol
// took "ATH1" (the demo table never has headers).
THeaderForm ReplyHeaders();
THeaderForm HeaderFormOf(int protocol);

// "6" or "A6" (chosen automatically) to 6; 0 for any other reply.
int ProtocolOfReply(const QString& reply);
// The chip's name of protocol 1 to C ("ISO 15765-4 (CAN 11/500)"); empty for others.
QString ProtocolName(int protocol);
bool IsCanProtocol(int protocol);

struct TProtocolStep {
    bool Known = false;
    QString Line;  // "Protocol: ISO 15765-4 (CAN 11/500)", or the chip's reply when unknown
};

// With an ELM327: automatic protocol search (ATSP0), one "0100" that makes the
// chip search, then the protocol in use (ATDPN) into ObdProtocol and, once it
// is known, headers on (ATH1) so that every answer names its ECU; a chip that
// refuses them goes on without (HeadersOn false). Nothing is sent to an
// ELM323; its result then says nothing to log (an empty Line).
TProtocolStep SetUpProtocol();

// After a first search that failed ("UNABLE TO CONNECT", "ATDPN" giving
// "A0") and an OBD request answered since: the protocol asked again
// (ATDPN) and, once known, headers on (ATH1). Nothing is sent while the
// protocol is known or to an ELM323; an empty Line then.
TProtocolStep ProtocolAfterAnswer();

// An ELM327 left without headers: finds out which of the chip's ways to hear
// the engine alone it takes (EngineAlone), each tried and undone at once. A
// way is used only when both its command and its undo were confirmed; an undo
// that stays unconfirmed (its reply lost, or a late reply of another command
// in its place) leaves ChipStateUnknown set and no way in use.
// Returns the warning a user must see when there is none ("Headers off
// (...): ..."), which also goes to the log; empty when headers are on, the
// chip is an ELM323, or a way was found.
QString SetUpWithoutHeaders();

// The reply of command as the engine alone gives it, through EngineAlone's
// way, with the chip's normal state restored after; none when the chip has
// no such way or did not take it this time. The undo goes out also when the
// way's command was not confirmed, "?" included (the chip took it at the
// set-up, so that reply may be another command's, and the chip may have
// carried it out); one that stays unconfirmed sets ChipStateUnknown.
std::optional<TElmReply> ExchangeEngineAlone(const QString& command);
