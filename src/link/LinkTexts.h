// The texts the link itself uses: the log file's name, the reply text of an
// exchange that got no answer, and the words for what went wrong with a reply,
// which the service layer gives as its reasons too.
#pragma once

#include <QString>

inline const QString strLogFileName = QStringLiteral("LogFile.txt");
inline const QString strError = QStringLiteral("Error");

inline const QString strNoPrompt = QStringLiteral("no prompt");
inline const QString strInterfaceError = QStringLiteral("interface error");
inline const QString strNotInRecording = QStringLiteral("not in the recording");
inline const QString strPortNotOpen = QStringLiteral("the port is not open");
