// Texts that layers of their own write alike, each written once here, in the
// lowest layer: the program's name, and the messages of a text that is no
// number (a table's field, a chip's answer, a page's entry).
#pragma once

#include <QString>
#include <QtGlobal>

// The title of every message box and window, and the PDF's creator.
inline const QString strProgramName = QStringLiteral("OBD-II Torqlyn");

// %1: the text that was taken for a number. Shown through
// QCoreApplication::translate("Errors", ...).
inline constexpr const char* strNotAnInteger =
    QT_TRANSLATE_NOOP("Errors", "'%1' ist kein gültiger Integerwert");
inline constexpr const char* strNotAFloat =
    QT_TRANSLATE_NOOP("Errors", "'%1' ist kein gültiger Gleitkommawert");
