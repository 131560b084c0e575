#include "j1979/LivePolling.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "j1979/BringUp.h"
#include "j1979/ChipFamily.h"
#include "j1979/CodeList.h"
#include "j1979/EcuMessages.h"
#include "j1979/EcuSenders.h"
#include "j1979/Helpers.h"
#include "j1979/SensorTable.h"
#include "j1979/const_str.h"
#include "link/ActivityLog.h"
#include "link/LinkTexts.h"
#include "link/OBD_ComPort.h"

TPollingSettings PollingSettings;
TPollingClock PollingClock;

qint64 PollingNowMs() {
    if (PollingClock.now)
        return PollingClock.now();
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

namespace {

// The K-line's (and J1850's) least time between the ECUs' answer and the next
// request (ISO 9141-2, ISO 14230-4 P3).
constexpr qint64 kP3Ms = 55;
// ST in 4 ms units: the chip's default, and the fast polling one (52 ms).
constexpr int kDefaultSt = 0x32;
constexpr int kFastSt = 0x0D;
// PIDs a CAN request may carry (ISO 15765-4).
constexpr int kMaxPidsPerRequest = 6;
// A PID whose multi-PID answers went wrong this often is asked on its own.
constexpr int kGroupFailuresAllowed = 2;

struct TPidState {
    int ecus = 0;  // ECUs that answer it; 0 while not learnt
    int groupFailures = 0;
};

struct TEngine {
    std::mutex lock;
    std::map<int, TPidState> pids;
    bool chipSetUp = false;
    bool countDigit = true;  // until the chip answers "?" to one
    bool multiPid = true;    // until the chip answers "?" to a multi-PID request
    bool bitmapsRead = false;
    std::vector<quint32> bitmaps;  // one per ECU that answered "0100": PIDs $01-$20
    bool fastPollOn = false;
    // For the floor: when the last request went out and its reply ended, and
    // how long the chip itself waited after the ECUs' last answer.
    qint64 lastRequestMs = -1;
    qint64 lastReplyMs = -1;
    qint64 chipTailMs = 0;
    // While a caller takes a reply that does not convert as one failed value:
    // why the value last made "Error" is.
    bool keepGoing = false;
    QString failure;
    // Resets of the chip seen since the run began, and for the reply just
    // read, what the values it was asked for read as ("the interface reset
    // itself ..."); empty when the chip did not reset.
    int resets = 0;
    QString resetFailure;
    // The link did not come up again after a reset: why, for the values not asked.
    bool linkOwed = false;
    QString owedFailure;
    bool headersWanted = false;  // the headers were on before the reset

    void Forget() {
        pids.clear();
        chipSetUp = false;
        countDigit = true;
        multiPid = true;
        bitmapsRead = false;
        bitmaps.clear();
        lastRequestMs = lastReplyMs = -1;
        chipTailMs = 0;
    }
};

TEngine& Engine() {
    static TEngine engine;
    return engine;
}

qint64 NowMs() {
    return PollingNowMs();
}

bool OnCan() {
    return ChipFamily == TChipFamily::Elm327 && IsCanProtocol(ObdProtocol);
}

bool Learning() {
    return ChipFamily == TChipFamily::Elm327 && !PollingSettings.PlainPoll && !DemoMode;
}

// Waits until the bus may take the next request: on CAN the request rate, on
// the K-line and J1850 P3 after the ECUs' last answer (less what the chip
// already waited after it). A chip that answers at once (a replay, a
// simulator without pacing, an adapter that buffers) gets the same floor: the
// bus behind it, if there is one, needs it all the same, and without it the
// loop would ask thousands of times a second and keep the program busy.
void HoldFloor(TEngine& e) {
    qint64 due = 0;
    if (OnCan()) {
        if (e.lastRequestMs >= 0)
            due = e.lastRequestMs + 1000 / std::max(1, PollingSettings.MaxRate);
    } else if (e.lastReplyMs >= 0) {
        due = e.lastReplyMs + std::max<qint64>(0, kP3Ms - e.chipTailMs);
    }
    const qint64 left = due - NowMs();
    if (left <= 0)
        return;
    if (PollingClock.wait)
        PollingClock.wait(left);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(left));
}

// Brings the link up again after the chip reset itself and forgets what the
// run learnt; false, with the link owed, when it did not come up: the values
// are then not asked until it has (each cycle tries again), since a chip in
// an unknown state (echo on, headers off) could give another ECU's value.
bool BringUpAgain(TEngine& e, QString& why) {
    const TBringUpOutcome link = BringUpLink({});
    e.Forget();
    e.fastPollOn = false;  // a reset puts ST back to its default
    // Headers that were on before the reset must be on again: without them a
    // second ECU's answer could pass for the engine's.
    const bool headersLost = link.Ok() && e.headersWanted && !HeadersOn;
    e.linkOwed = !link.Ok() || headersLost;
    if (!e.linkOwed) {
        WriteLogEvent(QStringLiteral(" - The link is up again after the interface's reset"));
        return true;
    }
    why = headersLost    ? QStringLiteral("the headers could not be switched on again")
          : link.Failure ? BringUpStepName(link.Failure->Step) + QStringLiteral(": ") + link.Failure->Reason
                         : QStringLiteral("no ECU answers");
    WriteLogEvent(QStringLiteral(" - The link could not be brought up again after the interface's reset: ") +
                  why);
    e.owedFailure = QStringLiteral("the link is not up again since the interface reset itself (") + why +
                    QLatin1Char(')');
    return false;
}

// The chip reset itself in place of an answer: it forgot echo, line feeds,
// headers, the protocol and what polling set, so every reply after it would
// be read wrongly. The link is brought up again at once, before any other
// request, and what the run learnt is learnt again.
void BringUpAfterReset(TEngine& e, const QString& line) {
    ++e.resets;
    WriteLogEvent(
        QStringLiteral(
            " - The interface reset itself during live polling (\"%1\"): bringing the link up again")
            .arg(line));
    if (!e.linkOwed)
        e.headersWanted = HeadersOn;
    QString why;
    const bool up = BringUpAgain(e, why);
    e.resetFailure =
        QStringLiteral("the interface reset itself (\"%1\")").arg(line) +
        (up ? QStringLiteral("; the link was brought up again")
            : QStringLiteral("; the link could not be brought up again (") + why + QLatin1Char(')'));
}

// One exchange of the engine; chipTailMs is what the chip waits after the
// ECUs' last answer before its prompt for this request.
TElmReply Ask(TEngine& e, const QString& command, qint64 chipTailMs, int& requests) {
    HoldFloor(e);
    e.lastRequestMs = NowMs();
    e.resetFailure.clear();
    ++requests;
    TElmReply reply;
    try {
        reply = ExchangeObd(command);
        e.lastReplyMs = NowMs();
        // The chip can have waited no longer than the whole exchange took: one
        // that answered sooner than its ST did not wait it.
        e.chipTailMs = std::min(chipTailMs, e.lastReplyMs - e.lastRequestMs);
    } catch (...) {
        e.lastReplyMs = NowMs();
        e.chipTailMs = 0;
        throw;
    }
    if (const QString line = DemoMode ? QString() : ChipResetLine(reply); !line.isEmpty())
        BringUpAfterReset(e, line);
    return reply;
}

// What the chip waits after the last answer of a request without the count
// digit: ST on an ELM323; an ELM327's adaptive timing may wait less, so none
// is counted on.
qint64 PlainTailMs(const TEngine& e) {
    if (ChipFamily == TChipFamily::Elm327)
        return 0;
    return (e.fastPollOn ? kFastSt : kDefaultSt) * 4;
}

QString PidText(int pid) {
    return QStringLiteral("%1").arg(pid, 2, 16, QLatin1Char('0')).toUpper();
}

// The data bytes a PID's answer carries, 0 when not known.
int DataBytes(int pid) {
    if (pid < 1 || pid > static_cast<int>(PidTable().size()))
        return 0;
    return PidTable()[static_cast<std::size_t>(pid - 1)].DataBytes;
}

// The answers for pid among the messages of a service $01 reply. After a
// request for one PID a message answers it when it starts with its response
// code, as ReadCurrentData takes it. After a request for several a message may
// carry several ("410C1AF80D32"), each cut out as an answer of its own
// ("410C1AF8"); a part whose length is not known, or one cut short, ends the
// message.
// Each answer keeps its sender beside it.
TAnswers AnswersFor(const TEcuMessages& reply, int pid, bool severalAsked) {
    if (!severalAsked)
        return AnswersTo(reply, QStringLiteral("41") + PidText(pid));
    TAnswers answers;
    for (qsizetype m = 0; m < reply.Messages.size(); ++m) {
        const QString& message = reply.Messages[m];
        if (!message.startsWith(QLatin1String("41")))
            continue;
        qsizetype at = 2;
        while (at + 2 <= message.size()) {
            bool ok = false;
            const int part = message.mid(at, 2).toInt(&ok, 16);
            const int bytes = DataBytes(part);
            if (!ok || bytes == 0 || at + 2 + 2 * bytes > message.size())
                break;
            if (part == pid) {
                answers.Messages << QStringLiteral("41") + message.mid(at, 2 + 2 * bytes);
                answers.Senders << reply.SenderOf(m);
                break;
            }
            at += 2 + 2 * bytes;
        }
    }
    return answers;
}

// The value of the answer ValueSourceIndex picks: the engine's. A line
// that made no message (its header's length or check byte wrong) is said
// when no answer came.
QString ValueOf(TEngine& e, int pid, const TAnswers& answers, const TElmReply& reply,
                const TEcuMessages& split) {
    // Whatever came with the reset is not this cycle's value.
    if (!e.resetFailure.isEmpty()) {
        e.failure = e.resetFailure;
        return strError;
    }
    QString failed;
    const qsizetype source = ValueSourceOf(split, answers, QStringLiteral("01"), pid, failed);
    if (!failed.isEmpty()) {
        e.failure = failed;  // never another ECU's value for the engine's
        return strError;
    }
    if (source < 0 && reply.IsOk() && split.Unread > 0) {
        e.failure = strCutShort.arg(split.FirstUnread);
        return strError;
    }
    if (source < 0) {
        e.failure = reply.IsOk() ? strNoAnswerForPid : FailedReplyText(reply);
        return strError;
    }
    const QString& answer = answers.Messages[source];
    QString value;
    try {
        value = DecodePidValue(pid, answer, 5);
    } catch (const EConvertError& error) {
        if (!e.keepGoing)
            throw;
        e.failure = QStringLiteral("the answer \"%1\" does not convert: %2")
                        .arg(answer, QString::fromUtf8(error.what()));
        return strError;
    }
    if (value == strError) {
        e.failure = DecodeFailure().isEmpty() ? QStringLiteral("the answer \"%1\" gives no value").arg(answer)
                                              : DecodeFailure();
        return value;
    }
    const QString request = QStringLiteral("01") + PidText(pid);
    // Behind an ELM327 without headers the first answer may be another ECU's.
    if (NoteOtherAnswers(request, pid, value, answers, source, 5) && ChipFamily == TChipFamily::Elm327) {
        try {
            value = EngineAloneValue(request, pid, QStringLiteral("41") + PidText(pid), 5, &e.failure);
        } catch (const EConvertError& error) {
            if (!e.keepGoing)
                throw;
            e.failure = QStringLiteral("the engine's answer does not convert: %1")
                            .arg(QString::fromUtf8(error.what()));
            return strError;
        }
        if (value == strError && e.failure.isEmpty())
            e.failure = QStringLiteral("the engine's answer gives no value");
    }
    return value;
}

// The plain request, as an ELM323 gets it; its answers teach the number of
// ECUs, never fewer than answered before.
QString AskPlain(TEngine& e, int pid, int& requests) {
    if (e.linkOwed) {
        e.failure = e.owedFailure;
        return strError;
    }
    const QString command = QStringLiteral("01") + PidText(pid);
    const TElmReply reply = Ask(e, command, PlainTailMs(e), requests);
    const TEcuMessages split = SplitReplyInUse(reply.Lines);
    const TAnswers answers = AnswersFor(split, pid, false);
    TPidState& state = e.pids[pid];
    if (answers.Messages.isEmpty() && e.fastPollOn && state.ecus > 0) {
        // It answered before with the normal ST: the shorter one is too short for this car.
        Ask(e, QStringLiteral("ATST%1").arg(kDefaultSt, 2, 16, QLatin1Char('0')).toUpper(), 0, requests);
        e.fastPollOn = false;
        return AskPlain(e, pid, requests);
    }
    // Beside another ECU's answer, one that asked for time or whose line came
    // garbled is one that answers too: a count digit that left it out would
    // end the chip's wait before its answer, and the other ECU's would be all
    // there is. Alone it leaves the PID to be learnt again.
    const qsizetype failed =
        answers.Messages.isEmpty() ? 0 : split.PendingSenders.size() + split.UnreadSenders.size();
    state.ecus = std::max(state.ecus, static_cast<int>(answers.Messages.size() + failed));
    return ValueOf(e, pid, answers, reply, split);
}

// The chip's settings for polling, once a run.
void SetUpChip(TEngine& e, int& requests) {
    if (e.chipSetUp)
        return;
    e.chipSetUp = true;
    if (DemoMode)
        return;
    if (ChipFamily == TChipFamily::Elm327 && !PollingSettings.PlainPoll) {
        // Adaptive timing is the chip's default, but an earlier program may have turned it off.
        Ask(e, QStringLiteral("ATAT1"), 0, requests);
    } else if (ChipFamily == TChipFamily::Elm323 && PollingSettings.FastPoll) {
        const TElmReply reply =
            Ask(e, QStringLiteral("ATST%1").arg(kFastSt, 2, 16, QLatin1Char('0')).toUpper(), 0, requests);
        e.fastPollOn = reply.IsOk() && reply.Text == QLatin1String("OK");
    }
}

// Which ECUs list pid in their bitmap, one bit per ECU; 0 when none does or
// the PID is beyond $20.
quint32 EcusListing(const TEngine& e, int pid) {
    quint32 set = 0;
    if (pid < 1 || pid > 0x20)
        return 0;
    for (std::size_t i = 0; i < e.bitmaps.size() && i < 32; ++i)
        if (e.bitmaps[i] >> (32 - pid) & 1u)
            set |= 1u << i;
    return set;
}

void ReadBitmaps(TEngine& e, int& requests) {
    if (e.bitmapsRead)
        return;
    e.bitmapsRead = true;
    const TElmReply reply = Ask(e, QStringLiteral("0100"), 0, requests);
    const TEcuMessages split = SplitReplyInUse(reply.Lines);
    KeepSenderBitmaps(QStringLiteral("01"), split);
    for (const QString& message : split.Messages) {
        bool ok = false;
        const quint32 bits = message.mid(4, 8).toUInt(&ok, 16);
        if (message.startsWith(QLatin1String("4100")) && message.size() >= 12 && ok)
            e.bitmaps.push_back(bits);
    }
}

struct TGroup {
    std::vector<int> pids;
    std::vector<qsizetype> indexes;
    int ecus = 0;
};

// The learnt PIDs in requests: on CAN those listed by the same ECUs and
// answered by as many share one, up to six; the others go alone.
std::vector<TGroup> Group(const TEngine& e, const std::vector<std::pair<qsizetype, int>>& learnt) {
    std::vector<TGroup> groups;
    std::map<std::pair<quint32, int>, std::size_t> open;
    for (const auto& [index, pid] : learnt) {
        const TPidState& state = e.pids.at(pid);
        const quint32 ecus = EcusListing(e, pid);
        const bool shares = OnCan() && e.multiPid && ecus != 0 && state.groupFailures < kGroupFailuresAllowed;
        const auto key = std::make_pair(ecus, state.ecus);
        if (shares) {
            if (auto it = open.find(key);
                it != open.end() && groups[it->second].pids.size() < kMaxPidsPerRequest) {
                groups[it->second].pids.push_back(pid);
                groups[it->second].indexes.push_back(index);
                continue;
            }
        }
        groups.push_back({{pid}, {index}, state.ecus});
        if (shares)
            open[key] = groups.size() - 1;
    }
    return groups;
}

void AskGroup(TEngine& e, const TGroup& g, const std::function<void(qsizetype, const QString&)>& store,
              int& requests) {
    if (e.linkOwed) {
        for (std::size_t i = 0; i < g.pids.size(); ++i) store(g.indexes[i], AskPlain(e, g.pids[i], requests));
        return;
    }
    QString command = QStringLiteral("01");
    for (int pid : g.pids) command += PidText(pid);
    const bool counted = e.countDigit && g.ecus <= 15;
    if (counted)
        command += QString::number(g.ecus, 16).toUpper();
    const TElmReply reply = Ask(e, command, 0, requests);
    if (reply.Status == TReplyStatus::NotUnderstood) {
        // A chip that claims the count digit but does not take it, or one
        // that takes no multi-PID request: neither is tried again this run.
        if (counted)
            e.countDigit = false;
        else if (g.pids.size() > 1)
            e.multiPid = false;
    }
    const TEcuMessages messages = SplitReplyInUse(reply.Lines);
    for (std::size_t i = 0; i < g.pids.size(); ++i) {
        const int pid = g.pids[i];
        if (!e.resetFailure.isEmpty()) {
            store(g.indexes[i], ValueOf(e, pid, {}, reply, messages));
            continue;
        }
        TPidState& state = e.pids[pid];
        const TAnswers answers = AnswersFor(messages, pid, g.pids.size() > 1);
        if (static_cast<int>(answers.Messages.size()) >= state.ecus) {
            state.ecus = static_cast<int>(answers.Messages.size());
            store(g.indexes[i], ValueOf(e, pid, answers, reply, messages));
            continue;
        }
        // Missed or short (a wait too short for a slower answer, an ECU that
        // left a PID out): asked plainly now, and learnt again from that.
        if (g.pids.size() > 1)
            ++state.groupFailures;
        state.ecus = 0;
        store(g.indexes[i], AskPlain(e, pid, requests));
    }
}

}  // namespace

