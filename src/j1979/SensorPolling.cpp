#include "j1979/SensorPolling.h"

#include <algorithm>
#include <vector>

#include "j1979/ServiceObjects.h"
#include "link/LinkTexts.h"

namespace {

void StoreValue(TSensorData& row, const QString& value) {
    std::lock_guard lock(SensorValueLock());
    row.Value = value;
}

// Reads the rows in turn. When a read raises, its row and every row after it
// read "Error": none of them was read, and an old value must not pass for a
// new one once polling has ended.
void ReadRows(const std::vector<TSensorData*>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QString value;
        try {
            Mode01->ReadCurrentData(QStringLiteral("01"), rows[i]->PIDText, value);
        } catch (...) {
            for (std::size_t j = i; j < rows.size(); ++j) StoreValue(*rows[j], strError);
            throw;
        }
        StoreValue(*rows[i], value);
    }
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
    std::vector<TSensorData*> rows;
    for (TSensorData& row : table) {
        // Listed never changes after start-up.
        if (!row.Listed)
            continue;
        if (RowEnabled(row))
            rows.push_back(&row);
        else
            StoreValue(row, QStringLiteral("N/A"));
    }
    ReadRows(rows);
    return static_cast<int>(rows.size());
}

int PollSensorPids(TSensorTable& table, const QStringList& pids) {
    std::vector<TSensorData*> rows;
    for (const QString& pid : pids) {
        for (TSensorData& row : table) {
            if (row.PIDText == pid) {
                if (std::find(rows.begin(), rows.end(), &row) == rows.end())
                    rows.push_back(&row);
                break;
            }
        }
    }
    ReadRows(rows);
    return static_cast<int>(rows.size());
}
