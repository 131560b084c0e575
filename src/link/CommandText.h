// A command to the chip is one line of text: the chip takes a carriage return
// as its end, so a command holding one (or any other control character) would
// be read as more than one command, or as a command nobody typed.
#pragma once

#include <QString>
#include <stdexcept>

class ECommandError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A control character as logs and messages show it: "\r", "\n", "\t", "\0",
// otherwise "\x" and two hex digits ("\x1B").
QString ControlEscape(QChar c);
// text with every control character written as its escape.
QString EscapeControls(const QString& text);

// Outside text (a command, a port name) as a message repeats it: control
// characters as their escapes, and no more than maxChars of it, with "..."
// where it was cut.
QString ShownText(const QString& text, qsizetype maxChars);

// Why command cannot go to the chip (it holds a control character), in a
// sentence for the user; empty when it can.
QString CommandRefusal(const QString& command);
