#include "j1979/SensorPolling.h"

#include "j1979/ServiceObjects.h"
#include "link/LinkTexts.h"

namespace {

void StoreValue(TSensorData& row, const QString& value) {
    std::lock_guard lock(SensorValueLock());
    row.Value = value;
}

void ReadRow(TSensorData& row) {
    QString value;
    try {
        Mode01->ReadCurrentData(QStringLiteral("01"), row.PIDText, value);
    } catch (...) {
        StoreValue(row, strError);
        throw;
    }
    StoreValue(row, value);
}

}  // namespace

bool RowEnabled(const TSensorData& row) {
    std::lock_guard lock(SensorValueLock());
    return row.Enabled;
}

void SetRowEnabled(TSensorData& row, bool enabled) {
    std::lock_guard lock(SensorValueLock());
    row.Enabled = enabled;
}

QString RowValue(const TSensorData& row) {
    std::lock_guard lock(SensorValueLock());
    return row.Value;
}

int PollSensorTable(TSensorTable& table) {
    int requests = 0;
    for (TSensorData& row : table) {
        // Listed never changes after start-up.
        if (!row.Listed)
            continue;
        if (!RowEnabled(row)) {
            StoreValue(row, QStringLiteral("N/A"));
            continue;
        }
        ++requests;
        ReadRow(row);
    }
    return requests;
}

int PollSensorPids(TSensorTable& table, const QStringList& pids) {
    int requests = 0;
    QStringList asked;
    for (const QString& pid : pids) {
        if (asked.contains(pid))
            continue;
        asked << pid;
        for (TSensorData& row : table) {
            if (row.PIDText != pid)
                continue;
            ++requests;
            ReadRow(row);
            break;
        }
    }
    return requests;
}
