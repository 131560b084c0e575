// The main window TfMain: its own title bar, the tool bar, the navigation bar,
// the page area with its ten pages and the status bar; the start-up sequence
// that creates the long-lived objects, the first interface initialisation and
// the orderly close.
#pragma once

#include <QEventLoop>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "link/PortDevice.h"
#include "pages/PageBitmaps.h"
#include "report/ReportData.h"

class QLabel;
class TDataTables;
class QStackedWidget;
class QTimer;
class QToolButton;
class TCustomerPage;
class TDtcPage;
class TDtcTablePage;
class TFreezeFramesPage;
class TGeneralOptionsPage;
class TLogList;
class TNavigationBar;
class TO2SensorsPage;
class TSensorDataPage;
class TStartPage;
class TTerminalPage;
class TTitleBar;
class TVandrelLed;
class TVehiclePage;

struct TMainOptions {
    // Where the log file, "dtc-gb.dat" and the "data" folder are; empty: the
    // program's own folder, or the user's data folder for the files it
    // writes when the program's folder cannot be written.
    QString folder;
    // Delay of the first initialisation after start-up.
    int startDelayMs = 500;
    // When not empty: the port of this run, used instead of the stored one
    // and not stored.
    QString port;
    // When not 0: the speed of this run, used instead of the stored one, not
    // stored, and not searched for when the adapter is silent.
    qint32 baudRate = 0;
    // Start with "Demo-Mode" ticked.
    bool demoMode = false;
    // When set: the device behind ComPort instead of the machine's serial
    // port (tests, another transport).
    std::function<std::unique_ptr<IPortDevice>()> portDevice;
    // Where a first start looks for the adapters plugged in (tests give a
    // folder of their own).
    QString deviceFolder = QStringLiteral("/dev");
};

class TfMain : public QWidget {
    Q_OBJECT
  public:
    explicit TfMain(const TMainOptions& options = {}, QWidget* parent = nullptr);
    ~TfMain() override;

    // The page of Notebook with that name ("Start", "DTC", ...), or nullptr.
    QWidget* Page(const QString& name) const;
    QString ActivePageName() const;
    // The texts of the start-up steps that failed, in order; empty when all
    // went well.
    const QStringList& StartupFailures() const { return startupFailures_; }
    // What start-up told and got past: the program works without it (a damaged
    // trouble code description file).
    const QStringList& StartupWarnings() const { return startupWarnings_; }
    QString ChipVersion() const { return chipVersion_; }
    // Where the last initialisation stopped and why ("Chip Reset (ATZ)",
    // "no answer to \"ATZ\""); none when it brought the link up.
    struct TInitFailure {
        QString Step;
        QString Reason;
    };
    const std::optional<TInitFailure>& InitFailure() const { return initFailure_; }
    const TLogList* LogItems() const { return logItems_; }
    // What the printed report shows now: the car as the pages show it, once
    // an initialisation has reached it, and the customer chosen on the
    // Customer page.
    TReportReadings ReportReadings() const;

    // Title bar
    TTitleBar* dxContainer7 = nullptr;
    // Tool bar
    QWidget* FlatPanel2 = nullptr;
    QToolButton* btnOpen = nullptr;
    QToolButton* btnSave = nullptr;
    QToolButton* btnPrint = nullptr;
    QToolButton* FlatSpeedButton3 = nullptr;
    QToolButton* btnApplicationClose = nullptr;
    // Navigation and pages
    TNavigationBar* OutlookBar = nullptr;
    QLabel* InfoPanel = nullptr;
    QStackedWidget* Notebook = nullptr;
    TStartPage* StartPage = nullptr;
    TDtcPage* DtcPage = nullptr;
    TSensorDataPage* SensorDataPage = nullptr;
    TFreezeFramesPage* FreezeFramesPage = nullptr;
    TO2SensorsPage* O2SensorsPage = nullptr;
    TTerminalPage* TerminalPage = nullptr;
    TCustomerPage* CustomerPage = nullptr;
    TGeneralOptionsPage* GeneralOptionsPage = nullptr;
    TDtcTablePage* DtcTablePage = nullptr;
    TVehiclePage* VehiclePage = nullptr;
    // Status bar
    QWidget* FlatPanel1 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* InterfaceLabel = nullptr;
    QLabel* COM_Label = nullptr;
    TVandrelLed* COM_Led = nullptr;
    TVandrelLed* ELM_Led = nullptr;
    TVandrelLed* ECU_Led = nullptr;
    QLabel* labWebAddress = nullptr;

    QTimer* Timer1 = nullptr;
    QStringList PortList;
    // tOptions, tCustomer, tDTCHead, tDTCMain in the data folder.
    std::unique_ptr<TDataTables> Tables;

  Q_SIGNALS:
    // After every run of InitInterface, also one that ended with an error.
    void InitInterfaceFinished();

  public Q_SLOTS:
    void InitInterface();
    void NeuInitialisierenBtnClick();
    void DemoModeClick();
    void Timer1Timer();
    void MenuBarBtnClick();
    void InDieserVersionNichtMoeglich();
    void btnPrintClick();
    void FlatSpeedButton3Click();
    void btnApplicationCloseClick();
    void tbCloseClick();
    void tbMaximizeClick();
    void tbMinimizeClick();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void BuildFrame();
    QWidget* BuildToolBar();
    QWidget* BuildStatusBar();
    void BuildNavigation();
    void BuildPages();

    void FormCreate();
    void InitResources();
    void FormClose();
    // Asks the polling thread to stop and processes events until it has
    // ended (its hand-over runs in this thread), so that nothing of its cycle
    // is left on the line.
    void WaitForPollingToEnd(QEventLoop::ProcessEventsFlags flags);
    struct TServiceStep {
        QString line;
        // Empty when the step read what it asked for; otherwise what the log
        // line adds ("not read (no answer)"), and the line gets a cross.
        std::function<QString()> run;
        // When the run stops at this step or before it: what the step fills
        // says "not read (why)" instead of keeping an earlier car's data or
        // the texts of a clean one.
        std::function<void(const QString& why)> notRead;
    };
    std::vector<TServiceStep> ServiceSteps();
    // The ECU lamp of a run that stopped, and back to its plain off state.
    void ShowEcuFailure(const QString& reason);
    void ClearEcuFailure();
    // The port failed under an exchange (the interface was unplugged): the
    // lamps go dark until an initialisation brings the link up again.
    void ShowPortFailed();
    // Runs one start-up step; a failure is shown and noted, and start-up goes on.
    template <class F>
    void StartupStep(F&& step);

    TMainOptions options_;
    // Where the program writes its files (the log, the tables) and where its
    // delivered files are ("dtc-gb.dat"); the same folder unless the program's
    // own cannot be written.
    QString folder_;
    QString programFolder_;
    TLogList* logItems_ = nullptr;
    TBitmapSet bitmaps_;
    QStringList startupFailures_;
    QStringList startupWarnings_;
    QString chipVersion_;
    std::optional<TInitFailure> initFailure_;
    // The O2 sensor page's test results were read before a clear, which zeroed
    // them in the ECU, and not since: the report says so instead of showing them.
    bool testsBeforeClear_ = false;
    bool closed_ = false;
};
