#include "j1979/SensorTable.h"

#include <algorithm>
#include <optional>

#include "j1979/EcuMessages.h"
#include "j1979/EcuSenders.h"
#include "j1979/Helpers.h"
#include "j1979/NumberFormat.h"
#include "j1979/SensorTexts.h"
#include "j1979/ServiceObjects.h"
#include "j1979/const_str.h"
#include "link/ActivityLog.h"
#include "link/LinkTexts.h"
#include "link/OBD_ComPort.h"

TSensorTable* SensorTable = nullptr;
TSensorTable* FreezeSensorTable = nullptr;

std::mutex& SensorValueLock() {
    static std::mutex lock;
    return lock;
}

int TDataBytes::A() const {
    return HexGroupAt(reply_, pos_);
}
int TDataBytes::B() const {
    return HexGroupAt(reply_, pos_ + 2);
}
int TDataBytes::AB() const {
    return HexGroupAt(reply_, pos_, 4);
}

namespace {

using TBitTexts = std::array<const char*, 8>;

// Bits of A from 0 up; the highest set bit that has a text wins.
QString HighestBitText(int a, const TBitTexts& texts) {
    QString value = strError;
    for (unsigned bit = 0; bit < 8; ++bit) {
        if (texts[bit] != nullptr && IsBitSet(a, bit)) {
            value = QString::fromLatin1(texts[bit]);
        }
    }
    return value;
}

constexpr TBitTexts kFuelSystemTexts{"open loop",       "closed loop",       "open loop driving",
                                     "open loop fault", "closed loop fault", "reserved",
                                     "reserved",        "reserved"};
constexpr TBitTexts kSecondaryAirTexts{"air upstream cat", "air downstream cat", "air off"};
constexpr TBitTexts kO2LocationTexts{"O2 location 1-1", "O2 location 1-2", "O2 location 1-3",
                                     "O2 location 1-4", "O2 location 2-1", "O2 location 2-2",
                                     "O2 location 2-3", "O2 location 2-4"};

// Index = A; 0 and 14 and above are not defined here.
constexpr std::array<const char*, 14> kObdTypeTexts{nullptr,
                                                    "OBD II (California ARB)",
                                                    "OBD (Federal EPA)",
                                                    "OBD and OBD II",
                                                    "OBD I",
                                                    "Not OBD compliant",
                                                    "EOBD",
                                                    "EOBD and OBD II",
                                                    "EOBD and OBD",
                                                    "EOBD, OBD and OBD II",
                                                    "JOBD",
                                                    "JOBD and OBD II",
                                                    "JOBD and EOBD",
                                                    "JOBD, EOBD, and OBD II"};

// The integer part of each formula is computed first, then the real constant
// is applied, so that e.g. (A - 128) * 100 / 128 rounds like the ECU means it.
QString FuelSystem(const TDataBytes& d) {
    return HighestBitText(d.A(), kFuelSystemTexts);
}
QString Percent255(const TDataBytes& d) {
    return FormatFixed(d.A() * 100 / 255.0, 4, 1);
}
QString Temperature(const TDataBytes& d) {
    return FormatInt(d.A() - 40);
}
QString FuelTrim(const TDataBytes& d) {
    return FormatFixed((d.A() - 128) * 100 / 128.0, 3, 1);
}
QString PlainA(const TDataBytes& d) {
    return FormatInt(d.A());
}
// SAE J1979 counts the fuel pressure in steps of 3 kPa (0 to 765 kPa).
QString FuelPressure(const TDataBytes& d) {
    return FormatInt(d.A() * 3);
}
QString EngineSpeed(const TDataBytes& d) {
    return FormatFixed(d.AB() / 4.0, 5, 0);
}
QString TimingAdvance(const TDataBytes& d) {
    return FormatFixed(d.A() * 0.5 - 64, 2, 0);
}
QString AirFlow(const TDataBytes& d) {
    return FormatFixed(d.AB() * 0.01, 3, 2);
}
QString Throttle(const TDataBytes& d) {
    return FormatFixed(d.A() * 0.3922, 3, 1);
}
QString SecondaryAir(const TDataBytes& d) {
    return HighestBitText(d.A(), kSecondaryAirTexts);
}
QString O2Location(const TDataBytes& d) {
    return HighestBitText(d.A(), kO2LocationTexts);
}
QString O2Sensor(const TDataBytes& d) {
    const int a = d.A();
    const int b = d.B();
    return FormatFixed(a * 0.005, 1, 3) + QStringLiteral("V - ") + FormatFixed((b - 128) * 0.7812, 3, 1) +
           QLatin1Char('%');
}
QString ObdType(const TDataBytes& d) {
    const int a = d.A();
    if (a <= 0 || a >= static_cast<int>(kObdTypeTexts.size())) {
        return strNotAvailable;
    }
    return QString::fromLatin1(kObdTypeTexts[static_cast<std::size_t>(a)]);
}

// $01 and $02 are read through the monitor status and the code lists; $1E to
// $20 have no decoding.
const std::array<TPidInfo, 32> kPidTable{{
    {0x01, &strPidName01, &strPidUnit01, false, 4, nullptr},
    {0x02, &strPidName02, &strPidUnit02, false, 2, nullptr},
    {0x03, &strPidName03, &strPidUnit03, true, 2, FuelSystem},
    {0x04, &strPidName04, &strPidUnit04, true, 1, Percent255},
    {0x05, &strPidName05, &strPidUnit05, true, 1, Temperature},
    {0x06, &strPidName06, &strPidUnit06, true, 1, FuelTrim},
    {0x07, &strPidName07, &strPidUnit07, true, 1, FuelTrim},
    {0x08, &strPidName08, &strPidUnit08, true, 1, FuelTrim},
    {0x09, &strPidName09, &strPidUnit09, true, 1, FuelTrim},
    {0x0A, &strPidName0A, &strPidUnit0A, true, 1, FuelPressure},
    {0x0B, &strPidName0B, &strPidUnit0B, true, 1, PlainA},
    {0x0C, &strPidName0C, &strPidUnit0C, true, 2, EngineSpeed},
    {0x0D, &strPidName0D, &strPidUnit0D, true, 1, PlainA},
    {0x0E, &strPidName0E, &strPidUnit0E, true, 1, TimingAdvance},
    {0x0F, &strPidName0F, &strPidUnit0F, true, 1, Temperature},
    {0x10, &strPidName10, &strPidUnit10, true, 2, AirFlow},
    {0x11, &strPidName11, &strPidUnit11, true, 1, Throttle},
    {0x12, &strPidName12, &strPidUnit12, true, 1, SecondaryAir},
    {0x13, &strPidName13, &strPidUnit13, true, 1, O2Location},
    {0x14, &strPidName14, &strPidUnit14, true, 2, O2Sensor},
    {0x15, &strPidName15, &strPidUnit15, true, 2, O2Sensor},
    {0x16, &strPidName16, &strPidUnit16, true, 2, O2Sensor},
    {0x17, &strPidName17, &strPidUnit17, true, 2, O2Sensor},
    {0x18, &strPidName18, &strPidUnit18, true, 2, O2Sensor},
    {0x19, &strPidName19, &strPidUnit19, true, 2, O2Sensor},
    {0x1A, &strPidName1A, &strPidUnit1A, true, 2, O2Sensor},
    {0x1B, &strPidName1B, &strPidUnit1B, true, 2, O2Sensor},
    {0x1C, &strPidName1C, &strPidUnit1C, false, 1, ObdType},
    {0x1D, &strPidName1D, &strPidUnit1D, true, 1, O2Location},
    {0x1E, &strPidName1E, &strPidUnit1E, true, 1, nullptr},
    {0x1F, &strPidName1F, &strPidUnit1F, false, 2, nullptr},
    {0x20, &strPidName20, &strPidUnit20, false, 4, nullptr},
}};

}  // namespace

