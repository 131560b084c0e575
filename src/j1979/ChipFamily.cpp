#include "j1979/ChipFamily.h"

#include <QStringList>
#include <array>

#include "j1979/EcuMessages.h"
#include "j1979/EcuSenders.h"
#include "j1979/const_str.h"
#include "link/ActivityLog.h"
#include "link/OBD_ComPort.h"
#include "link/OBD_ELM.h"

std::atomic<TChipFamily> ChipFamily{TChipFamily::Elm323};
std::atomic<int> ObdProtocol{0};
std::atomic<bool> HeadersOn{false};
std::atomic<TEngineAlone> EngineAlone{TEngineAlone::NotNeeded};
std::atomic<bool> ChipStateUnknown{false};

namespace {

// The names the ELM327 gives its protocols 1 to C (ATDP).
constexpr std::array<const char*, 12> kProtocolNames{
    "SAE J1850 PWM",
    "SAE J1850 VPW",
    "ISO 9141-2",
    "ISO 14230-4 (KWP 5BAUD)",
    "ISO 14230-4 (KWP FAST)",
    "ISO 15765-4 (CAN 11/500)",
    "ISO 15765-4 (CAN 29/500)",
    "ISO 15765-4 (CAN 11/250)",
    "ISO 15765-4 (CAN 29/250)",
    "SAE J1939 (CAN 29/250)",
    "USER1 CAN (11* /125)",
    "USER2 CAN (11* /50)",
};

// What came of an AT command. Refused: "?", the chip did not carry it out.
// Lost: no reply in time, a cut or garbled one, a word of the chip: whether
// it carried the command out is not known.
enum class TAtOutcome { Taken, Refused, Lost };

TAtOutcome Send(const QString& command) {
    const TElmReply reply = ExchangeElm(command);
    // Some clones answer in lower case ("ok").
    if (reply.IsOk() && reply.Text.contains(QLatin1String("OK"), Qt::CaseInsensitive))
        return TAtOutcome::Taken;
    return reply.Status == TReplyStatus::NotUnderstood ? TAtOutcome::Refused : TAtOutcome::Lost;
}

bool Taken(const QString& command) {
    return Send(command) == TAtOutcome::Taken;
}

// The undo is asked this many times in all when it goes unconfirmed.
constexpr int kUndoRounds = 2;

// "ATH1", once more when its reply was lost, since the chip may have carried
// it out; when neither is confirmed, "ATH0", so that the replies come as the
// program reads them. When that is not confirmed either, whether the chip
// prints headers is not known.
bool SwitchHeadersOn() {
    for (int round = 0; round < kUndoRounds; ++round) {
        const TAtOutcome outcome = Send(QStringLiteral("ATH1"));
        if (outcome == TAtOutcome::Taken)
            return true;
        if (outcome == TAtOutcome::Refused)
            return false;
    }
    for (int round = 0; round < kUndoRounds; ++round)
        if (Send(QStringLiteral("ATH0")) != TAtOutcome::Lost)
            return false;
    ChipStateUnknown = true;
    WriteLogEvent(
        QStringLiteral(" - Neither \"ATH1\" nor \"ATH0\" was confirmed: whether the interface prints "
                       "headers is not known"));
    return false;
}

struct TEngineCommands {
    QString set;
    // The first that the chip takes undoes set. The filter's own default
    // comes back with "ATCRA"; a chip without that form still takes one
    // that lets every OBD answer through (7E8 to 7EF, 18 DA F1 xx).
    QStringList resets;
};

TEngineCommands EngineCommands(TEngineAlone how, bool can29) {
    if (how == TEngineAlone::ReceiveFilter)
        return {
            can29 ? QStringLiteral("ATCRA18DAF110") : QStringLiteral("ATCRA7E8"),
            {QStringLiteral("ATCRA"), can29 ? QStringLiteral("ATCRA18DAF1XX") : QStringLiteral("ATCRA7EX")}};
    return {can29 ? QStringLiteral("ATSHDA10F1") : QStringLiteral("ATSH7E0"),
            {can29 ? QStringLiteral("ATSHDB33F1") : QStringLiteral("ATSH7DF")}};
}

// Undoes commands.set: the first reset the chip takes, the resets asked
// again in turn while none is confirmed, since a fault may have taken the
// reply of one that the chip carried out. After a set whose reply was lost,
// that reply may yet come late and be read as the reset's "OK": the reset
// then counts when the chip confirms it a second time. When no reset is
// confirmed the chip may hear the engine alone for every later request; the
// log says so and ChipStateUnknown is set.
bool Undone(const TEngineCommands& commands, bool setConfirmed) {
    for (int round = 0; round < kUndoRounds; ++round) {
        for (const QString& reset : commands.resets) {
            if (!Taken(reset))
                continue;
            if (setConfirmed || Taken(reset))
                return true;
        }
    }
    ChipStateUnknown = true;
    WriteLogEvent(
        QStringLiteral(" - \"%1\" was not undone (%2 not confirmed): the interface may still hear the "
                       "engine alone")
            .arg(commands.set, commands.resets.join(QStringLiteral(", "))));
    return false;
}

}  // namespace

