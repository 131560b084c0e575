// One polling cycle over the current-data sensor table: every listed row that
// is enabled is read, every listed row that is not becomes "N/A". Or a cycle
// over a few chosen rows only, as the "Real Time Data" view asks.
#pragma once

#include <QStringList>
#include <exception>

#include "j1979/SensorTable.h"

// Runs in the polling thread. Each row's Enabled flag is read once, and each
// value text replaced whole, under SensorValueLock(); the request itself is
// made without it. A conversion or port error ends the cycle at that row; its
// text and those of the rows the cycle did not reach are then "Error", the
// rows read before it keep their new texts. Returns the number of
// requests made, so that a cycle with nothing to ask can wait instead.
int PollSensorTable(TSensorTable& table);
// Reads the rows of pids ("0C"), each once and in the order given, whether
// enabled or not; a PID the table has no row for is skipped. Errors as above.
// Returns the number of requests made.
int PollSensorPids(TSensorTable& table, const QStringList& pids);

// Enabled of a row, read or set under SensorValueLock() for the window's side.
bool RowEnabled(const TSensorData& row);
void SetRowEnabled(TSensorData& row, bool enabled);
// A copy of the row's value text under the lock.
QString RowValue(const TSensorData& row);
// Why the row's value is "Error" ("no answer (no data)", the port's error);
// empty while its value is read. Kept beside the table, under the same lock.
QString RowFailure(const TSensorData& row);
// The reason an error of a read gives, as a row's failure or a stopped
// polling's line shows it: the exception's text without its closing dots, or
// "an unexpected error" for one that is no std::exception.
QString ReadErrorReason(const std::exception_ptr& error);
