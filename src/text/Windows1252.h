// The Windows-1252 code page of every file the program reads and writes (the
// log, the description file, the dBase tables) and of the texts its message
// boxes may show: one codec for all of them.
//
// The program has its own instead of Qt's (QStringEncoder): Qt's writes 0x1A,
// the substitute character, for a character the code page cannot hold, and
// 0x1A is the end-of-file byte of a dBase table, so a customer name with such a
// character would end the table for every other reader. This one writes '?'.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringView>

namespace Windows1252 {

// Every byte has a character; the five bytes the code page leaves unassigned
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of the same
// value, as Windows does.
QChar decodeByte(unsigned char byte);
QString decode(QByteArrayView bytes);

// A character the code page cannot hold becomes '?' (one for a character
// outside the basic plane), as Windows' ANSI conversion does; never 0x1A,
// which is the end-of-file byte of a dBase table.
QByteArray encode(QStringView text);

// Whether encode() keeps every character.
bool canEncode(QStringView text);

// The text as it reads after a trip through the code page.
QString safe(QStringView text);

}  // namespace Windows1252
