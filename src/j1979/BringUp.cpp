#include "j1979/BringUp.h"

#include "j1979/ChipFamily.h"
#include "j1979/SupportedPids.h"
#include "j1979/const_str.h"
#include "link/AdapterSpeed.h"
#include "link/LinkTexts.h"
#include "link/OBD_ComPort.h"
#include "link/OBD_ELM.h"
#include "link/PortErrors.h"

namespace {

class TBringUp {
  public:
    explicit TBringUp(const TBringUpObserver& observer) : observer_(observer) {}

    TBringUpOutcome Run(bool setUpChip) {
        setUpChip_ = setUpChip;
        try {
            if (setUpChip)
                SetUpChip();
            else
                outcome_.InterfaceReady = true;
            if (outcome_.InterfaceReady)
                CheckEcu();
        } catch (const EComPortError& e) {
            TBringUpReport broken{step_, false, strError, QString::fromStdString(e.what())};
            broken.PortError = true;
            Report(broken);
            throw;
        } catch (const std::exception& e) {
            // Any other error (a log that cannot be written) breaks the step
            // off all the same; the observer learns which one it was.
            Report({step_, false, strError, QString::fromStdString(e.what())});
            throw;
        }
        return outcome_;
    }

  private:
    void SetUpChip() {
        TSpeedSearch speed;
        bool ready = AtStep(TBringUpStep::ChipReset, [&speed] { return ElmResetAtAnySpeed(speed); });
        SpeedStep(speed);
        // The first failed command ends the set-up.
        ready = ready && AtStep(TBringUpStep::EchoOff, [] { return ElmEcho(false); }) &&
                AtStep(TBringUpStep::LinefeedsOff, [] { return ElmLinefeeds(false); }) &&
                AtStep(TBringUpStep::ChipVersion, [this] {
                    outcome_.ChipVersion = ElmVersion();
                    return outcome_.ChipVersion;
                });
        if (ready) {
            // An ELM327 finds the car's protocol itself; the protocol decides
            // how the replies are read. A protocol it cannot name leaves the
            // chip working: the ECU check tells whether a car answers.
            step_ = TBringUpStep::Protocol;
            IdentifyChip(outcome_.ChipVersion);
            const TProtocolStep protocol = SetUpProtocol();
            if (!protocol.Line.isEmpty()) {
                Report({TBringUpStep::Protocol, protocol.Known, protocol.Line,
                        protocol.Known ? QString() : strNoProtocolName});
            }
        }
        outcome_.InterfaceReady = ready;
        step_ = TBringUpStep::Interface;
        Report({TBringUpStep::Interface, ready, QString(), ready ? QString() : outcome_.Failure->Reason});
    }

    // Told only when the reset searched the usual speeds: the one the adapter
    // answered at, or that it answered at none, which is then also why the
    // reset failed.
    void SpeedStep(const TSpeedSearch& speed) {
        if (speed.Found > 0) {
            TBringUpReport found{TBringUpStep::PortSpeed, true, SpeedFoundText(speed.Found), QString()};
            found.Baud = speed.Found;
            Report(found);
        } else if (speed.Searched) {
            Report({TBringUpStep::PortSpeed, false, NoUsualSpeedText(), NoUsualSpeedText()});
            if (outcome_.Failure)
                outcome_.Failure->Reason += QStringLiteral("; ") + NoUsualSpeedText();
        }
    }

    template <class F>
    bool AtStep(TBringUpStep step, F command) {
        step_ = step;
        const QString reply = command();
        const bool ok = reply != strError;
        Report({step, ok, reply, ok ? QString() : ElmFailureReason()});
        return ok;
    }

    void CheckEcu() {
        step_ = TBringUpStep::Ecu;
        if (CheckEcuPresent()) {
            outcome_.EcuAnswered = true;
            Report({TBringUpStep::Ecu, true, QStringLiteral("OK"), QString()});
            if (setUpChip_)
                HeadersAfterAnswer();
            return;
        }
        // The chip's own answer tells the user why (for example "NO DATA").
        const TElmReply reply = ExchangeElm(QStringLiteral("0100"));
        const QString reason =
            reply.Text == strError
                ? QStringLiteral("no answer to \"0100\"")
                : QStringLiteral("no ECU answers \"0100\" (the interface says \"%1\")").arg(reply.Text);
        Report({TBringUpStep::Ecu, false, reply.Text, reason});
    }

    // A car that answered only after the first search had failed is on a
    // protocol the chip can name now; without headers the engine's values
    // need another way, or the user must know that they cannot be had.
    void HeadersAfterAnswer() {
        step_ = TBringUpStep::Protocol;
        if (const TProtocolStep protocol = ProtocolAfterAnswer(); !protocol.Line.isEmpty())
            Report({TBringUpStep::Protocol, protocol.Known, protocol.Line, QString()});
        outcome_.HeadersWarning = SetUpWithoutHeaders();
        if (!outcome_.HeadersWarning.isEmpty())
            Report({TBringUpStep::Protocol, false, outcome_.HeadersWarning, outcome_.HeadersWarning});
        step_ = TBringUpStep::Ecu;
    }

    void Report(const TBringUpReport& report) {
        if (!report.Ok && !outcome_.Failure && report.Step != TBringUpStep::Protocol)
            outcome_.Failure = report;
        if (observer_)
            observer_(report);
    }

    const TBringUpObserver& observer_;
    TBringUpOutcome outcome_;
    TBringUpStep step_ = TBringUpStep::ChipReset;
    bool setUpChip_ = true;
};

}  // namespace

QString BringUpStepName(TBringUpStep step) {
    switch (step) {
        case TBringUpStep::ChipReset:
            return QStringLiteral("Chip Reset (ATZ)");
        case TBringUpStep::PortSpeed:
            return QStringLiteral("Port speed search (ATI)");
        case TBringUpStep::EchoOff:
            return QStringLiteral("Echo off (ATE0)");
        case TBringUpStep::LinefeedsOff:
            return QStringLiteral("LF off (ATL0)");
        case TBringUpStep::ChipVersion:
            return QStringLiteral("Chip Version (ATI)");
        case TBringUpStep::Protocol:
            return QStringLiteral("Protocol (ATSP0, ATDPN)");
        case TBringUpStep::Interface:
            return QStringLiteral("Interface");
        case TBringUpStep::Ecu:
            return QStringLiteral("ECU check (0100)");
    }
    return QString();
}

TBringUpOutcome BringUpLink(const TBringUpObserver& observer, bool setUpChip) {
    return TBringUp(observer).Run(setUpChip);
}
