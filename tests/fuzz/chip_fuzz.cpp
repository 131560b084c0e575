// The chip's identity and protocol replies: the whole bring-up (reset, echo,
// line feeds, "ATI", on an ELM327 "ATSP0", "0100" and "ATDPN", the ECU check)
// against a chip that answers each command with what the input says, through
// the real exchange in the port's own time. The identity decides the family,
// the "ATDPN" reply the protocol and with it the layout every decoder reads.
//
// Input: the segments of FuzzScript.h, one for each command sent.
#include <QString>
#include <cstdint>
#include <memory>

#include "FuzzScratch.h"
#include "FuzzScript.h"
#include "j1979/BringUp.h"
#include "j1979/ChipFamily.h"
#include "link/ActivityLog.h"
#include "link/LinkTexts.h"
#include "link/OBD_ComPort.h"
#include "link/PortErrors.h"

namespace {

TFuzzLink& Rig() {
    static TFuzzLink rig;
    return rig;
}

bool HasLineEnd(const QString& text) {
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TFuzzLink& rig = Rig();
    rig.record->written.clear();
    auto device = std::make_unique<TFuzzedChip>(rig.record, data, size);
    const TFuzzedChip* chip = device.get();
    CreateComPort(std::move(device));
    // A speed of the run's own: the speed search has a target of its own.
    ComPort->RunBaudRate = 9600;
    ComPort->Open();
    // What the run before left must not decide this one.
    IdentifyChip(QString());

    QList<TBringUpReport> reports;
    TBringUpOutcome outcome;
    bool portFailed = false;
    try {
        outcome = BringUpLink([&reports](const TBringUpReport& report) { reports.append(report); });
    } catch (const EComPortError&) {
        portFailed = true;
    }

    // The chip steps come in their order; a step that failed says why.
    for (qsizetype i = 0; i < reports.size(); ++i) {
        const TBringUpReport& r = reports[i];
        // After the ECU check come only the protocol asked again and the
        // warning of a chip without headers.
        Check(i == 0 || r.Step >= reports[i - 1].Step ||
                  (r.Step == TBringUpStep::Protocol && reports[i - 1].Step == TBringUpStep::Ecu),
              "steps in their order");
        Check(r.Ok || !r.Reason.isEmpty(), "a failed step has its reason");
        Check(!HasLineEnd(r.Result), "a step's result is one line");
        Check(r.Step != TBringUpStep::PortSpeed, "no speed search at a speed of the run's own");
    }
    // The family follows from the identity alone, and only an ELM327 is
    // asked about protocols.
    // A port that fails ends the bring-up with its error and no outcome: the
    // identity is then the one its step read, if it got that far.
    QString identity = outcome.ChipVersion;
    if (portFailed) {
        for (const TBringUpReport& r : reports) {
            if (r.Step == TBringUpStep::ChipVersion && r.Ok)
                identity = r.Result;
        }
    }
    Check(ChipFamily == ChipFamilyOf(identity) || identity.isEmpty(), "the family of the identity");
    Check(ChipFamilyOf(identity) == TChipFamily::Elm327 ||
              !rig.record->written.contains(QByteArrayLiteral("ATDPN")),
          "no protocol question to an ELM323");
    const int protocol = ObdProtocol;
    Check(protocol >= 0 && protocol <= 12, "a protocol the chip has");
    Check((protocol != 0) == !ProtocolName(protocol).isEmpty(), "every protocol has its name");
    Check(protocol == 0 || ChipFamily == TChipFamily::Elm327, "a protocol only on an ELM327");
    const TReplyLayout layout = ReplyLayout();
    Check(ChipFamily == TChipFamily::Elm327 || layout == TReplyLayout::KLine,
          "an ELM323 reads the K-line way");
    Check(ChipFamily == TChipFamily::Elm323 || layout == (protocol == 0             ? TReplyLayout::Unknown
                                                          : IsCanProtocol(protocol) ? TReplyLayout::Can
                                                                                    : TReplyLayout::KLine),
          "the layout of the protocol");
    const TBringUpReport* lastProtocol = nullptr;
    for (const TBringUpReport& r : reports) {
        if (r.Step != TBringUpStep::Protocol)
            continue;
        // A port that failed in the step reports the failure instead, and
        // may have failed after the chip named the protocol: what was
        // reported before says nothing of the protocol known now.
        if (r.PortError) {
            lastProtocol = nullptr;
            continue;
        }
        if (r.Result == outcome.HeadersWarning && !r.Result.isEmpty()) {
            Check(!r.Ok && ChipFamily == TChipFamily::Elm327 && !HeadersOn, "a warning only without headers");
            continue;
        }
        lastProtocol = &r;
        Check(r.Result.startsWith(strProtocol + QStringLiteral(": ")), "the protocol's line");
        Check(!r.Ok || r.Result == strProtocol + QStringLiteral(": ") + ProtocolName(protocol),
              "the protocol's line names it");
    }
    // A failed first search may be followed by the protocol found later.
    Check(lastProtocol == nullptr || lastProtocol->Ok == (protocol != 0),
          "a protocol named is a protocol known");
    if (!portFailed) {
        Check(outcome.Ok() == (outcome.InterfaceReady && outcome.EcuAnswered), "ok is ready and answered");
        Check(outcome.Ok() != outcome.Failure.has_value(), "a failure exactly when the bring-up failed");
        Check(outcome.InterfaceReady || !outcome.EcuAnswered, "no ECU check without the interface");
    }
    // The pure readers of what the chip says, on the bytes as they stand.
    const QString raw =
        QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const int any = ProtocolOfReply(raw);
    Check(any >= 0 && any <= 12, "a protocol number of any reply");
    ChipFamilyOf(raw);
    Check(chip->commands() >= 1, "the reset went out");
    // Each exchange ends within its bound; there are a dozen at most.
    Check(rig.record->clockMs >= 0, "time runs forward");
    CloseComPort();
    return 0;
}
