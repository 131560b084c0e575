/*
 * Holds the one global dashboard record: Values and SetValues copy all of it under the mutex, and
 * CreateDashBoard deletes an earlier object before making a new one.
 */
#include "pages/DashBoard.h"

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
