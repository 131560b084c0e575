// The dashboard record: the four dials of the dashboard page, each a value
// text and an on flag, and the quantity each dial shows, shared by the
// polling thread and the window.
#pragma once

#include <QMutex>
#include <QString>
#include <array>
#include <vector>

// One copy of the record, the fields in their order. Each pair is one dial's;
// its name is that of the dial's first quantity, which it shows until another
// is chosen.
struct TDashBoardValues {
    QString KmhValue;  // the large left dial: vehicle speed, PID $0D
    bool KmhOn = false;
    QString RpmValue;  // the large right dial: engine speed, PID $0C
    bool RpmOn = false;
    QString WaterValue;  // the small left dial: coolant temperature, PID $05
    bool WaterOn = false;
    QString LoadValue;  // the small right dial: calculated engine load, PID $04
    bool LoadOn = false;

    bool operator==(const TDashBoardValues&) const = default;
};

// The dials, in the order of the record's fields.
enum TDashDial { KmhDial = 0, RpmDial = 1, WaterDial = 2, LoadDial = 3 };
inline constexpr int kDashDials = 4;

// What a dial shows: the number of a PID of service $01, or one number of a
// PID that carries several (Part: its place among them; -1 for the PID's one
// number).
struct TDialQuantity {
    int Pid = 0;
    int Part = -1;
    bool operator==(const TDialQuantity&) const = default;
};

// A quantity as the dials' lists offer it, with the lowest and highest
// numbers its bytes can carry (SAE J1979's range for the PID), metric.
struct TDialChoice {
    TDialQuantity Quantity;
    QString Name;  // "Engine RPM", "Mass Air Flow Sensor: sensor A"
    QString Unit;  // metric, as decoded
    double Minimum = 0;
    double Maximum = 0;
    // The PID whose rules turn Unit into the shown one (0 for a part of a
    // PID with several numbers, whose texts convert so).
    int UnitPid = 0;
};

// Every quantity a dial can show, of PIDs $01 to $C4, in PID order: the
// PIDs whose value is a number, and each number of those that carry
// several. Bit fields, texts and raw bytes are not offered.
const std::vector<TDialChoice>& DialChoices();
// The entry of quantity; nullptr when a dial cannot show it.
const TDialChoice* DialChoiceOf(const TDialQuantity& quantity);
// The quantity a dial shows until another is chosen.
TDialQuantity DefaultDialQuantity(int dial);

// The number text of quantity in the value text of its PID as the polling
// reads it: the text itself for a PID's one number, the part's number for a
// PID with several ("lambda 0.998, voltage 0.512 V" gives "0.512" for the
// voltage). "Error" and an empty text stay as they are; a part the answer
// does not report (its support bit clear, a sensor not used for fuel trim)
// is "N/A", which switches its dial off.
QString DialText(const TDialQuantity& quantity, const QString& pidText);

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
    // As Change, with the dials' quantities beside the values to read.
    template <class F>
    void ChangeDials(F&& change) {
        QMutexLocker lock(&mutex_);
        change(values_, static_cast<const std::array<TDialQuantity, kDashDials>&>(quantities_));
    }
    // The start state: each quantity switched on, its value text empty (not
    // read). The dials keep their quantities.
    void SwitchAllOn();
    // The quantity each dial shows, by TDashDial.
    std::array<TDialQuantity, kDashDials> Quantities() const;
    // The dial shows quantity from the next polling cycle on; its value text
    // is emptied, as nothing of it has been read.
    void SetQuantity(int dial, const TDialQuantity& quantity);

  private:
    mutable QMutex mutex_;
    TDashBoardValues values_;
    std::array<TDialQuantity, kDashDials> quantities_{TDialQuantity{0x0D}, TDialQuantity{0x0C},
                                                      TDialQuantity{0x05}, TDialQuantity{0x04}};
};

// One polling cycle for the dashboard, in the polling thread: each dial that
// is on, in the order large right (engine speed, 0C), large left (vehicle
// speed, 0D), small left (coolant, 05), small right (load, 04), gets the text
// of its read (DialText); a text of exactly "N/A" switches it off. A PID two
// dials show is asked once. The flags and quantities are read once before the
// requests and each text stored after its read, so the lock is never held
// across a request.
void PollDashBoard(TDashBoard& dashBoard);

// The one record, made at start-up and released when the window closes.
extern TDashBoard* DashBoard;
void CreateDashBoard();
void ReleaseDashBoard();
