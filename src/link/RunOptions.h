// The port options both programs take on their command line (--port, --baud),
// checked and shown the same way in each.
#pragma once

#include <QString>
#include <optional>

// A port name as a message shows it: a name typed wrong (or a screenful
// pasted) is cut to what a line can hold.
QString ShownPortName(const QString& name);

// The speed text of --baud as a number of baud when it is one of the speeds
// the machine's serial ports offer; otherwise none, and why names them.
std::optional<qint32> ReadBaudOption(const QString& text, QString& why);
