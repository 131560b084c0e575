#include "j1979/DashBoard.h"

#include <algorithm>
#include <vector>

#include "j1979/LivePolling.h"
#include "j1979/SensorTable.h"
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

namespace {

QString TDashBoardValues::*const kTexts[kDashDials] = {
    &TDashBoardValues::KmhValue, &TDashBoardValues::RpmValue, &TDashBoardValues::WaterValue,
    &TDashBoardValues::LoadValue};
bool TDashBoardValues::*const kFlags[kDashDials] = {&TDashBoardValues::KmhOn, &TDashBoardValues::RpmOn,
                                                    &TDashBoardValues::WaterOn, &TDashBoardValues::LoadOn};

}  // namespace

std::array<TDialQuantity, kDashDials> TDashBoard::Quantities() const {
    QMutexLocker lock(&mutex_);
    return quantities_;
}

void TDashBoard::SetQuantity(int dial, const TDialQuantity& quantity) {
    if (dial < 0 || dial >= kDashDials)
        return;
    QMutexLocker lock(&mutex_);
    if (quantities_[static_cast<std::size_t>(dial)] == quantity)
        return;
    quantities_[static_cast<std::size_t>(dial)] = quantity;
    values_.*kTexts[dial] = QString();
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

QString PidHex(int pid) {
    return QStringLiteral("%1").arg(pid, 2, 16, QLatin1Char('0')).toUpper();
}

// The numbers of PIDs $01 to $20, by SAE J1979's scalings: the lowest and the
// highest value a reply can carry.
struct TFirstRange {
    int pid;
    double minimum;
    double maximum;
};
constexpr TFirstRange kFirstRanges[] = {
    {0x04, 0, 100},     {0x05, -40, 215}, {0x06, -100, 99.2}, {0x07, -100, 99.2},  {0x08, -100, 99.2},
    {0x09, -100, 99.2}, {0x0A, 0, 765},   {0x0B, 0, 255},     {0x0C, 0, 16383.75}, {0x0D, 0, 255},
    {0x0E, -64, 63.5},  {0x0F, -40, 215}, {0x10, 0, 655.35},  {0x11, 0, 100},      {0x1F, 0, 65535},
};

// PIDs $14 to $1B carry the sensor's voltage and its fuel trim in one text.
bool IsO2Sensor(int pid) {
    return pid >= 0x14 && pid <= 0x1B;
}

std::vector<TDialChoice> MakeDialChoices() {
    std::vector<TDialChoice> choices;
    const auto& table = PidTable();
    for (const TPidInfo& row : table) {
        const QString name = *row.Name;
        if (const auto* first = std::find_if(std::begin(kFirstRanges), std::end(kFirstRanges),
                                             [&](const TFirstRange& r) { return r.pid == row.Pid; });
            first != std::end(kFirstRanges)) {
            const QString unit = row.Pid == 0x1F ? QStringLiteral("s") : *row.Unit;
            choices.push_back({{row.Pid, -1}, name, unit, first->minimum, first->maximum, row.Pid});
            continue;
        }
        if (IsO2Sensor(row.Pid)) {
            choices.push_back(
                {{row.Pid, 0}, name + QStringLiteral(": voltage"), QStringLiteral("V"), 0, 1.275, row.Pid});
            choices.push_back({{row.Pid, 1},
                               name + QStringLiteral(": fuel trim"),
                               QStringLiteral("%"),
                               -100,
                               99.2,
                               row.Pid});
            continue;
        }
        // From $21 on a PID made of numbers is offered number by number;
        // one decoded by a text of its own (bit fields, the fuel type) or
        // shown raw has none.
        if (row.Pid < 0x21 || row.Parts.empty())
            continue;
        const bool single = row.Parts.size() == 1 && row.Parts.front().Caption.isEmpty();
        for (std::size_t i = 0; i < row.Parts.size(); ++i) {
            const TValuePart& part = row.Parts[i];
            const double low = part.Value(part.RawMin());
            const double high = part.Value(part.RawMax());
            if (single)
                choices.push_back(
                    {{row.Pid, -1}, name, *row.Unit, std::min(low, high), std::max(low, high), row.Pid});
            else
                choices.push_back({{row.Pid, static_cast<int>(i)},
                                   name + QStringLiteral(": ") + part.Caption,
                                   part.Unit,
                                   std::min(low, high),
                                   std::max(low, high),
                                   0});
        }
    }
    return choices;
}

}  // namespace

