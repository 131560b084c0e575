// Texts the window and the companion share beside the link's own: what a clear
// of the trouble codes says, the yes/no of the readiness monitors, the labels
// of the lines both programs write, and the reasons of a value or a read that
// failed which more than one place gives.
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
inline const QString strPermanentCodes = QStringLiteral("Permanent trouble codes");

inline const QString strYes = QStringLiteral("Yes");
inline const QString strNo = QStringLiteral("No");

// The labels before a value in the companion's lines, the report and the pages.
inline const QString strObdTypeLabel = QStringLiteral("OBD type: ");
inline const QString strMilLabel = QStringLiteral("MIL: ");
inline const QString strVinLabel = QStringLiteral("VIN: ");
inline const QString strCalIdsLabel = QStringLiteral("Calibration IDs: ");
inline const QString strFreezeFrameCodeLabel = QStringLiteral("Freeze frame code: ");
inline const QString strMonitorTestsLabel = QStringLiteral("Monitor tests: ");
// The bring-up steps that found the interface or the ECU silent.
inline const QString strInterfaceNotResponding = QStringLiteral("Interface is not responding");
inline const QString strEcuNotResponding = QStringLiteral("ECU is not responding");
inline const QString strNoMonitorTests = QStringLiteral("Monitor tests: the car reports none");

// Reasons. %1: the part of the answer that could not be read.
inline const QString strCutShort = QStringLiteral("the answer \"%1\" is cut short or garbled");
inline const QString strNoAnswerForPid = QStringLiteral("no answer for this PID");
inline const QString strNoProtocolName = QStringLiteral("the interface could not name the protocol");
// What polling or a read was stopped by when it was no error the program knows.
inline const QString strUnexpectedError = QStringLiteral("an unexpected error");
