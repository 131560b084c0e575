// The program's pictures, compiled into the program as ":/bmp/<name>.bmp", the
// loader that makes their fuchsia background transparent, and the program's icon.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

// The program's icon at every size it is drawn in (16 to 256 pixels), the one
// the desktop's icon theme gets too: for the window and the application.
QIcon ProgramIcon();

// The picture of that name ("BMP_OK", "BMP_NAV_START", ...) with every fuchsia
// (255, 0, 255) pixel transparent. Throws std::runtime_error when the program holds
// no picture of that name.
QPixmap LoadBitmap(const QString& name);

// The names of all pictures, sorted.
QStringList BitmapNames();
