// The program's pictures, compiled into the program as ":/bmp/<name>.bmp", and the
// loader that makes their fuchsia background transparent.
#pragma once

#include <QPixmap>
#include <QString>
#include <QStringList>

// The picture of that name ("BMP_OK", "BMP_NAV_START", ...) with every fuchsia
// (255, 0, 255) pixel transparent. Throws std::runtime_error when the program holds
// no picture of that name.
QPixmap LoadBitmap(const QString& name);

// The names of all pictures, sorted.
QStringList BitmapNames();
