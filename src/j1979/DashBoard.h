// The dashboard record: the four quantities of the dashboard page, each a
// value text and an on flag, shared by the polling thread and the window.
#pragma once

#include <QMutex>
#include <QString>

// One copy of the record, the fields in their order.
struct TDashBoardValues {
    QString KmhValue;  // vehicle speed, PID $0D
    bool KmhOn = false;
    QString RpmValue;  // engine speed, PID $0C
    bool RpmOn = false;
    QString WaterValue;  // coolant temperature, PID $05
    bool WaterOn = false;
    QString LoadValue;  // calculated engine load, PID $04
    bool LoadOn = false;

    bool operator==(const TDashBoardValues&) const = default;
};

// The polling thread writes the texts and both threads write the flags, so
// the record is only ever read or changed whole, under its lock.
class TDashBoard {
  public:
    // A copy taken under the lock.
    TDashBoardValues Values() const;
    void SetValues(const TDashBoardValues& values);
    // Runs change(values) under the lock, so that reading a flag and writing a
    // text belong together. change must be short: no request inside it.
    template <class F>
    void Change(F&& change) {
        QMutexLocker lock(&mutex_);
        change(values_);
    }
    // The start state: each quantity switched on, its value text empty (not read).
    void SwitchAllOn();

  private:
    mutable QMutex mutex_;
    TDashBoardValues values_;
};

// One polling cycle for the dashboard, in the polling thread: each quantity
// that is on, in the order engine speed (0C), vehicle speed (0D), coolant (05),
// load (04), gets the text of its read; a text of exactly "N/A" switches it off.
// The on flag is read once before the request and the text stored after it, so
// the lock is never held across a request.
void PollDashBoard(TDashBoard& dashBoard);

// The one record, made at start-up and released when the window closes.
extern TDashBoard* DashBoard;
void CreateDashBoard();
void ReleaseDashBoard();
