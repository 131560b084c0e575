// The one road from a reply to what the decoders read: the chip's lines split
// into one message per ECU answer, each as hex digits without blanks
// ("410C1AF8"), whatever the layout of the protocol.
#pragma once

#include <QString>
#include <QStringList>

#include "j1979/ChipFamily.h"

// Lines that are not hex bytes (the chip's status words such as
// "SEARCHING...", "NO DATA", "<DATA ERROR" after a bad line, an echoed
// command with other text) carry no message. On CAN the numbered frames of a
// multi-frame message are joined and cut to their byte count; frames out of
// step, a message left short, or a second ECU's message begun before the
// first is whole (frames that cannot be told apart) give no message, rather
// than a wrong one.
QStringList SplitEcuMessages(const QStringList& lines, TReplyLayout layout);

// The same with a count of what made no message, so that a reader can tell
// "every ECU's answer was read" from "some of it was lost".
struct TEcuMessages {
    QStringList Messages;
    // Lines that are not hex bytes, frames out of step or without their
    // byte count, multi-frame messages left short or tangled with another's.
    int Unread = 0;
    QString FirstUnread;  // the first such line, as the chip printed it

    void NoteUnread(const QString& line) {
        if (Unread++ == 0)
            FirstUnread = line;
    }
};
TEcuMessages SplitEcuReply(const QStringList& lines, TReplyLayout layout);

// Sends command and returns the messages of its reply, split by ReplyLayout().
QStringList RequestMessages(const QString& command);

// The first message that starts with code (the response code of the request,
// with its PID); empty when no ECU answered it.
QString FirstAnswer(const QStringList& messages, const QString& code);
