// The lines the interface initialisation adds to the log list.
#pragma once

#include <QString>

inline const QString strCouldNotBeOpened = QStringLiteral("could not be opened!");
inline const QString strChipReset = QStringLiteral("Chip Reset");
inline const QString strPort = QStringLiteral("Port");
inline const QString strInterface = QStringLiteral("Interface");
inline const QString strEchoOff = QStringLiteral("Echo off");
inline const QString strLfOff = QStringLiteral("LF off");
inline const QString strChipVersion = QStringLiteral("Chip Version");
