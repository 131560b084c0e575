// The interface initialisation workflow of the main window: open the port,
// bring the ELM323 into a known state, check that an ECU answers, ask every
// service what it supports and fill the pages with the first data.
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QToolButton>
#include <stdexcept>

#include "j1979/BringUp.h"
#include "j1979/Helpers.h"
#include "j1979/SensorTable.h"
#include "j1979/ServiceObjects.h"
#include "link/ActivityLog.h"
#include "link/LinkTexts.h"
#include "link/LogList.h"
#include "link/NamedPortDevice.h"
#include "link/OBD_ComPort.h"
#include "link/OBD_ELM.h"
#include "link/PortErrors.h"
#include "link/RunOptions.h"
#include "pages/DtcPage.h"
#include "pages/FreezeFramesPage.h"
#include "pages/PageTexts.h"
#include "pages/SensorDataPage.h"
#include "pages/StatusOverview.h"
#include "shell/InitTexts.h"
#include "shell/LogListBox.h"
#include "shell/Main.h"
#include "shell/StartPage.h"
#include "shell/TitleBar.h"
#include "widgets/Dialogs.h"
#include "widgets/TVandrelLed.h"

namespace {

const QString kOk = QStringLiteral("BMP_OK");
const QString kFailed = QStringLiteral("BMP_ERROR");

QString joined(const QString& step, const QString& result) {
    return step + QStringLiteral(": ") + result;
}

// The ECU lamp of a run that stopped: off, in red rather than the dark green
// of a lamp not yet lit, with the reason for the pointer and a screen reader.
const QColor kLampOffColour(0, 128, 0);
const QColor kLampFailedColour(255, 0, 0);

// "'$' ist kein gültiger Integerwert" alone does not say what was read: a
// reply that could not be decoded is named with the request it answered. The
// pages' fields get the short form, without the conversion's own words.
struct TStopReason {
    QString full;
    QString brief;
};

TStopReason StopReason(const std::exception& e) {
    const QString what = QString::fromStdString(e.what());
    if (dynamic_cast<const EConvertError*>(&e) == nullptr)
        return {what, what};
    const TLastExchange last = LastExchange();
    if (last.Command.isEmpty())
        return {what, what};
    QString reply = last.Reply;
    static const QRegularExpression hexDigits(QStringLiteral("^([0-9A-Fa-f]{2})+$"));
    if (hexDigits.match(reply).hasMatch()) {
        QStringList bytes;
        for (qsizetype i = 0; i < reply.size(); i += 2) bytes << reply.mid(i, 2);
        reply = bytes.join(QLatin1Char(' '));
    }
    const QString brief = QStringLiteral("reply \"%1\" to %2 not understood").arg(reply, last.Command);
    return {brief + QStringLiteral(" (") + what + QLatin1Char(')'), brief};
}

// While a run waits for the interface, the window still takes its close: the
// title bar's close button, the tool bar's exit button and the windowing
// system's close reach it, break the link's waits off and close the window
// once the run has ended. Every other click and key is dropped meanwhile, so
// that nothing else starts under the run; a box the run shows (the port that
// could not be opened) takes the click or key that answers it.
class TCloseDuringRun : public QObject {
  public:
    TCloseDuringRun(QWidget* window, QList<QWidget*> closers)
        : window_(window), closers_(std::move(closers)) {
        qApp->installEventFilter(this);
        SetPortWaitPump([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); });
    }
    ~TCloseDuringRun() override {
        SetPortWaitPump({});
        qApp->removeEventFilter(this);
        if (!closeAsked_)
            return;
        SetPortWaitsAborted(false);
        QPointer<QWidget> window(window_);
        QMetaObject::invokeMethod(
            qApp,
            [window] {
                if (window)
                    window->close();
            },
            Qt::QueuedConnection);
    }
    TCloseDuringRun(const TCloseDuringRun&) = delete;
    TCloseDuringRun& operator=(const TCloseDuringRun&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Close:
                if (watched != window_)
                    return false;
                closeAsked_ = true;
                SetPortWaitsAborted(true);
                event->ignore();
                return true;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
                // A close button's own click goes through: it asks for the close.
                return Dropped(watched, true);
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
                return Dropped(watched, false);
            case QEvent::Shortcut:
                // An action's shortcut goes to the action, no widget: dropped.
                return qobject_cast<QWidget*>(watched) == nullptr || Dropped(watched, false);
            default:
                return false;
        }
    }

  private:
    // The display hands input to a window first, which passes it on to the
    // widget under the mouse or with the focus: it is judged there.
    bool Dropped(QObject* watched, bool click) const {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr)
            return false;
        if (click && closers_.contains(widget))
            return false;
        const QWidget* box = QApplication::activeModalWidget();
        return box == nullptr || box == window_ || widget->window() != box;
    }

  private:
    QWidget* window_;
    QList<QWidget*> closers_;
    bool closeAsked_ = false;
};

}  // namespace

