#include "j1979/DashBoard.h"

#include "j1979/ServiceObjects.h"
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
    const QString zero = QStringLiteral("0");
    SetValues({zero, true, zero, true, zero, true, zero, true});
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
    for (const TQuantity& q : kQuantities) {
        if (!(dashBoard.Values().*q.on))
            continue;
        QString text;
        try {
            Mode01->ReadCurrentData(QStringLiteral("01"), QLatin1String(q.pid), text);
        } catch (...) {
            // The read had set its text to "Error" before the reply failed to convert.
            dashBoard.Change([&](TDashBoardValues& v) { v.*q.value = strError; });
            throw;
        }
        dashBoard.Change([&](TDashBoardValues& v) {
            v.*q.value = text;
            if (text == QLatin1String("N/A"))
                v.*q.on = false;
        });
    }
}
