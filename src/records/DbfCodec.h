// Texts in our dBase files are Windows-1252; this converts them to and from
// QString.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace TDbfCodec {

QString decode(QByteArrayView bytes);
// A character Windows-1252 cannot hold becomes '?', as the Windows ANSI
// conversion of the original program did.
QByteArray encode(const QString& text);
// Whether every character survives encode() unchanged.
bool canEncode(const QString& text);

}  // namespace TDbfCodec