QString ChipResetLine(const TElmReply& reply) {
    // "LV RESET", or the identity the chip prints as it starts ("ELM327
    // v1.5", "ELM323 v1.1"; clones print higher numbers).
    static const QRegularExpression resetLine(QStringLiteral(R"(^(LV\s*RESET|ELM3\d\d\s*v\s*\d[\w.]*)$)"),
                                              QRegularExpression::CaseInsensitiveOption);
    for (const QStringList* lines : {&reply.Lines, &reply.LinesBefore})
        for (const QString& line : *lines)
            if (resetLine.match(line).hasMatch())
                return line;
    return {};
}

void BeginLivePolling() {
    TEngine& e = Engine();
    std::lock_guard guard(e.lock);
    e.Forget();
    e.fastPollOn = false;
    e.resets = 0;
    e.resetFailure.clear();
    // A link still owed stays owed: the chip's state is not known.
}

int LiveInterfaceResets() {
    TEngine& e = Engine();
    std::lock_guard guard(e.lock);
    return e.resets;
}

void EndLivePolling() {
    TEngine& e = Engine();
    std::lock_guard guard(e.lock);
    if (!e.fastPollOn)
        return;
    e.fastPollOn = false;
    int requests = 0;
    try {
        Ask(e, QStringLiteral("ATST%1").arg(kDefaultSt, 2, 16, QLatin1Char('0')).toUpper(), 0, requests);
    } catch (...) {
        // The port failed: the next initialisation resets the chip anyway.
    }
}

