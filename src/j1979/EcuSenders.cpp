#include "j1979/EcuSenders.h"

#include <map>
#include <mutex>
#include <optional>

#include "j1979/Helpers.h"
#include "j1979/SupportedPids.h"
#include "j1979/const_str.h"
#include "link/ActivityLog.h"

namespace {

struct TKeptBitmaps {
    std::mutex lock;
    // By service, then by sender; the polling thread reads them too.
    std::map<QString, std::map<QString, TSupportedPids>> bitmaps;
};

TKeptBitmaps& Kept() {
    static TKeptBitmaps kept;
    return kept;
}

bool AnySender(const QStringList& senders) {
    for (const QString& sender : senders)
        if (!sender.isEmpty())
            return true;
    return false;
}

}  // namespace

bool IsEngineSender(const QString& sender) {
    return sender == QLatin1String("7E8") || sender == QLatin1String("18DAF110") ||
           sender == QLatin1String("10");
}

void KeepSenderBitmaps(const QString& service, const TEcuMessages& reply, int base) {
    if (base > 0) {
        TKeptBitmaps& kept = Kept();
        std::lock_guard guard(kept.lock);
        auto& bySender = kept.bitmaps[service];
        for (qsizetype i = 0; i < reply.Messages.size(); ++i) {
            const QString sender = reply.SenderOf(i);
            if (!sender.isEmpty())
                DecodeSupportedPidsAt(service, base, reply.Messages[i], bySender[sender]);
        }
        return;
    }
    const QString code = QLatin1Char('4') + service.mid(1, 1) + QStringLiteral("00");
    std::map<QString, TSupportedPids> found;
    for (qsizetype i = 0; i < reply.Messages.size(); ++i) {
        const QString sender = reply.SenderOf(i);
        if (sender.isEmpty() || !reply.Messages[i].startsWith(code))
            continue;
        TSupportedPids flags;
        try {
            DecodeSupportedPids(service, reply.Messages[i], flags);
        } catch (const EConvertError&) {
            continue;  // a bitmap cut short says nothing sure of its sender
        }
        found[sender] = flags;
    }
    TKeptBitmaps& kept = Kept();
    std::lock_guard guard(kept.lock);
    kept.bitmaps[service] = std::move(found);
}

void ForgetSenderBitmaps() {
    TKeptBitmaps& kept = Kept();
    std::lock_guard guard(kept.lock);
    kept.bitmaps.clear();
}

bool SenderListsPid(const QString& service, const QString& sender, int pid) {
    if (pid < 1 || pid > kLastPid)
        return false;
    TKeptBitmaps& kept = Kept();
    std::lock_guard guard(kept.lock);
    const auto bySender = kept.bitmaps.find(service);
    if (bySender == kept.bitmaps.end())
        return false;
    const auto flags = bySender->second.find(sender);
    return flags != bySender->second.end() && flags->second[pid - 1];
}

qsizetype ValueSourceIndex(const QStringList& senders, const QString& service, int pid) {
    if (senders.isEmpty())
        return -1;
    if (!AnySender(senders))
        return 0;
    // 0: the engine, 1: an ECU whose bitmap lists the PID, 2: any other;
    // the lowest address within a rank.
    qsizetype best = -1;
    std::pair<int, qulonglong> bestRank;
    for (qsizetype i = 0; i < senders.size(); ++i) {
        const QString& sender = senders[i];
        const int rank = IsEngineSender(sender) ? 0 : SenderListsPid(service, sender, pid) ? 1 : 2;
        const std::pair<int, qulonglong> key{rank, sender.toULongLong(nullptr, 16)};
        if (best < 0 || key < bestRank) {
            best = i;
            bestRank = key;
        }
    }
    return best;
}

namespace {

// A sender's place in ValueSourceIndex's order.
std::pair<int, qulonglong> RankOf(const QString& sender, const QString& service, int pid) {
    const int rank = IsEngineSender(sender) ? 0 : SenderListsPid(service, sender, pid) ? 1 : 2;
    return {rank, sender.toULongLong(nullptr, 16)};
}

QString GarbledText(const QString& line) {
    return strCutShort.arg(line);
}

}  // namespace

qsizetype ValueSourceOf(const TEcuMessages& reply, const TAnswers& answers, const QString& service, int pid,
                        QString& failure) {
    failure.clear();
    const qsizetype index = ValueSourceIndex(answers.Senders, service, pid);
    const QString chosen = index < 0 ? QString() : answers.Senders[index];
    // An ECU that failed counts when no answer was taken, or when it would
    // have been taken before the one that was. Without headers nothing says
    // whose the answer is: one still pending may be the engine.
    const auto outranks = [&](const QString& sender) {
        if (index < 0 || sender.isEmpty() || chosen.isEmpty())
            return true;
        return RankOf(sender, service, pid) < RankOf(chosen, service, pid);
    };
    // Of several that failed, the reason is that of the one first in the order.
    std::optional<std::pair<int, qulonglong>> worst;
    const auto note = [&](const QString& sender, const QString& why) {
        const auto rank = sender.isEmpty() ? std::make_pair(-1, 0ULL) : RankOf(sender, service, pid);
        if (outranks(sender) && (!worst || rank < *worst)) {
            worst = rank;
            failure = why;
        }
    };
    for (const QString& sender : reply.PendingSenders) note(sender, strNoAnswerAfterPending);
    for (qsizetype i = 0; i < reply.UnreadSenders.size(); ++i)
        note(reply.UnreadSenders[i], GarbledText(reply.UnreadLines.value(i)));
    return worst ? -1 : index;
}

QString FailedSenderText(const TEcuMessages& reply) {
    if (!reply.PendingSenders.isEmpty())
        return strNoAnswerAfterPending;
    if (!reply.UnreadSenders.isEmpty())
        return GarbledText(reply.UnreadLines.value(0));
    return {};
}

TAnswers AnswersTo(const TEcuMessages& reply, const QString& code) {
    TAnswers answers;
    for (qsizetype i = 0; i < reply.Messages.size(); ++i) {
        if (reply.Messages[i].startsWith(code)) {
            answers.Messages << reply.Messages[i];
            answers.Senders << reply.SenderOf(i);
        }
    }
    return answers;
}

QString ValueAnswer(const TEcuMessages& reply, const QString& code) {
    const TAnswers answers = AnswersTo(reply, code);
    bool ok = false;
    const int pid = code.mid(2, 2).toInt(&ok, 16);
    QString failure;
    const qsizetype index =
        ValueSourceOf(reply, answers, QStringLiteral("0") + code.mid(1, 1), ok ? pid : -1, failure);
    return index < 0 ? QString() : answers.Messages[index];
}

void NoteDifferentValues(const QString& request, const QStringList& values, const QStringList& senders) {
    if (values.size() < 2 || AnySender(senders) || values.count(values.first()) == values.size())
        return;
    // The values as the grid right-aligns them ("  750"): the log says them without the blanks.
    QStringList said;
    for (const QString& value : values) said << value.trimmed();
    WriteLogEvent(QStringLiteral(" - %1: %2 ECUs answer with different values: %3; the first is shown, the "
                                 "interface does not say which ECU is the engine")
                      .arg(request, QString::number(values.size()), said.join(QStringLiteral(", "))));
}
