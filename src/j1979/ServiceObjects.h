// The seven service objects, one per SAE J1979 service the program uses, and
// the one place where they and the other global tables are made and released.
#pragma once

#include <QString>
#include <QStringList>

#include "j1979/CodeList.h"
#include "j1979/FreezeFrame.h"
#include "j1979/MonitorStatus.h"
#include "j1979/SupportedPids.h"
#include "j1979/const_str.h"

class TMode01 {
  public:
    TSupportedPids SupportedPids;
    TMonitorStatus Status;
    // Whether the last read of the monitor status had an answer to "0101":
    // without one, Status is the empty record, which reads like a clean car.
    bool StatusAnswered = false;
    // Why the ECUs that answered "0101" are not all of them (an ECU pending
    // without its answer, a garbled line); empty when every answer was read.
    QString StatusFailure;
    QString OBDType;
    // Why the last ReadCurrentData gave "Error"; empty otherwise.
    QString ValueFailure;

    // Bitmap, monitor status and OBD type; always true.
    bool Init();
    // Value := the text of pid ("01" service only); "Error" or "N/A" when
    // there is none. Sends at most one request.
    void ReadCurrentData(const QString& service, const QString& pid, QString& value);
    void ReadMonitorStatus(TMonitorStatus& status);
};

class TMode02 {
  public:
    TSupportedPids SupportedPids;  // of freeze frame 0

    bool Init();
    // The code that stored freeze frame 0 first; a confirmed none when no ECU
    // has a frame, "not read" when "020200" got no answer for frame 0.
    TCodeList ReadFreezeFrameDtc();
    void ReadFreezeFrameData(const QString& service, const QString& pid, const QString& frame,
                             QString& value);
    // The values of frame 0 for the supported rows of the freeze frame table
    // that are listed (PIDs $02 to $C4), in PID order: one request each.
    QList<TFreezeFrameValue> ReadFreezeFrameValues();
};

class TMode03 {
  public:
    TCodeList ReadStoredDtcs();
};

class TMode06 {
  public:
    TSupportedPids SupportedPids;
    bool Init();
};

class TMode07 {
  public:
    TCodeList ReadPendingDtcs();
};

class TMode08 {
  public:
    TSupportedPids SupportedPids;
    bool Init();
};

class TMode09 {
  public:
    TMode09();

    TSupportedPids SupportedPids;
    // Each item as read, "N/A" when the car's bitmap does not list it, or
    // "not read (reason)" alone in its place.
    QString VIN = strNotAvailable;  // 17 characters
    QStringList CalIDs;             // 16 characters each
    QStringList CVNs;               // 8 hex digits each
    // Why an item that was asked for could not be read ("no answer: NO
    // DATA", "message 3 missing"); empty when it was read or not asked for.
    // The item's text is then "not read (...)" with that reason.
    QString VinNotRead;
    QString CalIdsNotRead;
    QString CvnsNotRead;

    // Up to five requests; always true. Without a bitmap from "0900" the
    // VIN, calibration IDs and CVNs are each asked for once.
    bool Init();
    bool AllRead() const { return VinNotRead.isEmpty() && CalIdsNotRead.isEmpty() && CvnsNotRead.isEmpty(); }
    // "VIN not read (no answer: NO DATA), CVNs not read (...)"; empty when
    // every item asked for was read.
    QString NotReadRemark() const;
};

extern TMode01* Mode01;
extern TMode02* Mode02;
extern TMode03* Mode03;
extern TMode06* Mode06;
extern TMode07* Mode07;
extern TMode08* Mode08;
extern TMode09* Mode09;

// Makes the service objects, both sensor tables (initial contents) and the
// empty description table, releasing any made before; tests call it for a
// fresh set.
void CreateServiceObjects();
void ReleaseServiceObjects();
