// torqlyn-cli --json: what a command read, as one JSON object on one line,
// for scripts. Every value carries its number(s) and unit where it has them
// and the text the plain output shows; what could not be read says so in a
// "state" field with its "reason", never as a value.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include "j1979/CodeList.h"

struct TCodeList;
struct TMonitorTests;
struct TMonitorStatus;

namespace CliJson {

inline const QString kRead = QStringLiteral("read");
inline const QString kNone = QStringLiteral("none");
// The words of the shown texts.
inline const QString& kNotRead = strNotRead;
inline const QString& kMayBeIncomplete = strMayBeIncomplete;
inline const QString kNotAvailable = QStringLiteral("not available");

// One value: pid, name, its state; when read its number ("value", or
// "values" where the text holds several), unit and text. reason, when not
// empty, makes it "not read" whatever value holds.
QJsonObject Value(const QString& pid, const QString& name, const QString& value, const QString& unit,
                  const QString& text, const QString& reason);
// A list of trouble codes with its state and each code's descriptions.
QJsonObject CodeList(const QString& name, const TCodeList& list);
QJsonObject Status(const TMonitorStatus& status, bool answered, const QString& failure,
                   const QString& obdType);
QJsonObject Tests(const TMonitorTests& tests);
// An item of service $09: its texts, or "not read" with its reason, or
// "not available" when the car does not list it.
QJsonObject VehicleInfo(const QStringList& texts, const QString& notRead, bool available);

// Writes object as one compact line.
void Write(QTextStream& out, const QString& command, QJsonObject object);
QString Line(const QJsonObject& object);

}  // namespace CliJson
