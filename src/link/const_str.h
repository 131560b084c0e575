// Text constants shared by the link, the services and the shell: the message
// texts of the link and the shell, and (further down) the names and units of
// the current-data items.
#pragma once

#include <QString>
#include <QStringList>

// Inline variables: a table in another unit may be built from these during
// static initialisation, and inline definitions that are included first are
// initialised first.
inline const QString strClearWarning =
    QStringList{
        QStringLiteral("WARNING!!!"),
        QString(),
        QStringLiteral("You are sure?"),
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
inline const QString strCouldNotBeOpened = QStringLiteral("could not be opened!");
inline const QString strChipReset = QStringLiteral("Chip Reset");
inline const QString strPort = QStringLiteral("Port");
inline const QString strInterface = QStringLiteral("Interface");
inline const QString strEchoOff = QStringLiteral("Echo off");
inline const QString strLfOff = QStringLiteral("LF off");
inline const QString strChipVersion = QStringLiteral("Chip Version");
inline const QString strLogFileName = QStringLiteral("LogFile.txt");
inline const QString strError = QStringLiteral("Error");

// Names and units of the current-data items follow below.