const std::vector<TDialChoice>& DialChoices() {
    static const std::vector<TDialChoice> choices = MakeDialChoices();
    return choices;
}

const TDialChoice* DialChoiceOf(const TDialQuantity& quantity) {
    for (const TDialChoice& c : DialChoices())
        if (c.Quantity == quantity)
            return &c;
    return nullptr;
}

TDialQuantity DefaultDialQuantity(int dial) {
    constexpr int kPids[kDashDials] = {0x0D, 0x0C, 0x05, 0x04};
    return {dial >= 0 && dial < kDashDials ? kPids[dial] : 0x0D, -1};
}

QString DialText(const TDialQuantity& quantity, const QString& pidText) {
    if (quantity.Part < 0 && quantity.Pid != 0x1F)
        return pidText;
    if (pidText.trimmed().isEmpty() || pidText == strError || pidText == strNotAvailable)
        return pidText;
    // "123 s"
    if (quantity.Pid == 0x1F)
        return pidText.endsWith(QLatin1String(" s")) ? pidText.chopped(2) : pidText;
    // "0.450V - 12.5%", "0.040V - not used"
    if (IsO2Sensor(quantity.Pid)) {
        const qsizetype dash = pidText.indexOf(QLatin1String(" - "));
        if (dash < 0)
            return pidText;
        QString number = quantity.Part == 0 ? pidText.left(dash) : pidText.mid(dash + 3);
        const QChar unit = quantity.Part == 0 ? QLatin1Char('V') : QLatin1Char('%');
        if (!number.endsWith(unit))
            return strNotAvailable;
        number.chop(1);
        return number;
    }
    // "caption number unit, caption number unit": only the parts the answer reports.
    if (quantity.Pid < 1 || quantity.Pid > kLastPid)
        return strNotAvailable;
    const TPidInfo& row = PidTable()[static_cast<std::size_t>(quantity.Pid - 1)];
    if (quantity.Part >= static_cast<int>(row.Parts.size()))
        return strNotAvailable;
    const QString caption = row.Parts[static_cast<std::size_t>(quantity.Part)].Caption + QLatin1Char(' ');
    for (const QString& piece : pidText.split(QStringLiteral(", ")))
        if (piece.startsWith(caption))
            return piece.mid(caption.size()).section(QLatin1Char(' '), 0, 0);
    return strNotAvailable;
}

void PollDashBoard(TDashBoard& dashBoard) {
    // The order of the requests on the line, as the dials were first asked.
    constexpr int kOrder[kDashDials] = {RpmDial, KmhDial, WaterDial, LoadDial};
    const TDashBoardValues now = dashBoard.Values();
    const std::array<TDialQuantity, kDashDials> quantities = dashBoard.Quantities();
    QStringList pids;
    // The dials each PID read goes to.
    std::vector<std::vector<int>> dialsOf;
    for (int dial : kOrder) {
        if (!(now.*kFlags[dial]))
            continue;
        const TDialQuantity& q = quantities[static_cast<std::size_t>(dial)];
        const QString pid = PidHex(q.Pid);
        const qsizetype at = pids.indexOf(pid);
        if (at >= 0) {
            dialsOf[static_cast<std::size_t>(at)].push_back(dial);
            continue;
        }
        pids << pid;
        dialsOf.push_back({dial});
    }
    std::vector<bool> stored(pids.size(), false);
    const auto store = [&](qsizetype i, const QString& text) {
        stored[static_cast<std::size_t>(i)] = true;
        dashBoard.ChangeDials([&](TDashBoardValues& v,
                                  const std::array<TDialQuantity, kDashDials>& shownNow) {
            for (int dial : dialsOf[static_cast<std::size_t>(i)]) {
                // A dial whose quantity was changed meanwhile waits for its own read.
                if (!(shownNow[static_cast<std::size_t>(dial)] == quantities[static_cast<std::size_t>(dial)]))
                    continue;
                const QString shown = DialText(quantities[static_cast<std::size_t>(dial)], text);
                v.*kTexts[dial] = shown;
                if (shown == strNotAvailable)
                    v.*kFlags[dial] = false;
            }
        });
    };
    try {
        ReadLiveValues(pids, store);
    } catch (...) {
        // A read that failed to convert, or the port: what was not read says so.
        for (qsizetype i = 0; i < pids.size(); ++i)
            if (!stored[static_cast<std::size_t>(i)])
                store(i, strError);
        throw;
    }
}
