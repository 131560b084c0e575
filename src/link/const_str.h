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

// Names and units of the service $01 items, PIDs $01 to $20 (two hex digits in each name).
inline const QString strPidName01 = QStringLiteral("Monitor status since DTCs cleared");
inline const QString strPidName02 = QStringLiteral("Trouble Codes");
inline const QString strPidName03 = QStringLiteral("Fuel system status");
inline const QString strPidName04 = QStringLiteral("Calculated Load Value");
inline const QString strPidName05 = QStringLiteral("Engine Coolant Temperature");
inline const QString strPidName06 = QStringLiteral("Short Term Fuel Trim - Bank 1");
inline const QString strPidName07 = QStringLiteral("Long Term Fuel Trim - Bank 1");
inline const QString strPidName08 = QStringLiteral("Short Term Fuel Trim - Bank 2");
inline const QString strPidName09 = QStringLiteral("Long Term Fuel Trim - Bank 2");
inline const QString strPidName0A = QStringLiteral("Fuel Rail Pressure");
inline const QString strPidName0B = QStringLiteral("Intake Manifold Absolute Pressure");
inline const QString strPidName0C = QStringLiteral("Engine RPM");
inline const QString strPidName0D = QStringLiteral("Vehicle Speed");
inline const QString strPidName0E = QStringLiteral("Ignition Timing Advance for #1 Cylinder");
inline const QString strPidName0F = QStringLiteral("Intake Air Temperature");
inline const QString strPidName10 = QStringLiteral("Air Flow Rate");
inline const QString strPidName11 = QStringLiteral("Absolute Throttle Position");
inline const QString strPidName12 = QStringLiteral("Commanded Secondary Air Status");
inline const QString strPidName13 = QStringLiteral("O2 Sensor Location");
inline const QString strPidName14 = QStringLiteral("O2 Sensor Bank 1 Sensor 1");
inline const QString strPidName15 = QStringLiteral("O2 Sensor Bank 1 Sensor 2");
inline const QString strPidName16 = QStringLiteral("O2 Sensor Bank 1 Sensor 3");
inline const QString strPidName17 = QStringLiteral("O2 Sensor Bank 1 Sensor 4");
inline const QString strPidName18 = QStringLiteral("O2 Sensor Bank 2 Sensor 1");
inline const QString strPidName19 = QStringLiteral("O2 Sensor Bank 2 Sensor 2");
inline const QString strPidName1A = QStringLiteral("O2 Sensor Bank 2 Sensor 3");
inline const QString strPidName1B = QStringLiteral("O2 Sensor Bank 2 Sensor 4");
inline const QString strPidName1C = QStringLiteral("OBD type");
inline const QString strPidName1D = QStringLiteral("O2 Sensor Location");
inline const QString strPidName1E = QStringLiteral("Power Take Off Status");
inline const QString strPidName1F = QStringLiteral("Time Since Engine Start");
inline const QString strPidName20 = QStringLiteral("PIDs Supported 33-63(SAE J2190)");
inline const QString strPidUnit01;
inline const QString strPidUnit02;
inline const QString strPidUnit03;
inline const QString strPidUnit04 = QStringLiteral("%");
inline const QString strPidUnit05 = QStringLiteral("°C");
inline const QString strPidUnit06 = QStringLiteral("%");
inline const QString strPidUnit07 = QStringLiteral("%");
inline const QString strPidUnit08 = QStringLiteral("%");
inline const QString strPidUnit09 = QStringLiteral("%");
inline const QString strPidUnit0A = QStringLiteral("kPa");
inline const QString strPidUnit0B = QStringLiteral("kPa");
inline const QString strPidUnit0C = QStringLiteral("U/min");
inline const QString strPidUnit0D = QStringLiteral("km/h");
inline const QString strPidUnit0E = QStringLiteral("°");
inline const QString strPidUnit0F = QStringLiteral("°C");
inline const QString strPidUnit10 = QStringLiteral("g/s");
inline const QString strPidUnit11 = QStringLiteral("%");
inline const QString strPidUnit12;
inline const QString strPidUnit13;
inline const QString strPidUnit14;
inline const QString strPidUnit15;
inline const QString strPidUnit16;
inline const QString strPidUnit17;
inline const QString strPidUnit18;
inline const QString strPidUnit19;
inline const QString strPidUnit1A;
inline const QString strPidUnit1B;
inline const QString strPidUnit1C;
inline const QString strPidUnit1D;
inline const QString strPidUnit1E;
inline const QString strPidUnit1F;
inline const QString strPidUnit20;

inline const QString strYes = QStringLiteral("Yes");
inline const QString strNo = QStringLiteral("No");
