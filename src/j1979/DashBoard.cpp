#include "j1979/DashBoard.h"

#include <vector>

#include "j1979/LivePolling.h"
#include "j1979/const_str.h"
#include "link/LinkTexts.h"

TDashBoard* DashBoard = nullptr;

TDashBoardValues TDashBoard::Values() const {
    QMutexLocker lock(&mutex_);
    return values_;
}

void TDashBoard::SetValues(const TDashBoardValues& values) {
    QMutexLocker lock(&mutex_);
    values_ = values;
}

void TDashBoard::SwitchAllOn() {
    // Empty texts until read: a "0" would pass for a measurement.
    SetValues({QString(), true, QString(), true, QString(), true, QString(), true});
}

void CreateDashBoard() {
    ReleaseDashBoard();
    DashBoard = new TDashBoard;
}

void ReleaseDashBoard() {
    delete DashBoard;
    DashBoard = nullptr;
}

namespace {

struct TQuantity {
    const char* pid;
    QString TDashBoardValues::*value;
    bool TDashBoardValues::*on;
};

// The order of the requests on the line.
const TQuantity kQuantities[] = {
    {"0C", &TDashBoardValues::RpmValue, &TDashBoardValues::RpmOn},
    {"0D", &TDashBoardValues::KmhValue, &TDashBoardValues::KmhOn},
    {"05", &TDashBoardValues::WaterValue, &TDashBoardValues::WaterOn},
    {"04", &TDashBoardValues::LoadValue, &TDashBoardValues::LoadOn},
};

}  // namespace

void PollDashBoard(TDashBoard& dashBoard) {
    std::vector<const TQuantity*> asked;
    QStringList pids;
    const TDashBoardValues now = dashBoard.Values();
    for (const TQuantity& q : kQuantities) {
        if (now.*q.on) {
            asked.push_back(&q);
            pids << QLatin1String(q.pid);
        }
    }
    std::vector<bool> stored(asked.size(), false);
    try {
        ReadLiveValues(pids, [&](qsizetype i, const QString& text) {
            const TQuantity& q = *asked[static_cast<std::size_t>(i)];
            stored[static_cast<std::size_t>(i)] = true;
            dashBoard.Change([&](TDashBoardValues& v) {
                v.*q.value = text;
                if (text == strNotAvailable)
                    v.*q.on = false;
            });
        });
    } catch (...) {
        // A read that failed to convert, or the port: what was not read says so.
        for (std::size_t i = 0; i < asked.size(); ++i)
            if (!stored[i])
                dashBoard.Change([&](TDashBoardValues& v) { v.*asked[i]->value = strError; });
        throw;
    }
}
