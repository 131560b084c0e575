// The texts the link itself uses: the log file's name and the reply text of
// an exchange that got no answer.
#pragma once

#include <QString>

inline const QString strLogFileName = QStringLiteral("LogFile.txt");
inline const QString strError = QStringLiteral("Error");
