// Pictures the pages load by resource name when they need them.
#pragma once

#include <QPixmap>
#include <QString>

// The named bitmap of the program's resources, fuchsia transparent; a null
// picture for a name the program does not hold, so a missing picture never
// ends the action that wanted to show it.
QPixmap PageImage(const QString& name);
