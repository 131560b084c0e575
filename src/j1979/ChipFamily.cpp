#include "j1979/ChipFamily.h"

#include <array>

#include "j1979/EcuSenders.h"
#include "link/OBD_ComPort.h"
#include "link/OBD_ELM.h"

std::atomic<TChipFamily> ChipFamily{TChipFamily::Elm323};
std::atomic<int> ObdProtocol{0};
std::atomic<bool> HeadersOn{false};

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

}  // namespace

TChipFamily ChipFamilyOf(const QString& identity) {
    return identity.contains(QStringLiteral("ELM327")) || identity.contains(QStringLiteral("ELM329"))
               ? TChipFamily::Elm327
               : TChipFamily::Elm323;
}

void IdentifyChip(const QString& identity) {
    ChipFamily = ChipFamilyOf(identity);
    ObdProtocol = 0;
    HeadersOn = false;
    ForgetSenderBitmaps();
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
    QString digit = reply.trimmed();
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
    HeadersOn = step.Known && ElmHeadersOn() == QLatin1String("OK");
    if (step.Known) {
        step.Line = strProtocol + QStringLiteral(": ") + ProtocolName(ObdProtocol);
    } else {
        step.Line = strProtocol + QStringLiteral(": ") + (search.IsOk() ? reply : search.Text);
    }
    return step;
}
