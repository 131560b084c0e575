// The OBD-II service layer in one include: helpers, service objects, sensor
// table, monitor status, trouble codes, freeze frames, vehicle information.
#pragma once

#include <QString>

#include "j1979/ChipFamily.h"
#include "j1979/CodeList.h"
#include "j1979/EcuMessages.h"
#include "j1979/FreezeFrame.h"
#include "j1979/Helpers.h"
#include "j1979/MonitorStatus.h"
#include "j1979/MonitorTests.h"
#include "j1979/PermanentCodes.h"
#include "j1979/SensorTable.h"
#include "j1979/ServiceObjects.h"
#include "j1979/SupportedPids.h"
#include "j1979/TroubleCodes.h"
#include "j1979/VehicleInfo.h"

// MIL state texts of the status overview.
inline const QString strOn = QStringLiteral("On");
inline const QString strOff = QStringLiteral("Off");
