// The OBD-II service layer in one include: helpers, service objects, sensor
// table, monitor status, trouble codes, freeze frames, vehicle information.
#pragma once

#include <QString>

#include "FreezeFrame.h"
#include "Helpers.h"
#include "MonitorStatus.h"
#include "SensorTable.h"
#include "ServiceObjects.h"
#include "SupportedPids.h"
#include "TroubleCodes.h"
#include "VehicleInfo.h"

// MIL state texts of the status overview.
inline const QString strOn = QStringLiteral("On");
inline const QString strOff = QStringLiteral("Off");
