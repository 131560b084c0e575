// Texts of the report that the layers above it write too, written once here.
#pragma once

#include <QtGlobal>

// %1: the file's path in the system's notation. Shown through
// QCoreApplication::translate("Errors", ...).
inline constexpr const char* strCannotCreateFile =
    QT_TRANSLATE_NOOP("Errors", "Datei %1 kann nicht erstellt werden");