void TfMain::ShowEcuFailure(const QString& reason) {
    ECU_Led->SetLedOffColor(kLampFailedColour);
    ECU_Led->SetLedOn(false);
    const QString text = QStringLiteral("ECU: ") + reason;
    ECU_Led->setToolTip(text);
    ECU_Led->setAccessibleDescription(text);
}

void TfMain::ClearEcuFailure() {
    ECU_Led->SetLedOffColor(kLampOffColour);
    ECU_Led->SetLedOn(false);
    ECU_Led->setToolTip(QString());
    ECU_Led->setAccessibleDescription(QString());
}

void TfMain::NeuInitialisierenBtnClick() {
    RunAction([this] {
        WriteLogEvent(QStringLiteral(" - New Init"));
        // Leaving the sensor page only asked the polling thread to stop; its
        // cycle may still be on the line, and the run begins by closing the
        // port and resetting the chip under it. No click is taken meanwhile,
        // so the run cannot be started twice.
        WaitForPollingToEnd(QEventLoop::ExcludeUserInputEvents);
        if (closed_)
            return;
        InitInterface();
    });
}

void TfMain::DemoModeClick() {
    RunAction([this] {
        DemoMode = StartPage->cbDemoMode->isChecked();
        WriteLogEvent(DemoMode ? QStringLiteral(" - Demo-Mode ON") : QStringLiteral(" - Demo-Mode OFF"));
    });
}

// The service steps after the ECU has answered, in their order: each asks
// the service layer, hands the result to the page that shows it and adds its
// line to the log list.
std::vector<TfMain::TServiceStep> TfMain::ServiceSteps() {
    return {
        {QStringLiteral("Mode 01 Init, Current Diagnostic Data"),
         [this] {
             Mode01->Init();
             CopySupportedPids(Mode01->SupportedPids, *SensorTable);
             SensorDataPage->FillSensorGrid();
             StartPage->StatusOverview->ShowObdType(Mode01->OBDType);
             // The MIL and count shown are those of the ECUs whose answers
             // were read; one that failed is said, not left out in silence.
             if (!Mode01->StatusFailure.isEmpty())
                 return QStringLiteral(
                            "an ECU's answer to 0101 was not read (%1): MIL, codes and monitors are those "
                            "of the ECUs that answered")
                     .arg(Mode01->StatusFailure);
             return QString();
         },
         [this](const QString& why) { StartPage->StatusOverview->ShowStatusNotRead(why); }},
        {QStringLiteral("Mode 02 Init, Freeze Frame Data"),
         [this] {
             Mode02->Init();
             FreezeFramesPage->FillFreezeFrames();
             return QString();
         },
         [this](const QString& why) { FreezeFramesPage->MarkNotRead(why); }},
        {QStringLiteral("Mode 03 Init, Diagnostic Trouble Codes"),
         [this] { return CodeListRemark(DtcPage->FillStoredDTCList()); },
         [this](const QString& why) { DtcPage->MarkStoredNotRead(why); }},
        {QStringLiteral("Mode 06 Init, On-Board Monitoring Test Results"),
         [] {
             Mode06->Init();
             return QString();
         },
         {}},
        {QStringLiteral("Mode 07 Init, Pending Diagnostic Trouble Codes"),
         [this] { return CodeListRemark(DtcPage->FillPendingDTCList()); },
         [this](const QString& why) { DtcPage->MarkPendingNotRead(why); }},
        {QStringLiteral("Mode 08 Init, Control of On-Board System"),
         [] {
             Mode08->Init();
             return QString();
         },
         {}},
        {QStringLiteral("Mode 09 Init, Vehicle Information"),
         [this] {
             Mode09->Init();
             StartPage->StatusOverview->ShowVehicleInformation(Mode09->VIN, Mode09->CalIDs, Mode09->CVNs);
             return Mode09->NotReadRemark();
         },
         [this](const QString& why) {
             const QString text = strNotRead + QStringLiteral(" (") + why + QLatin1Char(')');
             StartPage->StatusOverview->ShowVehicleInformation(text, {}, {});
             // Its beginning in view: "not read", not the end of the reason.
             StartPage->StatusOverview->edVIN->setCursorPosition(0);
         }},
    };
}

