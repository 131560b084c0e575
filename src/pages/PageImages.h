// Pictures the pages load by resource name when they need them.
#pragma once

#include <QPixmap>
#include <QString>

// The named bitmap of the program's resources; a null picture while the
// resource library is not part of the build.
QPixmap PageImage(const QString& name);