TChipFamily ChipFamilyOf(const QString& identity) {
    return identity.contains(QLatin1String("ELM327"), Qt::CaseInsensitive) ||
                   identity.contains(QLatin1String("ELM329"), Qt::CaseInsensitive)
               ? TChipFamily::Elm327
               : TChipFamily::Elm323;
}

void IdentifyChip(const QString& identity) {
    ChipFamily = ChipFamilyOf(identity);
    ObdProtocol = 0;
    HeadersOn = false;
    EngineAlone = TEngineAlone::NotNeeded;
    ChipStateUnknown = false;
    ForgetSenderBitmaps();
    EcusAtCheck = 0;
}

bool IsCanProtocol(int protocol) {
    return protocol >= 6 && protocol <= 12;
}

// The demo table answers as an ELM323 does, also when demo mode is ticked
// after a run on an ELM327 and before the next initialisation.
TReplyLayout ReplyLayout() {
    if (DemoMode || ChipFamily != TChipFamily::Elm327) {
        return TReplyLayout::KLine;
    }
    if (ObdProtocol == 0) {
        return TReplyLayout::Unknown;
    }
    return IsCanProtocol(ObdProtocol) ? TReplyLayout::Can : TReplyLayout::KLine;
}

THeaderForm HeaderFormOf(int protocol) {
    switch (protocol) {
        case 1:
        case 2:
            return THeaderForm::J1850;
        case 3:
        case 4:
        case 5:
            return THeaderForm::KLine;
        case 7:
        case 9:
        case 10:
            return THeaderForm::Can29;
        case 6:
        case 8:
        case 11:
        case 12:
            return THeaderForm::Can11;
        default:
            return THeaderForm::None;
    }
}

THeaderForm ReplyHeaders() {
    if (DemoMode || ChipFamily != TChipFamily::Elm327 || !HeadersOn)
        return THeaderForm::None;
    return HeaderFormOf(ObdProtocol);
}

int ProtocolOfReply(const QString& reply) {
    QString digit = reply.trimmed().toUpper();
    if (digit.size() == 2 && digit.startsWith(QLatin1Char('A'))) {
        digit = digit.mid(1);
    }
    bool ok = false;
    const int protocol = digit.size() == 1 ? digit.toInt(&ok, 16) : 0;
    return ok && protocol >= 1 && protocol <= static_cast<int>(kProtocolNames.size()) ? protocol : 0;
}

QString ProtocolName(int protocol) {
    if (protocol < 1 || protocol > static_cast<int>(kProtocolNames.size())) {
        return {};
    }
    return QString::fromLatin1(kProtocolNames[static_cast<std::size_t>(protocol - 1)]);
}

TProtocolStep SetUpProtocol() {
    TProtocolStep step;
    if (ChipFamily != TChipFamily::Elm327) {
        return step;
    }
    ObdProtocol = 0;
    QString reply = ElmAutoProtocol();
    if (reply != QStringLiteral("OK")) {
        step.Line = strProtocol + QStringLiteral(": ") + reply;
        return step;
    }
    // The search runs at the first request. Its data are not needed here,
    // the ECU check that follows asks again, but when it found no car its
    // words ("UNABLE TO CONNECT") say more than a protocol number of 0.
    const TElmReply search = ExchangeElm(QStringLiteral("0100"));
    reply = ElmProtocolNumber();
    ObdProtocol = ProtocolOfReply(reply);
    step.Known = ObdProtocol != 0;
    // Without headers two ECUs' answers to one PID cannot be told apart;
    // with them the engine's value is known by its address. An unknown
    // protocol leaves them off: the header's form follows the protocol.
    HeadersOn = step.Known && SwitchHeadersOn();
    if (step.Known) {
        step.Line = strProtocol + QStringLiteral(": ") + ProtocolName(ObdProtocol);
    } else {
        step.Line = strProtocol + QStringLiteral(": ") + (search.IsOk() ? reply : search.Text);
    }
    return step;
}

