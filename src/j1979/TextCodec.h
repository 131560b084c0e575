// Bytes of the Windows-1252 code page, which the description file and the
// vehicle's ASCII fields are written in.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

QChar Windows1252Char(unsigned char byte);
QString DecodeWindows1252(const QByteArray& bytes);
