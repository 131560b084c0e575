#include "j1979/SensorPolling.h"

#include <QHash>
#include <algorithm>
#include <exception>
#include <vector>

#include "j1979/LivePolling.h"
#include "j1979/const_str.h"
#include "link/LinkTexts.h"

namespace {

// Why each row's value is "Error", by row; guarded by SensorValueLock().
QHash<const TSensorData*, QString>& Failures() {
    static QHash<const TSensorData*, QString> failures;
    return failures;
}

void StoreValue(TSensorData& row, const QString& value, const QString& failure = {}) {
    std::lock_guard lock(SensorValueLock());
    row.Value = value;
    if (failure.isEmpty())
        Failures().remove(&row);
    else
        Failures()[&row] = failure;
}

// Reads the rows through the live polling engine. When a read raises, the
// rows it had not stored read "Error": none of them was read, and an old value
// must not pass for a new one once polling has ended.
int ReadRows(const std::vector<TSensorData*>& rows) {
    QStringList pids;
    for (const TSensorData* row : rows) pids << row->PIDText;
    std::vector<bool> stored(rows.size(), false);
    QStringList reasons(rows.size());
    try {
        return ReadLiveValues(
            pids,
            [&](qsizetype i, const QString& value) {
                StoreValue(*rows[static_cast<std::size_t>(i)], value,
                           value == strError ? reasons[i] : QString());
                stored[static_cast<std::size_t>(i)] = true;
            },
            {}, [&](qsizetype i, const QString& reason) { reasons[i] = reason; });
    } catch (...) {
        const QString why = QStringLiteral("not read: ") + ReadErrorReason(std::current_exception());
        for (std::size_t j = 0; j < rows.size(); ++j)
            if (!stored[j])
                StoreValue(*rows[j], strError, why);
        throw;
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

QString RowFailure(const TSensorData& row) {
    std::lock_guard lock(SensorValueLock());
    return Failures().value(&row);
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
            StoreValue(row, strNotAvailable);
    }
    return ReadRows(rows);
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
    return ReadRows(rows);
}

QString ReadErrorReason(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        QString text = QString::fromStdString(e.what());
        while (text.endsWith(QLatin1Char('.'))) text.chop(1);
        return text;
    } catch (...) {
        return strUnexpectedError;
    }
}
