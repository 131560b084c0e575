/*
 * Holds the global service objects and manages the lifetime of all global tables.
 * CreateServiceObjects must run before any of these pointers is used; the Init methods then fill
 * the objects from the car.
 */
#include "j1979/ServiceObjects.h"

#include "j1979/ChipFamily.h"
#include "j1979/SensorTable.h"
#include "j1979/TroubleCodes.h"

TMode01* Mode01 = nullptr;
TMode02* Mode02 = nullptr;
TMode03* Mode03 = nullptr;
TMode06* Mode06 = nullptr;
TMode07* Mode07 = nullptr;
TMode08* Mode08 = nullptr;
TMode09* Mode09 = nullptr;

// The bitmap comes first because reading it also stores each ECU's own bitmap, which helps choose
// whose answer supplies a value such as the OBD type. A conversion error there skips the other two
// reads.
bool TMode01::Init() {
    ReadSupportedPids(QStringLiteral("01"), QStringLiteral("00"), SupportedPids);
    ReadMonitorStatus(Status);
    ReadCurrentData(QStringLiteral("01"), QStringLiteral("1C"), OBDType);
    return true;
}

bool TMode02::Init() {
    ReadSupportedPids(QStringLiteral("02"), QStringLiteral("00"), SupportedPids);
    return true;
}

bool TMode06::Init() {
    // The frame argument is ignored here; only service "02" sends it.
    ReadSupportedPids(QStringLiteral("06"), QStringLiteral("00"), SupportedPids);
    return true;
}

bool TMode08::Init() {
    ReadSupportedPids(QStringLiteral("08"), QStringLiteral("00"), SupportedPids);
    return true;
}

void CreateServiceObjects() {
    ReleaseServiceObjects();
    // A fresh set talks to an ELM323 until a chip says otherwise.
    IdentifyChip(QString());
    Mode01 = new TMode01;
    Mode02 = new TMode02;
    Mode03 = new TMode03;
    Mode06 = new TMode06;
    Mode07 = new TMode07;
    Mode08 = new TMode08;
    Mode09 = new TMode09;
    SensorTable = new TSensorTable;
    InitSensorTable(*SensorTable);
    FreezeSensorTable = new TSensorTable;
    InitSensorTable(*FreezeSensorTable);
    TroubleCodeTexts = new TTroubleCodeFile;
}

// Takes the pointer by reference to null the global itself, so a second release does nothing.
template <typename T>
static void Release(T*& object) {
    delete object;
    object = nullptr;
}

void ReleaseServiceObjects() {
    Release(Mode01);
    Release(Mode02);
    Release(Mode03);
    Release(Mode06);
    Release(Mode07);
    Release(Mode08);
    Release(Mode09);
    Release(SensorTable);
    Release(FreezeSensorTable);
    Release(TroubleCodeTexts);
}
