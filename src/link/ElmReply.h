// What one answer of the chip means: the ELM reply text the callers search,
// its lines, and what the chip's own status words said about it. A status
// word is never data: one in front of the data is dropped, one in place of the
// data makes the reply "no data", "no ECU" or an interface error.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

enum class TReplyStatus {
    Ok,              // the chip answered with a prompt; Lines hold what it said
    NoPrompt,        // no prompt in time: the text is "Error"
    NoData,          // "NO DATA": nothing answered the request
    NoEcu,           // "UNABLE TO CONNECT", "BUS INIT: ...ERROR": no bus, no ECU
    InterfaceError,  // "STOPPED", "BUS BUSY", "CAN ERROR", "BUFFER FULL", "DATA ERROR", ...
    NotUnderstood,   // "?": the chip did not take the command
    NotRecorded,     // "NOT RECORDED": a replay whose file does not hold the request (docs/capture.md)
    OtherRequest,    // the prompt came after an answer to another request only; StatusWords say what came
};

struct TElmReply {
    // The ELM reply text: trimmed, positive answers without blanks, "Error"
    // without a prompt. A reply that a status word replaced holds that word.
    QString Text;
    // One entry per line before the prompt, trimmed, blanks kept, status
    // words and empty lines left out; empty unless Status is Ok. Lines of hex
    // bytes (and numbered CAN frames) are in upper case, as in Text, however
    // the chip printed them.
    QStringList Lines;
    TReplyStatus Status = TReplyStatus::NoPrompt;
    // The chip's words that decided Status ("UNABLE TO CONNECT"), or what it
    // printed in front of the data ("SEARCHING..."), as it printed them.
    QStringList StatusWords;
    // When a status word replaced the data: the lines the chip printed before
    // it. Whole messages among them were read; whether more would have
    // followed is not known.
    QStringList LinesBefore;

    bool IsOk() const { return Status == TReplyStatus::Ok; }
};

// Raw bytes as read from the port, up to and past the first prompt.
TElmReply ParseElmReply(const QByteArray& raw);

// "no data", "no ECU", "interface error", ... for the log.
QString ReplyStatusText(TReplyStatus status);

// The clean-up of the reply text alone, for raw bytes without status words:
// "Error" without a prompt; otherwise the first prompt, CR and LF become
// blanks, the text is trimmed, and positive OBD answers (first character "4")
// lose every blank.
QString CleanReplyText(const QByteArray& raw);
// raw without its first line when that line is command as the chip echoed it
// (blanks and case aside): a clone that keeps echoing after "ATE0" puts every
// command in front of its reply, where it would read as the reply itself. A
// line that the prompt ends is the reply, never an echo.
QByteArray WithoutEcho(const QByteArray& raw, const QString& command);
// Removes characters with codes of 32 or less from both ends.
QString TrimControls(const QString& text);
