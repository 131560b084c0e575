// Diagnostic trouble codes: their text form, the stored ($03) and pending ($07)
// code lists, clearing ($04) and the description table loaded from "dtc-gb.dat".
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

#include "j1979/ChipFamily.h"
#include "j1979/CodeList.h"

inline const QString strDtcFileName = QStringLiteral("dtc-gb.dat");

struct TTroubleCodeEntry {
    QString Code;         // at most 5 characters
    QString Description;  // at most 127 characters
    bool operator==(const TTroubleCodeEntry&) const = default;
};

using TTroubleCodeFile = QList<TTroubleCodeEntry>;

// The loaded descriptions; created empty by CreateServiceObjects().
extern TTroubleCodeFile* TroubleCodeTexts;

// A file that cannot be opened or read; the message names the file.
class EInOutError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Four upper-case hex digits to a code such as "P0133"; an empty text for a
// group that is not four such digits.
QString DecodeDtc(const QString& group);
// Appends the code of group to list unless it has none or is "P0000".
void AppendDtc(QStringList& list, const QString& group);

// The decoding halves of the reads, for one ECU's reply.
QStringList DecodeStoredDtcs(const QString& reply);
QStringList DecodePendingDtcs(const QString& reply);
// A response code, a count byte, then the codes: $03, $07 and $0A on CAN, and
// the count form of $07 elsewhere.
QStringList DecodeCountedDtcs(const QString& code, const QString& reply);

// One ECU's stored-code message: three codes a block of "43" and six bytes
// on the K-line, after a count byte on CAN. False when it is not whole.
bool ReadStoredCodeMessage(const QString& message, TReplyLayout layout, QStringList& codes);

// Every ECU's codes of a reply to "03" / "07", the union in the order
// received, or why they could not be read. A "47" message is read in the form
// CodeMessageForm gives: on the K-line and J1850 laid out as "43".
TCodeList StoredCodesOfReply(const TElmReply& reply, TReplyLayout layout,
                             THeaderForm headers = THeaderForm::None);
TCodeList PendingCodesOfReply(const TElmReply& reply, TReplyLayout layout,
                              THeaderForm headers = THeaderForm::None);

// True when at least one ECU answered and every answer is exactly "44".
bool ClearConfirmed(const QStringList& messages);
bool ClearDtcs();

// From strDtcFileName beside the program.
void LoadTroubleCodeFile();
// Fills TroubleCodeTexts afresh from the file at path. Raises EInOutError
// when it cannot be opened (the table is then empty); entries read before a
// read error stay.
void LoadTroubleCodeFile(const QString& path);
// One line of the file, without its line end, in Windows-1252.
TTroubleCodeEntry ParseTroubleCodeLine(const QByteArray& line);

// Every description of code (exact match), in table order.
QStringList TroubleCodeDescriptions(const QString& code);