int ReadLiveValues(const QStringList& pids, const std::function<void(qsizetype, const QString&)>& deliver,
                   const TValueFailed& failed, const TValueFailed& told) {
    TEngine& e = Engine();
    std::lock_guard guard(e.lock);
    e.keepGoing = static_cast<bool>(failed);
    e.failure.clear();
    const auto store = [&](qsizetype index, const QString& value) {
        if (failed && value == strError)
            failed(index, e.failure);
        if (told && value == strError)
            told(index, e.failure);
        e.failure.clear();
        deliver(index, value);
    };
    int requests = 0;
    std::vector<std::pair<qsizetype, int>> pollable;
    for (qsizetype i = 0; i < pids.size(); ++i) {
        const int pid = static_cast<int>(HexToInt(pids[i]));
        if (pid == 0) {
            store(i, strNotAvailable);
        } else if (pid < 1 || pid > kLastPid ||
                   PidTable()[static_cast<std::size_t>(pid - 1)].Decode == nullptr) {
            // Nothing to decode it with: not asked, as ReadCurrentData does.
            e.failure = QStringLiteral("not a PID this program decodes");
            store(i, strError);
        } else {
            pollable.emplace_back(i, pid);
        }
    }
    if (pollable.empty())
        return 0;
    if (e.linkOwed) {
        QString why;
        WriteLogEvent(QStringLiteral(" - Bringing the link up again after the interface's reset"));
        if (!BringUpAgain(e, why)) {
            for (const auto& [index, pid] : pollable) store(index, AskPlain(e, pid, requests));
            return requests;
        }
    }
    SetUpChip(e, requests);
    if (!Learning()) {
        for (const auto& [index, pid] : pollable) store(index, AskPlain(e, pid, requests));
        return requests;
    }
    // Each PID is asked plainly until one full answer has told how many ECUs
    // answer it; the learnt ones go with the count digit, on CAN grouped.
    std::vector<std::pair<qsizetype, int>> learnt;
    for (const auto& [index, pid] : pollable) {
        if (e.pids[pid].ecus == 0)
            store(index, AskPlain(e, pid, requests));
        else
            learnt.emplace_back(index, pid);
    }
    if (learnt.empty())
        return requests;
    if (OnCan() && e.multiPid)
        ReadBitmaps(e, requests);
    for (const TGroup& g : Group(e, learnt)) AskGroup(e, g, store, requests);
    return requests;
}
