#include "j1979/LivePolling.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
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
// A PID whose multi-PID answers went wrong this often in a row is asked on its own.
constexpr int kGroupFailuresAllowed = 2;
// How often what was learnt is checked: a PID no ECU answers is asked again,
// and the requests go once without the count digit, so that an ECU that has
// begun to answer (one that woke late) is heard.
constexpr qint64 kCheckEveryMs = 10000;

// Why a value is "Error" when the answers heard may all be other ECUs'.
const QString strEngineLeftOut =
    QStringLiteral("the engine, which answers it, did not this time; ECU %1's answer is not the engine's");
const QString strFewerAnswers =
    QStringLiteral("%1 of the %2 ECUs that answer it answered, and nothing says whether the engine did");

struct TPidState {
    bool learnt = false;  // asked once plainly, its answers counted
    int ecus = 0;         // ECUs that answer it
    // With headers, which ones; and those of them the last plain request did
    // not hear (one miss may be a slow answer, two in a row are not).
    QStringList senders;
    QStringList missedOnce;
    bool fewerOnce = false;  // without headers: the last plain request heard fewer than ecus
    int groupFailures = 0;
    // Plain requests in a row that no ECU answered (one may be a hiccup of
    // the car's; after two it is taken that none answers); then when it was
    // last asked, and why it read "Error".
    int unanswered = 0;
    qint64 askedMs = -1;
    QString failure;
};

struct TEngine {
    std::mutex lock;
    std::map<int, TPidState> pids;
    bool chipSetUp = false;
    bool countDigit = true;  // until the chip answers "?" to one
    bool multiPid = true;    // until the chip answers "?" to a multi-PID request
    bool fastPollOn = false;
    bool spacesOff = false;  // the chip took ATS0 for this run
    // The ECUs heard since the run began, whether the first cycle is over (an
    // ECU heard after it is one that appeared late), and when the requests
    // last went without the count digit to check what was learnt.
    QStringList knownEcus;
    bool firstCycleDone = false;
    qint64 checkedMs = -1;
    bool checkDue = false;
    // Without headers nothing says which ECU answered which PID: each
    // group's number of answering ECUs is counted from a request of the group
    // without the count digit, keyed by its PIDs ("0C0D05").
    std::map<QString, int> groupEcus;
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
    bool headersWanted = false;    // the headers were on before the reset
    int lastHeard = 0;             // the ECUs the last plain request heard
    QStringList lastHeardSenders;  // and with headers which
    // With headers: the PIDs the engine answered in this run. From then on an
    // answer without the engine's is no value, whoever else answered. The car
    // is the same after a reset of the chip, so they outlast what it forgets.
    std::set<int> engineAnswers;

