// What a read of a list of trouble codes ($03, $07 and every later list)
// found: the codes, a confirmed "none", or "not read" with the reason. A read
// that failed is never an empty list: a mechanic told "no trouble codes" hands
// back the car.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "j1979/ChipFamily.h"
#include "link/ElmReply.h"

enum class TNotReadReason {
    InterfaceError,    // the chip's status word ("STOPPED", "BUFFER FULL", "?"), no prompt
    NoAnswer,          // "NO DATA", "UNABLE TO CONNECT", an empty reply
    NegativeResponse,  // "7F 03 11"
    NotCodeMessage,    // a reply for something else, a message of the wrong length, lost frames
    NotRecorded,       // a replay's file does not hold the request: nothing is known of the car's answer
    NotAsked,          // not asked (the initialisation stopped before it); Detail says why
};

struct TCodeList {
    // False: "not read"; Reason and Detail say why, Codes is empty.
    bool Read = false;
    // In the order received, each ECU's codes joined. Empty while Read: every
    // ECU that answered sent a code message without codes.
    QStringList Codes;
    // The codes are whole but something came after them (a status word, an
    // ECU's answer that was not a code message): more may exist.
    bool MayBeIncomplete = false;
    TNotReadReason Reason = TNotReadReason::NoAnswer;
    // What the chip said in place of the codes ("STOPPED", "7F 03 11").
    QString Detail;

    bool IsNone() const { return Read && Codes.isEmpty(); }

    static TCodeList Of(const QStringList& codes);
    static TCodeList NotRead(TNotReadReason reason, const QString& detail = {});
};

inline const QString strNotRead = QStringLiteral("not read");
inline const QString strMayBeIncomplete = QStringLiteral("may be incomplete");

// "interface error", "no answer", "negative response", "not a code message".
QString NotReadReasonText(TNotReadReason reason);
// What a reply without data means, in the same words for a value as for a
// list: "no answer: NO DATA", "interface error: STOPPED", "interface error: no
// prompt".
QString FailedReplyText(const TElmReply& reply);
// "not read (interface error: STOPPED)"; empty for a list that was read.
QString NotReadText(const TCodeList& list);
// "not read (...)", "may be incomplete (...)" or empty: what a display adds
// to the codes (or puts in their place).
QString CodeListRemark(const TCodeList& list);

// Reads one ECU's message; false when it is not a whole code message of its
// service (a count with too few codes, a K-line line of the wrong length).
using TCodeMessageReader = std::function<bool(const QString& message, QStringList& codes)>;

// A response code, a count byte, then that many codes: $07, $0A, $03 on CAN.
bool ReadCountedCodeMessage(const QString& responseCode, const QString& message, QStringList& codes);

// How one ECU's $07 or $0A message is laid out. On CAN a count byte comes
// before the codes. On the K-line and J1850 the ECUs send them as $03: the
// service byte and three codes, "00 00" in the slots left over, six bytes
// (Blocks); a message with an odd number of bytes after the service byte is
// a count and its codes all the same, when they are all there and nothing but
// "00 00" follows them; any other message is neither, and gives no codes. Unknown (an ELM327 that could not
// name the protocol): six bytes are the K-line's, anything else is counted, as for $03.
enum class TCodeMessageForm { Blocks, Counted, Neither };
TCodeMessageForm CodeMessageForm(const QString& message, TReplyLayout layout);
// A $07 or $0A message read in its form; false when it is not whole.
bool ReadCodeMessage(const QString& responseCode, const QString& message, TReplyLayout layout,
                     QStringList& codes);

// The outcome of the reply to service ("03", "07", "0A"; "020200" with the
// PID and frame its answers must carry): every ECU's
// message is checked. A status word in place of the reply, or no code
// message at all, is "not read"; codes whole before a status word, or beside
// an answer that is not a code message, are kept as "may be incomplete".
TCodeList CodeListOfReply(const TElmReply& reply, TReplyLayout layout, const QString& service,
                          const TCodeMessageReader& readMessage, THeaderForm headers = THeaderForm::None);
// Sends service and reads its reply with the layout in use.
TCodeList RequestCodeList(const QString& service, const TCodeMessageReader& readMessage);
