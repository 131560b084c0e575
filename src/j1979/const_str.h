// Texts the window and the companion share beside the link's own: what a clear
// of the trouble codes says, and the yes/no of the readiness monitors.
#pragma once

#include <QString>
#include <QStringList>

#include "link/LinkTexts.h"

// The value text of an item the car does not give: a PID not supported or
// switched off, a VIN not sent, an item whose messages do not fit together.
inline const QString strNotAvailable = QStringLiteral("N/A");

inline const QString strClearWarning =
    QStringList{
        QStringLiteral("WARNING!!!"),
        QString(),
        QLatin1String(QT_TRANSLATE_NOOP("Messages", "You are sure?")),
        QString(),
        QStringLiteral("This will clear all emission-related diagnostic information."),
        QStringLiteral("This includes:"),
        QStringLiteral("- Number of diagnostic trouble codes"),
        QStringLiteral("- Diagnostic trouble codes"),
        QStringLiteral("- Trouble code for freeze frame data"),
        QStringLiteral("- Freeze frame data"),
        QStringLiteral("- Oxygen sensor test data"),
        QStringLiteral("- Status of system monitoring tests"),
        QStringLiteral("- On-board monitoring test results"),
        QStringLiteral("- Distance travelled while MIL is activated"),
        QStringLiteral("- Number of warm-ups since DTC cleared"),
        QStringLiteral("- Distance since diagnostic trouble codes cleared"),
        QStringLiteral("- Minutes run by the engine while MIL activated"),
        QStringLiteral("- Time since diagnostic trouble codes cleared"),
    }
        .join(QStringLiteral("\r\n"));

inline const QString strClearedOk = QStringLiteral("Trouble codes cleared successfully");
inline const QString strClearFailed = QStringLiteral("Trouble codes could not be cleared!");

// The code lists as the window's log, the companion and the report name them.
inline const QString strStoredCodes = QStringLiteral("Stored trouble codes");
inline const QString strPendingCodes = QStringLiteral("Pending trouble codes");

inline const QString strYes = QStringLiteral("Yes");
inline const QString strNo = QStringLiteral("No");
