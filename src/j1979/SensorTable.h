// The current-data items of services $01 and $02 (PIDs $01 to $C4): one
// declarative row each with name, unit, listed flag, data-byte count, value
// parts and decoder, and the two sensor tables the pages show.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "j1979/SupportedPids.h"

struct TSensorData {
    std::int32_t PID = 0;
    QString PIDText;  // at most 2 characters
    QString Name;     // at most 127
    QString Unit;     // at most 10
    QString Value;    // empty until the row has been read
    bool Listed = false;
    bool Enabled = false;
    bool Supported = false;
};

using TSensorTable = std::array<TSensorData, kLastPid>;

// Row i holds PID i + 1. Created by CreateServiceObjects().
extern TSensorTable* SensorTable;        // current data, filled by live polling
extern TSensorTable* FreezeSensorTable;  // lends its rows to the freeze frame page

// Value texts of SensorTable are written by the polling thread and read by the
// window; both sides hold this lock while they copy one.
std::mutex& SensorValueLock();

// The data bytes of one reply. A, B and AB are converted only when a decoder
// asks for them, so a one-byte item does not fail on a reply that ends after A.
class TDataBytes {
  public:
    TDataBytes(const QString& reply, int firstPos) : reply_(reply), pos_(firstPos) {}
    int A() const;
    int B() const;
    int AB() const;
    // Byte i (0 is A) and the count of data bytes the reply holds.
    int Byte(int i) const;
    int Count() const;

  private:
    const QString& reply_;
    int pos_;
};

using TPidDecoder = std::function<QString(const TDataBytes&)>;

// One number of a PID's answer: raw (Size bytes from Byte, high byte first,
// two's complement when Signed) * Mul / Div + Offset, with Decimals places.
// A PID that carries several numbers names each by its Caption; SupportBit is
// the bit of byte A that says the part is there (-1: always there).
struct TValuePart {
    QString Caption;
    QString Unit;
    int Byte = 0;
    int Size = 1;
    bool Signed = false;
    double Mul = 1;
    double Div = 1;
    double Offset = 0;
    int Decimals = 0;
    int SupportBit = -1;
    double Value(long long raw) const { return raw * Mul / Div + Offset; }
    // The lowest and highest raw numbers the part's bytes hold.
    long long RawMin() const;
    long long RawMax() const;
};

struct TPidInfo {
    int Pid;
    const QString* Name;
    const QString* Unit;
    bool Listed;
    int DataBytes;       // A, B ... of a positive reply (SAE J1979); 0: not known
    TPidDecoder Decode;  // nullptr: the item has no decoding here
    // The numbers a PID of $21 and above carries, when its decoding is made of them.
    std::vector<TValuePart> Parts;
    // No layout known here: the value is the answer's bytes as they came.
    bool Raw = false;
};

// PIDs $01 to $C4 in order.
const std::array<TPidInfo, kLastPid>& PidTable();

// Fills all rows with their initial contents, the units those of the
// system in use (UnitSystem).
void InitSensorTable(TSensorTable& table);
// A metric value text of pid (decoded under TMetricValues) as the system in
// use shows it: its one number converted as DecodePidValue converts it, or
// each captioned number of a PID that carries several; texts that hold no
// number of a unit that converts stay as they are.
QString ShownPidValue(int pid, const QString& metricText);
// The unit of pid's row in the system in use.
QString ShownPidUnit(int pid);

// After the unit system changed: each row's unit that of the system in use,
// and the value of a row whose unit changed cleared (not read).
void ShowUnitsIn(TSensorTable& table);

// After service $01 told what the car supports: each row is supported, and
// polled, exactly when its PID is.
void CopySupportedPids(const TSupportedPids& supported, TSensorTable& table);

// The value text of pid (1 to $C4) from a reply whose data byte A stands at
// the 1-based position firstPos; "Error" for an item without decoding. Raises
// EConvertError when the reply lacks the digits an item of $01 to $1D needs;
// an item from $1E on whose answer has not its length gives "Error", and
// DecodeFailure() tells why.
QString DecodePidValue(int pid, const QString& reply, int firstPos);
// Why the last DecodePidValue in this thread gave "Error"; empty otherwise.
QString DecodeFailure();

struct TAnswers;
// When several ECUs answered pid and the one at source gave the value shown,
// the log says so if their values differ and no header tells which is the
// engine (NoteDifferentValues); an answer that does not convert is given as
// its digits. Returns whether that was so: values that differ, no sender known.
bool NoteOtherAnswers(const QString& request, int pid, const QString& shown, const TAnswers& answers,
                      qsizetype source, int firstPos);

// For an ELM327 without headers whose ECUs gave values of pid that differ:
// the value of the engine's answer to request, asked again with the chip
// hearing the engine alone (ExchangeEngineAlone), the answer's code (the
// response code, the PID and a frame) given; "Error" with *reason when the
// chip cannot do that or the engine did not answer. Raises EConvertError as
// DecodePidValue does.
QString EngineAloneValue(const QString& request, int pid, const QString& code, int firstPos, QString* reason);
// Why the last value ReadPidValue gave in this thread is "Error" when that
// is for want of headers (EngineAloneValue) or the answer did not have the
// PID's layout (DecodeFailure); empty otherwise.
QString LastValueRemark();
// The ECU's answer that the last value ReadPidValue gave in this thread was
// decoded from, to decode it again in other units; empty when none was.
QString LastValueAnswer();

// The value read of services $01 and $02: value := "Error", or "N/A" for
// PID 0; nothing is sent unless service is serviceNumber and the PID has a
// decoding. A non-empty frame is sent after the PID, and the reply then
// carries the frame number in front of the data bytes. failure, when given,
// is set to why a value sent for is "Error" ("no answer after response
// pending", a garbled line, the chip's words).
void ReadPidValue(std::int64_t serviceNumber, const QString& service, const QString& pid,
                  const QString& frame, QString& value, QString* failure = nullptr);