const std::array<TPidInfo, 32>& PidTable() {
    return kPidTable;
}

void InitSensorTable(TSensorTable& table) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        const TPidInfo& info = kPidTable[i];
        TSensorData& row = table[i];
        row.PID = info.Pid;
        row.PIDText = QStringLiteral("%1").arg(info.Pid, 2, 16, QLatin1Char('0')).toUpper().left(2);
        row.Name = info.Name->left(127);
        row.Unit = info.Unit->left(10);
        // Never read: shown empty, so that no start value passes for a measurement.
        row.Value.clear();
        row.Listed = info.Listed;
        row.Enabled = false;
        row.Supported = false;
    }
}

void CopySupportedPids(const TSupportedPids& supported, TSensorTable& table) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i].Supported = supported[static_cast<int>(i)];
        table[i].Enabled = supported[static_cast<int>(i)];
    }
}

QString DecodePidValue(int pid, const QString& reply, int firstPos) {
    if (pid < 1 || pid > static_cast<int>(kPidTable.size())) {
        return strError;
    }
    const TPidDecoder decode = kPidTable[static_cast<std::size_t>(pid - 1)].Decode;
    return decode == nullptr ? strError : decode(TDataBytes(reply, firstPos));
}

bool NoteOtherAnswers(const QString& request, int pid, const QString& shown, const TAnswers& answers,
                      qsizetype source, int firstPos) {
    if (answers.Messages.size() < 2)
        return false;
    QStringList values{shown};
    for (qsizetype i = 0; i < answers.Messages.size(); ++i) {
        if (i == source)
            continue;
        try {
            values << DecodePidValue(pid, answers.Messages[i], firstPos);
        } catch (const EConvertError&) {
            values << answers.Messages[i];
        }
    }
    NoteDifferentValues(request, values, answers.Senders);
    const bool senderKnown = std::any_of(answers.Senders.cbegin(), answers.Senders.cend(),
                                         [](const QString& sender) { return !sender.isEmpty(); });
    return !senderKnown && values.count(values.first()) != values.size();
}