void TfMain::InitInterface() {
    // Every run tells when it has ended, also one that ended with an error.
    struct TFinished {
        TfMain* window;
        ~TFinished() { Q_EMIT window->InitInterfaceFinished(); }
    } finished{this};
    const TCloseDuringRun closable(this, {dxContainer7->tbClose, btnApplicationClose});

    bool failed = false;
    TLogListBox* list = StartPage->LogListBox;
    auto repaint = [list] { list->RepaintNow(); };
    auto line = [this](const QString& text, bool ok) { logItems_->AddLogLine(text, ok ? kOk : kFailed); };

    // A run broken off by an error (a port that cannot be written) has not
    // brought the link up, whatever the run before found: the pages must not
    // send requests as if it had, so such a run counts as failed.
    initFailure_.reset();
    // Where the run stopped, for an unattended run to tell; the first step
    // that knows its own name says it.
    auto failedAt = [this](const QString& step, const QString& reason) {
        if (!initFailure_)
            initFailure_ = TInitFailure{step, reason};
    };
    const auto run = [&] {
        if (ComPort == nullptr)
            throw EComPortError::open(0);
        // A run starts from a closed port and an empty list.
        if (ComPort->Connected())
            ComPort->Close();
        logItems_->Clear();
        COM_Led->SetLedOn(false);
        ELM_Led->SetLedOn(false);
        ClearEcuFailure();
        repaint();
        this->repaint();

        // The box only tells; its answer changes nothing, the run goes on to
        // report the port as not open.
        const QString port = ShownPortName(ComPort->Port());
        try {
            ComPort->Open();
        } catch (const std::exception& e) {
            failedAt(strPort, port + QLatin1Char(' ') + strCouldNotBeOpened + QLatin1Char(' ') +
                                  QString::fromStdString(e.what()));
            // Where the machine says why (no such device, no access, another
            // program holding it), the box says it too, and what to do.
            QString text = port + QLatin1Char(' ') + strCouldNotBeOpened;
            // Broken off for the window's close: no box holds the close up.
            if (PortWaitsAborted())
                throw;
            const auto* portError = dynamic_cast<const EComPortError*>(&e);
            if (portError != nullptr && portError->detail() != QString::fromStdString(e.what()))
                text += QStringLiteral("\n\n") + QString::fromStdString(e.what());
            MessageDlg(text, TMsgKind::Error, {TMsgButton::Yes, TMsgButton::No}, this);
        }
        if (ComPort->Connected()) {
            line(joined(strPort, port + QStringLiteral(" ready")), true);
            COM_Label->setText(port);
            COM_Led->SetLedOn(true);
            ComPort->ClearBuffer();
        } else {
            line(joined(strPort, port + QLatin1Char(' ') + strCouldNotBeOpened), false);
            COM_Label->setText(QStringLiteral("COM?"));
            COM_Led->SetLedOn(false);
            failed = true;
        }
        repaint();

        // The chip set-up and the ECU check; their reports become the lines,
        // the lamps and the interface label.
        auto interfaceLine = [&](bool ready) {
            if (ready) {
                line(strInterface + QStringLiteral(" is ready"), true);
            } else {
                line(strInterface + QStringLiteral(" is not responding"), false);
                InterfaceLabel->setText(joined(strInterface, strError));
            }
            repaint();
        };
        auto show = [&](const TBringUpReport& report) {
            // The protocol's cross leaves the run going; any other is where it stopped.
            if (!report.Ok && report.Step != TBringUpStep::Protocol)
                failedAt(BringUpStepName(report.Step), report.Reason);
            // The error box the run ends with tells about a port that failed.
            if (report.PortError)
                return;
            switch (report.Step) {
                case TBringUpStep::ChipReset:
                    line(joined(strChipReset, report.Result), report.Ok);
                    ELM_Led->SetLedOn(report.Ok);
                    break;
                case TBringUpStep::PortSpeed:
                    line(report.Result, report.Ok);
                    break;
                case TBringUpStep::EchoOff:
                    line(joined(strEchoOff, report.Result), report.Ok);
                    break;
                case TBringUpStep::LinefeedsOff:
                    line(joined(strLfOff, report.Result), report.Ok);
                    break;
                case TBringUpStep::ChipVersion:
                    InterfaceLabel->setText(joined(strInterface, report.Result));
                    line(joined(strChipVersion, report.Result), report.Ok);
                    break;
                case TBringUpStep::Protocol:
                    line(report.Result, report.Ok);
                    break;
                case TBringUpStep::Interface:
                    interfaceLine(report.Ok);
                    return;
                case TBringUpStep::Ecu:
                    line(report.Ok ? QStringLiteral("Connection to ECU: OK") : report.Result, report.Ok);
                    ECU_Led->SetLedOn(report.Ok);
                    if (!report.Ok)
                        ShowEcuFailure(report.Result);
                    break;
            }
            repaint();
        };
        if (failed) {
            interfaceLine(false);
        } else {
            const TBringUpOutcome link = BringUpLink(show);
            // A run that did not get as far as asking keeps the version known before.
            if (!link.ChipVersion.isEmpty())
                chipVersion_ = link.ChipVersion;
            failed = !link.Ok();
        }

        // A service step does not end the run: an ECU that answered "0100" but
        // not a later request leaves that page empty. A code list that could
        // not be read says so on its line, with a cross: an empty list with a
        // tick would read as a car without codes.
        //
        // The status the service $01 step read, or why it is not known: a
        // record without an answer would read as a clean car.
        bool statusRead = false;
        auto showStatus = [&] {
            if (!statusRead)
                return;
            if (Mode01->StatusAnswered)
                StartPage->StatusOverview->UpdateStatusOverview(Mode01->Status);
            else
                StartPage->StatusOverview->ShowStatusNotRead(strNoAnswerTo0101);
        };
        if (!failed) {
            const std::vector<TServiceStep> steps = ServiceSteps();
            for (std::size_t i = 0; i < steps.size(); ++i) {
                const TServiceStep& step = steps[i];
                QString remark;
                try {
                    remark = step.run();
                } catch (const std::exception& e) {
                    const TStopReason why = StopReason(e);
                    const QString reason = why.full;
                    failedAt(step.line, reason);
                    // What this step and the ones after it fill was not read:
                    // the pages say so rather than show the car before or a
                    // clean one, and the ECU lamp shows that the run stopped.
                    const QString stoppedAt = QStringLiteral("initialisation stopped at ") + step.line;
                    for (std::size_t k = i; k < steps.size(); ++k)
                        if (steps[k].notRead)
                            steps[k].notRead(k == i ? step.line + QStringLiteral(": ") + why.brief
                                                    : stoppedAt);
                    showStatus();
                    ShowEcuFailure(step.line + QStringLiteral(": ") + reason);
                    if (dynamic_cast<const EComPortError*>(&e) != nullptr)
                        throw;
                    line(step.line + QStringLiteral(": ") + reason, false);
                    repaint();
                    throw std::runtime_error((step.line + QStringLiteral(": ") + reason).toStdString());
                }
                line(remark.isEmpty() ? step.line : step.line + QStringLiteral(": ") + remark,
                     remark.isEmpty());
                repaint();
                // The first step is service $01's, which read the status.
                if (i == 0)
                    statusRead = true;
            }
        }

        if (!failed)
            showStatus();
        LinkFailed = failed;
    };
    const bool finishedRun = RunAction([&] {
        try {
            run();
        } catch (const std::exception& e) {
            failedAt(QStringLiteral("Initialisation"), QString::fromStdString(e.what()));
            // A run broken off for the window's close ends without a box.
            if (PortWaitsAborted()) {
                LinkFailed = true;
                return;
            }
            throw;
        }
    });
    if (!finishedRun)
        LinkFailed = true;
    repaint();
}
