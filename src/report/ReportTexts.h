// Texts of the report that the layers above it write too, written once here.
#pragma once

#include <QString>

// %1: the file's path in the system's notation.
inline const QString strCannotCreateFile = QStringLiteral("Datei %1 kann nicht erstellt werden");