namespace {
thread_local QString lastValueRemark;
}  // namespace

QString LastValueRemark() {
    return lastValueRemark;
}

QString EngineAloneValue(const QString& request, int pid, const QString& code, int firstPos,
                         QString* reason) {
    const std::optional<TElmReply> reply = ExchangeEngineAlone(request);
    if (!reply) {
        *reason = QStringLiteral(
            "several ECUs answer with different values and the interface gives no headers "
            "to tell the engine's");
        return strError;
    }
    const TAnswers answers = AnswersTo(SplitReplyInUse(reply->Lines), code);
    if (answers.Messages.size() != 1) {
        *reason = answers.Messages.isEmpty()
                      ? QStringLiteral(
                            "several ECUs answer with different values and the engine alone did not "
                            "answer")
                      : QStringLiteral(
                            "several ECUs answer with different values, also with the interface "
                            "hearing the engine alone");
        return strError;
    }
    const QString value = DecodePidValue(pid, answers.Messages.first(), firstPos);
    WriteLogEvent(QStringLiteral(" - %1: the engine's value, heard alone: %2").arg(request, value.trimmed()));
    return value;
}

namespace {

// "7F0112" as the chip printed it, "7F 01 12".
QString spacedBytes(const QString& digits) {
    QStringList bytes;
    for (qsizetype i = 0; i < digits.size(); i += 2) bytes << digits.mid(i, 2);
    return bytes.join(QLatin1Char(' '));
}

}  // namespace

void ReadPidValue(std::int64_t serviceNumber, const QString& service, const QString& pid,
                  const QString& frame, QString& value, QString* failure) {
    value = strError;
    lastValueRemark.clear();
    QString why;
    struct TSayWhy {
        QString& why;
        QString* failure;
        ~TSayWhy() {
            if (failure)
                *failure = why;
        }
    } sayWhy{why, failure};
    if (HexToInt(service) != serviceNumber) {
        return;
    }
    const std::int64_t n = HexToInt(pid);
    if (n == 0) {
        value = strNotAvailable;
        return;
    }
    if (n < 1 || n > 0x1D || kPidTable[static_cast<std::size_t>(n - 1)].Decode == nullptr) {
        return;
    }
    // The value comes from the engine's answer (ValueSourceIndex), and of a
    // freeze frame this frame's: an answer for another frame is not taken.
    const QString request = service + pid + frame;
    const TElmReply reply = ExchangeObd(request);
    const TEcuMessages split = SplitReplyInUse(reply.Lines);
    const TAnswers answers = AnswersTo(split, QLatin1Char('4') + service.mid(1, 1) + pid + frame);
    // Never another ECU's value when the one it comes from failed.
    const qsizetype source = ValueSourceOf(split, answers, service, static_cast<int>(n), why);
    if (source < 0) {
        const QString refused = FirstAnswer(split.Messages, QStringLiteral("7F") + service);
        if (why.isEmpty() && !reply.IsOk())
            why = FailedReplyText(reply);
        else if (why.isEmpty() && !refused.isEmpty())
            why = QStringLiteral("negative response %1").arg(spacedBytes(refused));
        else if (why.isEmpty() && split.Unread > 0)
            why = QStringLiteral("the answer \"%1\" is cut short or garbled").arg(split.FirstUnread);
        else if (why.isEmpty())
            why = QStringLiteral("no answer for this PID");
        return;
    }
    const int firstPos = frame.isEmpty() ? 5 : 7;
    value = DecodePidValue(static_cast<int>(n), answers.Messages[source], firstPos);
    // Behind an ELM327 without headers the first answer may be another
    // ECU's; the ELM323 keeps showing it, with the log's word.
    if (NoteOtherAnswers(request, static_cast<int>(n), value, answers, source, firstPos) &&
        ChipFamily == TChipFamily::Elm327)
        value =
            EngineAloneValue(request, static_cast<int>(n), QLatin1Char('4') + service.mid(1, 1) + pid + frame,
                             firstPos, &lastValueRemark);
}

void TMode01::ReadCurrentData(const QString& service, const QString& pid, QString& value) {
    ReadPidValue(1, service, pid, QString(), value, &ValueFailure);
}
