// What the printed report says: the readings the program took from the car and
// the customer chosen, and the lines each section of the page shows. No widget
// is involved, so the window and torqlyn-cli fill the page the same way.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "j1979/FreezeFrame.h"
#include "j1979/MonitorStatus.h"
#include "j1979/MonitorTests.h"
#include "j1979/PermanentCodes.h"

struct TReportCustomer {
    QString Name;
    QString Number;
    QString Date;  // as the customer table shows it
};

// One value of the freeze frame, as the freeze frame page shows it.
using TReportValue = TFreezeFrameValue;

struct TReportReadings {
    // False until an initialisation has read the car; the page is then the
    // empty form, whatever else is set.
    bool VehicleRead = false;
    TMonitorStatus Status;
    // Empty when Status was read; otherwise "not read (...)", and the MIL and
    // the readiness say so instead of showing the empty record.
    QString StatusNotRead;
    QString OBDType;
    QStringList StoredDtcs;
    QStringList PendingDtcs;
    // Empty when the list was read whole; otherwise "not read (...)" (the
    // list is then empty) or "may be incomplete (...)" (CodeListRemark).
    QString StoredRemark;
    QString PendingRemark;
    QString FreezeFrameDtc;  // empty: no code stored a freeze frame
    // "not read (no answer)" when the code could not be read; empty when it was.
    QString FreezeFrameDtcNotRead;
    QList<TReportValue> FreezeFrameValues;
    QString VIN;
    QStringList CalIDs;
    // The monitor tests ($05, $06) where they were read; none: the line is left out.
    std::optional<TMonitorTests> MonitorTests;
    // Instead of MonitorTests: why the results read before are not the car's now.
    QString MonitorTestsNotRead;
    // Service $0A where it was asked; a car without it leaves the line out.
    std::optional<TCodeList> PermanentDtcs;
    std::optional<TReportCustomer> Customer;
    QDate Date;  // the report's date
};

// The lines under one heading: first those across the whole width, then the
// columns side by side (left to right), in a type size of their own.
struct TReportBlock {
    QStringList Lead;
    QList<QStringList> Columns;
    int Points = 8;
    bool isEmpty() const { return Lead.isEmpty() && Columns.isEmpty(); }
};

// The contents under the headings; all empty for the empty form.
struct TReportContent {
    TReportBlock Customer;  // "Customer Information": the customer, the car
    TReportBlock Mil;       // "MIL Status"
    TReportBlock Stored;    // "Stored DTC's"
    TReportBlock Pending;   // "Pending DTC's"
    TReportBlock FreezeFrame;
    TReportBlock Readiness;  // "Tasts Supported - Readiness Status"
    TReportBlock Tests;      // "Results of On-board Oxygen Sensor Monitorin Tests"
    TReportBlock Snapshot;   // "Snapshot Data": the frozen values that found no room above
    bool isEmpty() const;
};

// The section texts for these readings; descriptions of codes come from the
// loaded description file (the first line of each).
TReportContent BuildReportContent(const TReportReadings& readings);