    void Forget() {
        pids.clear();
        chipSetUp = false;
        countDigit = true;
        multiPid = true;
        knownEcus.clear();
        firstCycleDone = false;
        checkedMs = -1;
        checkDue = false;
        groupEcus.clear();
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
    // A reset puts ST back to its default and the blanks between bytes back in.
    e.fastPollOn = false;
    e.spacesOff = false;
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
// ECUs' last answer before its prompt for this request. The reply's lines
// split as the checks of the exchange split them go to split (given).
TElmReply Ask(TEngine& e, const QString& command, qint64 chipTailMs, int& requests,
              TEcuMessages* split = nullptr) {
    HoldFloor(e);
    e.lastRequestMs = NowMs();
    e.resetFailure.clear();
    ++requests;
    TElmReply reply;
    TEcuMessages messages;
    try {
        reply = ExchangeObd(command, messages);
        e.lastReplyMs = NowMs();
        // The chip can have waited no longer than the whole exchange took: one
        // that answered sooner than its ST did not wait it.
        e.chipTailMs = std::min(chipTailMs, e.lastReplyMs - e.lastRequestMs);
    } catch (...) {
        e.lastReplyMs = NowMs();
        e.chipTailMs = 0;
        throw;
    }
    if (const QString line = DemoMode ? QString() : ChipResetLine(reply); !line.isEmpty()) {
        BringUpAfterReset(e, line);
        // The link brought up again may read replies otherwise.
        messages = SplitReplyInUse(reply.Lines);
    }
    if (split != nullptr)
        *split = std::move(messages);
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

QString AskedText(const std::vector<int>& pids) {
    QString text;
    for (int pid : pids) text += PidText(pid);
    return text;
}

// The data bytes a PID's answer carries, 0 when not known.
int DataBytes(int pid) {
    if (pid < 1 || pid > static_cast<int>(PidTable().size()))
        return 0;
    return PidTable()[static_cast<std::size_t>(pid - 1)].DataBytes;
}

// The answers for pid among the messages of a service $01 reply. After a
// request for one PID (asked empty) a message answers it when it starts with
// its response code, as ReadCurrentData takes it. After a request for several
// a message may carry several ("410C1AF80D32"), each cut out as an answer of
// its own ("410C1AF8"); a part whose length is not known, or one cut short,
// ends the message. A part the request did not ask for, or one twice, shows
// that the message was cut at the wrong places, an answer before it not of
// its PID's length: nothing of that message is taken, since its cuts may have
// made another PID's value of the wrong bytes.
// Each answer keeps its sender beside it.
TAnswers AnswersFor(const TEcuMessages& reply, int pid, const std::vector<int>& asked) {
    if (asked.size() < 2)
        return AnswersTo(reply, QStringLiteral("41") + PidText(pid));
    TAnswers answers;
    for (qsizetype m = 0; m < reply.Messages.size(); ++m) {
        const QString& message = reply.Messages[m];
        if (!message.startsWith(QLatin1String("41")))
            continue;
        qsizetype at = 2;
        qsizetype found = -1;
        bool sound = true;
        QList<int> seen;
        while (at + 2 <= message.size()) {
            bool ok = false;
            const int part = message.mid(at, 2).toInt(&ok, 16);
            if (ok && (std::find(asked.begin(), asked.end(), part) == asked.end() || seen.contains(part))) {
                sound = false;
                break;
            }
            const int bytes = DataBytes(part);
            if (!ok || bytes == 0 || at + 2 + 2 * bytes > message.size())
                break;
            seen << part;
            if (part == pid)
                found = at;
            at += 2 + 2 * bytes;
        }
        if (!sound) {
            // Said once a reply: it is looked at for each PID asked.
            if (pid == asked.front())
                WriteLogEvent(
                    QStringLiteral(" - 01%1: the answer \"%2\" does not divide into the PIDs asked: "
                                   "not taken")
                        .arg(AskedText(asked), message));
            continue;
        }
        if (found >= 0) {
            answers.Messages << QStringLiteral("41") + message.mid(found, 2 + 2 * DataBytes(pid));
            answers.Senders << reply.SenderOf(m);
        }
    }
    return answers;
}

// Whether the replies name their senders (the headers are on).
bool WithSenders();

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
    // An engine that answers the PID and left it out this time (or was
    // silent) leaves the others' answers: none of them is the engine's.
    const TPidState& state = e.pids[pid];
    if (WithSenders()) {
        if (std::any_of(answers.Senders.begin(), answers.Senders.end(), IsEngineSender))
            e.engineAnswers.insert(pid);
        if (source >= 0 && e.engineAnswers.count(pid) && !IsEngineSender(answers.Senders[source])) {
            e.failure = strEngineLeftOut.arg(answers.Senders[source]);
            return strError;
        }
    } else if (source >= 0 && state.ecus >= 2 && answers.Messages.size() < state.ecus) {
        // Without headers: fewer answers than ECUs that answer it, and
        // nothing says whether the engine's is among them.
        e.failure = strFewerAnswers.arg(answers.Messages.size()).arg(state.ecus);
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
        // An answer not of its PID's layout cannot be cut out of a shared one:
        // it would shift the PIDs after it. The PID goes alone.
        if (!DecodeFailure().isEmpty())
            e.pids[pid].groupFailures = kGroupFailuresAllowed;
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

// The senders among a reply's messages that answer too when they failed:
// beside another ECU's answer, one that asked for time or whose line came
// garbled is one that answers. A count digit that left it out would end the
// chip's wait before its answer, and the other ECU's would be all there is.
QStringList FailedSenders(const TEcuMessages& split) {
    QStringList failed = split.PendingSenders;
    for (const QString& sender : split.UnreadSenders)
        if (!failed.contains(sender))
            failed << sender;
    return failed;
}

bool WithSenders() {
    return HeadersOn;
}

// An ECU heard for the first time: in the first cycle one of the car's, after
// it one that appeared late (woke up, was plugged in), which may answer PIDs
// learnt without it. The next cycle then asks without the count digit and
// learns what it answers, unless the request it answered went without it (and
// taught that already).
void NoteSenders(TEngine& e, const QStringList& senders, bool learntHere = false) {
    for (const QString& sender : senders) {
        if (sender.isEmpty() || e.knownEcus.contains(sender))
            continue;
        e.knownEcus << sender;
        if (e.firstCycleDone) {
            e.checkDue = e.checkDue || !learntHere;
            WriteLogEvent(QStringLiteral(" - Live polling: ECU %1 answers for the first time; learning again")
                              .arg(sender));
        }
    }
}

// What a plain request heard teaches the PID: with headers the ECUs that
// answered it, without them their number. A learnt ECU that did not answer
// stays learnt after one miss (a slow answer the chip's adaptive wait cut
// off) and is dropped after the second in a row (it stopped answering).
void LearnFromPlain(TEngine& e, TPidState& state, const TAnswers& answers, const TEcuMessages& split,
                    const TElmReply& reply) {
    if (answers.Messages.isEmpty() && (!FailedSenders(split).isEmpty() || split.Unread > 0 ||
                                       !(reply.IsOk() || reply.Status == TReplyStatus::NoData))) {
        // Nothing whole came, and not for want of an ECU that answers: a
        // garbled line, an ECU that asked for time, the interface's error.
        // The PID is asked plainly again in the next cycle.
        e.lastHeard = 0;
        state.learnt = false;
        return;
    }
    const QStringList failed = answers.Messages.isEmpty() ? QStringList() : FailedSenders(split);
    e.lastHeard = static_cast<int>(answers.Messages.size() + failed.size());
    e.lastHeardSenders = answers.Senders + failed;
    const bool hadSenders = !answers.Senders.isEmpty() && !answers.Senders.contains(QString());
    state.learnt = true;
    if (WithSenders() && (hadSenders || answers.Messages.isEmpty())) {
        QStringList heard = answers.Senders;
        for (const QString& sender : failed)
            if (!sender.isEmpty() && !heard.contains(sender))
                heard << sender;
        NoteSenders(e, heard);
        QStringList kept = heard;
        QStringList missed;
        for (const QString& sender : state.senders) {
            if (heard.contains(sender))
                continue;
            if (!state.missedOnce.contains(sender)) {
                kept << sender;
                missed << sender;
            }
        }
        kept.sort();
        state.senders = kept;
        state.missedOnce = missed;
        state.ecus = static_cast<int>(kept.size());
        return;
    }
    const int heard = static_cast<int>(answers.Messages.size() + failed.size());
    if (heard >= state.ecus || state.fewerOnce) {
        state.ecus = heard;
        state.fewerOnce = false;
    } else {
        state.fewerOnce = true;
    }
}

// The plain request, as an ELM323 gets it; under learning its answers teach
// the PID's ECUs.
QString AskPlain(TEngine& e, int pid, int& requests) {
    if (e.linkOwed) {
        e.failure = e.owedFailure;
        return strError;
    }
    const QString command = QStringLiteral("01") + PidText(pid);
    TEcuMessages split;
    const TElmReply reply = Ask(e, command, PlainTailMs(e), requests, &split);
    const TAnswers answers = AnswersFor(split, pid, {});
    TPidState& state = e.pids[pid];
    if (answers.Messages.isEmpty() && e.fastPollOn && state.ecus > 0) {
        // It answered before with the normal ST: the shorter one is too short for this car.
        Ask(e, QStringLiteral("ATST%1").arg(kDefaultSt, 2, 16, QLatin1Char('0')).toUpper(), 0, requests);
        e.fastPollOn = false;
        return AskPlain(e, pid, requests);
    }
    if (e.resetFailure.isEmpty())
        LearnFromPlain(e, state, answers, split, reply);
    return ValueOf(e, pid, answers, reply, split);
}

// A PID asked plainly to learn it: one that no ECU answered twice in a row is
// then left out of the cycles until it is due again; after the first such
// answer it is asked plainly again in the next cycle.
QString AskToLearn(TEngine& e, int pid, int& requests) {
    const QString value = AskPlain(e, pid, requests);
    TPidState& state = e.pids[pid];
    if (!state.learnt || !e.resetFailure.isEmpty() || e.linkOwed)
        return value;
    if (state.ecus > 0 || value != strError) {
        state.unanswered = 0;
        return value;
    }
    if (++state.unanswered < 2) {
        state.learnt = false;
        return value;
    }
    state.askedMs = NowMs();
    e.failure +=
        QStringLiteral("; no ECU answers it, so it is asked again every %1 s").arg(kCheckEveryMs / 1000);
    state.failure = e.failure;
    return value;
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
        // Without the blanks between bytes a reply is about a third shorter
        // on the line; the replies read the same either way. A chip that
        // refuses it ("?") keeps them and polling goes on.
        const TElmReply reply = Ask(e, QStringLiteral("ATS0"), 0, requests);
        e.spacesOff = reply.IsOk() && reply.Text == QLatin1String("OK");
    } else if (ChipFamily == TChipFamily::Elm323 && PollingSettings.FastPoll) {
        const TElmReply reply =
            Ask(e, QStringLiteral("ATST%1").arg(kFastSt, 2, 16, QLatin1Char('0')).toUpper(), 0, requests);
        e.fastPollOn = reply.IsOk() && reply.Text == QLatin1String("OK");
    }
}

struct TGroup {
    std::vector<int> pids;
    std::vector<qsizetype> indexes;
};

// Whether a PID may share a request: on CAN, on a chip that takes several
// PIDs, when its answer's length is known (the answers are cut apart by it)
// and its multi-PID answers have not failed too often.
bool Shares(const TEngine& e, int pid) {
    return OnCan() && e.multiPid && DataBytes(pid) > 0 &&
           e.pids.at(pid).groupFailures < kGroupFailuresAllowed;
}

QString GroupKey(const TGroup& g) {
    QString key;
    for (int pid : g.pids) key += PidText(pid);
    return key;
}

// The ECUs that answer a group, for its count digit: with headers those that
// answer any of its PIDs (each answers all of its PIDs in one message),
// without them as counted for the group; -1 when not known yet.
int GroupEcus(const TEngine& e, const TGroup& g) {
    // After a reset of the chip in this cycle nothing learnt is left.
    for (int pid : g.pids)
        if (!e.pids.contains(pid) || !e.pids.at(pid).learnt)
            return -1;
    if (g.pids.size() == 1)
        return e.pids.at(g.pids.front()).ecus;
    if (WithSenders()) {
        QStringList senders;
        for (int pid : g.pids)
            for (const QString& sender : e.pids.at(pid).senders)
                if (!senders.contains(sender))
                    senders << sender;
        return static_cast<int>(senders.size());
    }
    const auto it = e.groupEcus.find(GroupKey(g));
    return it == e.groupEcus.end() ? -1 : it->second;
}

// The learnt PIDs in the fewest requests: on CAN up to six a request,
// whichever ECUs answer them (each request's count digit is the number of
// ECUs that answer any of its PIDs); those that cannot share one go alone.
// With more than six the PIDs that the same ECUs answer go together, so that
// a request waits for as few ECUs as may be.
std::vector<TGroup> Group(const TEngine& e, const std::vector<std::pair<qsizetype, int>>& learnt) {
    std::vector<TGroup> groups;
    std::vector<std::pair<qsizetype, int>> shared;
    for (const auto& [index, pid] : learnt) {
        if (Shares(e, pid))
            shared.emplace_back(index, pid);
        else
            groups.push_back({{pid}, {index}});
    }
    if (shared.size() > static_cast<std::size_t>(kMaxPidsPerRequest)) {
        const auto key = [&e](int pid) {
            const TPidState& state = e.pids.at(pid);
            return WithSenders() ? state.senders.join(QLatin1Char(' ')) : QString::number(state.ecus);
        };
        std::stable_sort(shared.begin(), shared.end(),
                         [&](const auto& a, const auto& b) { return key(a.second) < key(b.second); });
    }
    for (std::size_t at = 0; at < shared.size(); at += kMaxPidsPerRequest) {
        std::vector<std::pair<qsizetype, int>> part(
            shared.begin() + static_cast<std::ptrdiff_t>(at),
            shared.begin() + static_cast<std::ptrdiff_t>(std::min(shared.size(), at + kMaxPidsPerRequest)));
        // In the caller's order within the request.
        std::sort(part.begin(), part.end());
        TGroup g;
        for (const auto& [index, pid] : part) {
            g.pids.push_back(pid);
            g.indexes.push_back(index);
        }
        groups.push_back(std::move(g));
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const TGroup& a, const TGroup& b) { return a.indexes.front() < b.indexes.front(); });
    return groups;
}

void AskGroup(TEngine& e, const TGroup& g, bool checking,
              const std::function<void(qsizetype, const QString&)>& store, int& requests) {
    if (e.linkOwed) {
        for (std::size_t i = 0; i < g.pids.size(); ++i) store(g.indexes[i], AskPlain(e, g.pids[i], requests));
        return;
    }
    const bool several = g.pids.size() > 1;
    QString command = QStringLiteral("01") + GroupKey(g);
    const int ecus = GroupEcus(e, g);
    const bool counted = !checking && e.countDigit && ecus > 0 && ecus <= 15;
    if (counted)
        command += QString::number(ecus, 16).toUpper();
    TEcuMessages messages;
    const TElmReply reply = Ask(e, command, 0, requests, &messages);
    if (reply.Status == TReplyStatus::NotUnderstood) {
        // A chip that claims the count digit but does not take it, or one
        // that takes no multi-PID request: neither is tried again this run.
        if (counted)
            e.countDigit = false;
        else if (several)
            e.multiPid = false;
    }
    if (e.resetFailure.isEmpty()) {
        NoteSenders(e, messages.Senders + FailedSenders(messages), !counted);
        // Without the count digit every ECU that answers the group is heard.
        if (!counted && several && !WithSenders() && reply.IsOk())
            e.groupEcus[GroupKey(g)] = static_cast<int>(
                messages.Messages.size() + FailedSenders(messages).size() + (messages.Unread > 0 ? 1 : 0));
    }
    for (std::size_t i = 0; i < g.pids.size(); ++i) {
        const int pid = g.pids[i];
        if (!e.resetFailure.isEmpty()) {
            store(g.indexes[i], ValueOf(e, pid, {}, reply, messages));
            continue;
        }
        TPidState& state = e.pids[pid];
        const TAnswers answers = AnswersFor(messages, pid, g.pids);
        // Every ECU learnt for the PID must have answered it: the value is
        // never taken from the answers of others while one is missing.
        bool whole = false;
        if (WithSenders() && !answers.Senders.contains(QString())) {
            whole = std::all_of(state.senders.begin(), state.senders.end(),
                                [&](const QString& s) { return answers.Senders.contains(s); });
            if (whole && !counted) {
                // Asked without the count digit: an ECU that answers it too is learnt.
                for (const QString& sender : answers.Senders)
                    if (!state.senders.contains(sender))
                        state.senders << sender;
                state.senders.sort();
                state.ecus = static_cast<int>(state.senders.size());
            }
        } else {
            whole = static_cast<int>(answers.Messages.size()) >= state.ecus;
            if (whole && !counted)
                state.ecus = std::max(state.ecus, static_cast<int>(answers.Messages.size()));
        }
        if (whole && !answers.Messages.isEmpty()) {
            state.missedOnce.clear();
            state.fewerOnce = false;
            // Misses beside other PIDs count only in a row: one now and then is not an ECU that cannot.
            if (several)
                state.groupFailures = 0;
            store(g.indexes[i], ValueOf(e, pid, answers, reply, messages));
            continue;
        }
        // Missed or short (a wait too short for a slower answer, an ECU that
        // left a PID out or stopped answering): asked plainly now, and learnt
        // again from that. When an ECU whose message came without this PID
        // answers it asked alone, it does not take this PID beside others.
        QStringList leftOutBy;
        for (const QString& sender : messages.Senders)
            if (!sender.isEmpty() && !answers.Senders.contains(sender))
                leftOutBy << sender;
        const int heardShared = static_cast<int>(answers.Messages.size());
        const bool allSent = static_cast<int>(messages.Messages.size()) >= std::max(1, ecus);
        e.lastHeard = 0;
        e.lastHeardSenders.clear();
        const QString value = AskToLearn(e, pid, requests);
        const bool leftOut =
            WithSenders() ? std::any_of(leftOutBy.begin(), leftOutBy.end(),
                                        [&](const QString& s) { return e.lastHeardSenders.contains(s); })
                          : allSent && e.lastHeard > heardShared;
        if (several && leftOut && e.resetFailure.isEmpty())
            ++e.pids[pid].groupFailures;
        if (!WithSenders() && several)
            e.groupEcus.erase(GroupKey(g));
        store(g.indexes[i], value);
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
    e.engineAnswers.clear();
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
    const bool fastPoll = e.fastPollOn;
    const bool spacesOff = e.spacesOff;
    e.fastPollOn = false;
    e.spacesOff = false;
    int requests = 0;
    try {
        if (fastPoll)
            Ask(e, QStringLiteral("ATST%1").arg(kDefaultSt, 2, 16, QLatin1Char('0')).toUpper(), 0, requests);
        // The blanks back for every other reader (the terminal shows the chip's replies as they come).
        if (spacesOff && !e.linkOwed)
            Ask(e, QStringLiteral("ATS1"), 0, requests);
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
    // Each PID is asked plainly once, and what answers it is learnt; the
    // learnt ones go with the count digit, on CAN up to six a request. Every
    // few seconds the requests go once without the count digit, to hear an
    // ECU that has begun to answer, and the PIDs no ECU answered are asked again.
    const int resetsBefore = e.resets;
    const qint64 now = NowMs();
    if (e.checkedMs < 0)
        e.checkedMs = now;
    const bool checking = e.checkDue || now - e.checkedMs >= kCheckEveryMs;
    if (checking) {
        e.checkedMs = now;
        e.checkDue = false;
    }
    std::vector<std::pair<qsizetype, int>> learnt;
    for (const auto& [index, pid] : pollable) {
        TPidState& state = e.pids[pid];
        if (!state.learnt) {
            store(index, AskToLearn(e, pid, requests));
        } else if (state.ecus > 0) {
            learnt.emplace_back(index, pid);
        } else if (checking || now - state.askedMs >= kCheckEveryMs) {
            store(index, AskToLearn(e, pid, requests));
        } else {
            // Not asked this cycle: "Error" as when it was asked, never an older value.
            e.failure = state.failure;
            store(index, strError);
        }
    }
    if (!learnt.empty())
        for (const TGroup& g : Group(e, learnt)) AskGroup(e, g, checking, store, requests);
    // A cycle the chip reset itself in learns afresh in the next.
    if (e.resets == resetsBefore)
        e.firstCycleDone = true;
    return requests;
}