TProtocolStep ProtocolAfterAnswer() {
    TProtocolStep step;
    if (ChipFamily != TChipFamily::Elm327 || DemoMode || ObdProtocol != 0)
        return step;
    // A reply that names no protocol, not even none ("A0"), was lost to a
    // fault: the question is asked once more, or the whole run would go
    // without the engine's values.
    for (int round = 0; round < kUndoRounds && ObdProtocol == 0; ++round) {
        const QString reply = ElmProtocolNumber().trimmed().toUpper();
        ObdProtocol = ProtocolOfReply(reply);
        if (reply == QLatin1String("0") || reply == QLatin1String("A0"))
            break;
    }
    step.Known = ObdProtocol != 0;
    if (!step.Known)
        return step;
    HeadersOn = SwitchHeadersOn();
    step.Line = strProtocol + QStringLiteral(": ") + ProtocolName(ObdProtocol);
    return step;
}

QString SetUpWithoutHeaders() {
    EngineAlone = TEngineAlone::NotNeeded;
    if (ChipFamily != TChipFamily::Elm327 || DemoMode || HeadersOn)
        return {};
    const int protocol = ObdProtocol;
    // Headers that may be on are not a state to try the ways in.
    if (IsCanProtocol(protocol) && !ChipStateUnknown) {
        const bool can29 = HeaderFormOf(protocol) == THeaderForm::Can29;
        for (const TEngineAlone how : {TEngineAlone::ReceiveFilter, TEngineAlone::EngineHeader}) {
            const TEngineCommands commands = EngineCommands(how, can29);
            const TAtOutcome set = Send(commands.set);
            if (set == TAtOutcome::Refused)
                continue;
            // A set whose reply was lost may have been carried out: it is
            // undone all the same. A way that cannot be undone is not used,
            // and no other is tried: the chip may hear the engine alone.
            if (!Undone(commands, set == TAtOutcome::Taken))
                break;
            if (set != TAtOutcome::Taken)
                continue;
            EngineAlone = how;
            WriteLogEvent(
                QStringLiteral(" - Headers off: where several ECUs answer with different values, the "
                               "engine's is asked again with \"%1\"")
                    .arg(commands.set));
            return {};
        }
    }
    EngineAlone = TEngineAlone::None;
    const QString why = protocol == 0 ? strNoProtocolName : QStringLiteral("the interface refused \"ATH1\"");
    const QString warning = QStringLiteral(
                                "Headers off (%1): a value that several ECUs give differently is "
                                "not read, the engine's cannot be told apart")
                                .arg(why);
    WriteLogEvent(QStringLiteral(" - ") + warning);
    return warning;
}

std::optional<TElmReply> ExchangeEngineAlone(const QString& command) {
    const TEngineAlone how = EngineAlone;
    if (how != TEngineAlone::ReceiveFilter && how != TEngineAlone::EngineHeader)
        return std::nullopt;
    const TEngineCommands commands = EngineCommands(how, HeaderFormOf(ObdProtocol) == THeaderForm::Can29);
    // The three exchanges in one go: no request of another thread may find
    // the chip hearing the engine alone.
    std::lock_guard guard(ExchangeLock());
    // The chip took this command at the set-up: a "?" now is another
    // command's reply read one request late, as after a late one, and the
    // command may have been carried out all the same, like one whose reply
    // was lost.
    if (Send(commands.set) != TAtOutcome::Taken) {
        if (Undone(commands, false))
            ChipStateUnknown = false;
        return std::nullopt;
    }
    const TElmReply reply = ExchangeObd(command);
    if (Undone(commands, true))
        ChipStateUnknown = false;
    return reply;
}
