#include "j1979/SensorPolling.h"

#include "j1979/ServiceObjects.h"
#include "link/LinkTexts.h"

namespace {

void StoreValue(TSensorData& row, const QString& value) {
    std::lock_guard lock(SensorValueLock());
    row.Value = value;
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

void PollSensorTable(TSensorTable& table) {
    for (TSensorData& row : table) {
        // Listed never changes after start-up.
        if (!row.Listed)
            continue;
        if (!RowEnabled(row)) {
            StoreValue(row, QStringLiteral("N/A"));
            continue;
        }
        QString value;
        try {
            Mode01->ReadCurrentData(QStringLiteral("01"), row.PIDText, value);
        } catch (...) {
            StoreValue(row, strError);
            throw;
        }
        StoreValue(row, value);
    }
}
