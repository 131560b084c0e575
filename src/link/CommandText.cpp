/*
 * Makes control characters visible and words the refusal of a command that holds one.
 * CommandRefusal looks for the first such character and quotes the command through ShownText,
 * which shortens it and has EscapeControls do the rest.
 */
#include "link/CommandText.h"

#include <algorithm>

namespace {

// Enough of a refused command to recognise it; a pasted screenful is not
// worth repeating whole in a message.
constexpr qsizetype kShownCommandChars = 60;

bool isControl(QChar c) {
    // This category also holds DEL (0x7F) and 0x80 to 0x9F, not just the codes below 0x20.
    return c.category() == QChar::Other_Control;
}

}  // namespace

QString ControlEscape(QChar c) {
    switch (c.unicode()) {
        case '\r':
            return QStringLiteral("\\r");
        case '\n':
            return QStringLiteral("\\n");
        case '\t':
            return QStringLiteral("\\t");
        case 0:
            return QStringLiteral("\\0");
        default:
            return QStringLiteral("\\x") +
                   QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
    }
}

QString EscapeControls(const QString& text) {
    if (std::none_of(text.begin(), text.end(), isControl))
        return text;
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (const QChar c : text) escaped += isControl(c) ? ControlEscape(c) : QString(c);
    return escaped;
}

QString ShownText(const QString& text, qsizetype maxChars) {
    // Cut first, escaped second: no escape is split, but the result can be longer than maxChars.
    QString shown = EscapeControls(text.left(maxChars));
    if (text.size() > maxChars)
        shown += QStringLiteral("...");
    return shown;
}

QString CommandRefusal(const QString& command) {
    const auto bad = std::find_if(command.begin(), command.end(), isControl);
    if (bad == command.end())
        return {};
    // Both values go into one arg() call, so a "%2" inside the command is not taken for a
    // placeholder.
    return QStringLiteral(
               "The command \"%1\" holds the control character %2: a command is one line of "
               "text without control characters, nothing was sent")
        .arg(ShownText(command, kShownCommandChars), ControlEscape(*bad));
}
