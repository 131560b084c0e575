// The results of the on-board monitor tests with the limits the ECU applied:
// service $05 (oxygen sensor tests of cars that do not speak CAN) and service
// $06 in its two forms (a test value and one limit off CAN; records of test,
// unit and scaling, value, minimum and maximum on CAN).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <span>

#include "j1979/ChipFamily.h"
#include "j1979/CodeList.h"

// PASS and FAIL only where the ECU sent both the value and the limits it
// judged it by; None where it did not (a constant, a raw value whose scaling
// is not known, a test not read).
enum class TTestVerdict { None, Pass, Fail };

struct TMonitorTest {
    int Service = 6;  // 5 or 6
    QString Monitor;  // "O2 Sensor Bank 1 - Sensor 1", "Catalyst Monitor Bank 1"
    QString Test;     // "Rich to lean sensor threshold voltage", "Test $80"
    // false: the ECU gave no result for a test it said it has, or one the
    // program cannot read (a reply cut short, a unit it does not know); Value
    // is then "not read" and Note says why.
    bool Read = true;
    // false: value, minimum and maximum all zero, which J1979 gives a test
    // that has not run to its end since the codes were cleared: no verdict.
    bool Completed = true;
    // The address of the ECU that sent it ("7E8", "7E9", "10"); empty when
    // the replies carry no headers.
    QString Ecu;
    QString Value;    // in Unit, with its sign; or the raw number (Note says so)
    QString Minimum;  // empty when the ECU sent no minimum
    QString Maximum;  // empty when the ECU sent no maximum
    QString Unit;
    TTestVerdict Verdict = TTestVerdict::None;
    QString Note;

    QString Name() const { return Monitor + QStringLiteral(" - ") + Test; }
    bool operator==(const TMonitorTest&) const = default;
};

// What a read of the test results found: the tests, a confirmed "the car
// reports none" (Read with no tests), or not read with its reason.
struct TMonitorTests {
    bool Read = false;
    QString Reason;
    QList<TMonitorTest> Tests;

    int Count(TTestVerdict verdict) const;
    int NotReadCount() const;
    int NotCompletedCount() const;
};

inline const QString& strTestNotRead = strNotRead;
inline const QString strTestNotCompleted = QStringLiteral("not completed");
QString VerdictText(TTestVerdict verdict);  // "PASS", "FAIL" or empty
// What a test's result column shows: "PASS", "FAIL", "not completed", "not
// read" or empty (nothing to judge by).
QString ResultText(const TMonitorTest& test);
// "3 passed, 1 failed", with ", 2 not completed" and ", 1 not read" where
// there are such tests.
QString MonitorTestsCounts(const TMonitorTests& tests);
// "Monitor tests: 3 passed, 1 failed", "... the car reports none" or
// "... not read (reason)": the line of the O2 Sensors page and the report.
QString MonitorTestsLine(const TMonitorTests& tests);

// One O2 sensor as PID $13 or $1D names it: its number in service $05
// requests (1 to 8, the bit of the PID plus one) and its place.
struct TO2Sensor {
    int Number = 0;
    QString Name;  // "O2 Sensor Bank 1 - Sensor 1"
    int Pid = 0;   // its service $01 PID, $14 to $1B
    bool operator==(const TO2Sensor&) const = default;
};
// The sensors byte A of PID $13 (two banks of four) or $1D (four banks of
// two, when fourBanks) reports, in bit order.
QList<TO2Sensor> O2SensorsOf(int locations, bool fourBanks);
// Sends "0113" or "011D", whichever Mode01's bitmap has, and gives its sensors;
// none when neither is supported or the answer did not come, and then reason
// (where given) says which ("the car supports neither PID $13 nor PID $1D",
// "no answer to 0113 (no data)").
QList<TO2Sensor> ReadO2Sensors(QString* reason = nullptr);

// The IDs a bitmap answer supports: message is code (with the bitmap's own
// ID, "4600", "4500" and the sensor) and four bytes; base is the bitmap's ID,
// so bit 7 of the first byte is base + 1. Empty for anything else.
QList<int> DecodeSupportedIds(const QStringList& messages, const QString& code, int base);

// The SAE J1979 unit and scaling of a CAN service $06 record. Known: a raw
// value of two bytes (unsigned, or two's complement for the IDs from $81)
// becomes value text and unit. Unknown: the raw number.
struct TScaledValue {
    bool Known = false;
    QString Text;
    QString Unit;
};
TScaledValue ScaleTestValue(int unitAndScalingId, int raw);

// One row of J1979's table of unit and scaling IDs: value = raw x Scale +
// Offset, raw two's complement where Signed; Boolean: 0 false, else true.
struct TUnitScalingRow {
    int Id;
    double Scale;
    double Offset;
    const char* Unit;  // UTF-8
    int Decimals;
    bool Signed;
    bool Boolean = false;
};
std::span<const TUnitScalingRow> UnitScalingTable();

// Names of the standard monitor IDs (MIDs) and test IDs; "MID $xx" and
// "Test $xx" for those a manufacturer defines.
QString MonitorName(int mid);
QString TestName(int tid);

// One sensor's answer to "05 TID SENSOR": "45", the TID, the sensor, the test
// value, the minimum and the maximum, one byte each. TIDs $01 to $0A are
// scaled as SAE J1979 gives them; $01 to $04 are constants, judged by no
// limit; others are shown raw.
QList<TMonitorTest> DecodeO2SensorTests(const QStringList& messages, int tid, const TO2Sensor& sensor);

// The answers to "06 ID": off CAN (layout KLine) "46", the TID, the component
// ID whose bit 7 says whether the limit is a minimum, the value and the limit
// (two bytes each); on CAN "46" and records of nine bytes, each with its own
// MID (MID, TID, unit and scaling ID, value, minimum, maximum), as SAE J1979
// lays them on ISO 15765-4. Unknown takes the form from the length, which
// tells them apart (7 bytes off CAN, 1 + 9n on CAN). A message of neither
// length gives one test not read; a record of another MID is left out and
// the activity log says so. senders: beside each message its ECU's address
// (TEcuMessages::Senders), which each test keeps; may be empty.
QList<TMonitorTest> DecodeTestResults(const QStringList& messages, int id, TReplyLayout layout,
                                      const QStringList& senders = {});

// Sends the requests: with $05 for every O2 sensor of PID $13 or $1D (sensor
// PIDs as Mode01 found them) when the car does not speak CAN, then the
// supported IDs of $06 and each of them.
TMonitorTests ReadMonitorTests();
// The same with the O2 sensors already read (ReadO2Sensors). stopped, where
// given, is asked before each request; once it says yes no more are made and
// the result, with the tests read so far, is not read ("stopped before the end").
TMonitorTests ReadMonitorTests(const QList<TO2Sensor>& sensors, const std::function<bool()>& stopped = {});
inline const QString strTestsStopped = QStringLiteral("stopped before the end");
