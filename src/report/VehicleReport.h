// The readings of a report taken straight from the car, and a customer looked
// up by number: what torqlyn-cli fills its report with, without a window.
#pragma once

#include <QString>
#include <optional>

#include "report/ReportData.h"

class TDbfTable;

// Reads the car through the service objects in the order of the window's
// initialisation (services $01, $02 with the freeze frame, $03 and $0A, $06 with the
// monitor tests and $05 off CAN, $07, $08, $09), after the chip was set up and
// an ECU answered. Dated today.
TReportReadings ReadVehicleForReport();

// The customer whose CUST_NR is number, from the open customer table (which is
// left on its first record); none when no record has it.
std::optional<TReportCustomer> FindCustomer(TDbfTable& customers, int number);
// The current record of the customer table as the report names it; none while
// the table is closed, empty or holds a new record not yet saved.
std::optional<TReportCustomer> CurrentCustomer(TDbfTable& customers);
