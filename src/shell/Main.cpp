#include "shell/Main.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSizeGrip>
#include <QStackedWidget>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "j1979/DashBoard.h"
#include "j1979/SensorTable.h"
#include "j1979/SensorThread.h"
#include "j1979/ServiceObjects.h"
#include "j1979/TroubleCodes.h"
#include "j1979/Units.h"
#include "link/ActivityLog.h"
#include "link/FileFolders.h"
#include "link/LogList.h"
#include "link/OBD_ComPort.h"
#include "link/PortDiscovery.h"
#include "link/PortErrors.h"
#include "link/PortTexts.h"
#include "pages/DashBoardView.h"
#include "pages/DtcPage.h"
#include "pages/FreezeFramesPage.h"
#include "pages/O2SensorsPage.h"
#include "pages/PageImages.h"
#include "pages/PageTexts.h"
#include "pages/RealTimeView.h"
#include "pages/SensorDataPage.h"
#include "pages/VehiclePage.h"
#include "records/DataTables.h"
#include "records/TableLayouts.h"
#include "shell/Keyboard.h"
#include "shell/NavigationBar.h"
#include "shell/StartPage.h"
#include "shell/TitleBar.h"
#include "tools/CustomerPage.h"
#include "tools/DtcTablePage.h"
#include "tools/GeneralOptionsPage.h"
#include "tools/Info.h"
#include "tools/Report.h"
#include "tools/TerminalPage.h"
#include "widgets/BusyCursor.h"
#include "widgets/Dialogs.h"
#include "widgets/TVandrelLed.h"

namespace {

const QColor kWindowColor(215, 215, 200);
constexpr int kStatusMargin = 2;
constexpr int kStatusSpacing = 4;
constexpr int kWebAddressX = 460;

// Notebook page names by the Tag of their navigation button.
const QStringList kPagesByTag = {
    QStringLiteral("Start"),        QStringLiteral("DTC"),
    QStringLiteral("FreezeFrames"), QStringLiteral("O2Sensors"),
    QStringLiteral("Terminal"),     QStringLiteral("Sensordaten"),
    QStringLiteral("Customer"),     QStringLiteral("General Options"),
    QStringLiteral("Vehicle"),      QStringLiteral("DTC's"),
};

struct TNavButton {
    const char* name;
    const char* caption;
    int tag;
    const char* icon;  // bitmap resource
};

// In the order they stand in their group.
const TNavButton kObdButtons[] = {
    {"btnStart", "Start", 0, "BMP_NAV_START"},
    {"btnFehlercodes", "DTCs", 1, "BMP_NAV_DTC"},
    {"btnSensorData", "Sensor Data", 5, "BMP_NAV_SENSORDATA"},
    {"btnFreezeFrames", "Freeze Frames", 2, "BMP_NAV_FREEZEFRAMES"},
    {"btnO2Sensor", "O2 Sensors", 3, "BMP_NAV_O2SENSORS"},
    {"btnTerminal", "Terminal", 4, "BMP_NAV_TERMINAL"},
};
const TNavButton kOptionButtons[] = {
    {"btnGeneral", "General", 7, "BMP_NAV_GENERAL"},
    {"btnCustomer", "Customer", 6, "BMP_NAV_CUSTOMER"},
    {"btnVehicle", "Vehicle", 8, "BMP_NAV_VEHICLE"},
    {"btnDTCs", QT_TRANSLATE_NOOP("TfMain", "DTC's"), 9, "BMP_NAV_DTCTABLE"},
};

QLabel* makeLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

TVandrelLed* makeStatusLed(const QString& name, QWidget* parent) {
    auto* led = new TVandrelLed(parent);
    led->setObjectName(name);
    led->setFixedSize(17, 9);
    led->SetLedStyle(TVandrelLed::TLedStyle::Rectangle);
    led->SetLedOnColor(QColor(0, 255, 0));
    led->SetLedOffColor(QColor(0, 128, 0));
    led->SetInterval(200);
    led->SetBlink(false);
    led->SetPenWidth(1);
    led->SetPenColor(QColor(160, 150, 131));
    led->SetLedOn(false);
    return led;
}

// A framed group of the status bar: a caption and what follows it.
QFrame* statusGroup(QWidget* parent, std::initializer_list<QWidget*> items) {
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(4);
    for (QWidget* w : items) {
        w->setParent(frame);
        row->addWidget(w);
    }
    return frame;
}

}  // namespace

TfMain::TfMain(const TMainOptions& options, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), options_(options) {
    setObjectName(QStringLiteral("fMain"));
    folder_ = options_.folder.isEmpty() ? ProgramFolder() : options_.folder;
    programFolder_ = folder_;
    logItems_ = new TLogList(this);
    Tables = std::make_unique<TDataTables>();
    BuildFrame();
    // A port message ends in what to do next: here the button that
    // initialises again, with the words on it.
    SetPortRetryStep(QStringLiteral("press \"%1\" on the \"Start\" page")
                         .arg(StartPage->NeuInitialisierenBtn->text().remove(QLatin1Char('&'))));
    FormCreate();
}

TfMain::~TfMain() {
    // A window destroyed without being closed still releases what it made.
    if (!closed_)
        FormClose();
}

void TfMain::BuildFrame() {
    setWindowTitle(ProgramTitle());
    setGeometry(250, 105, 646, 571);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kWindowColor);
    setPalette(pal);
    // Where Tahoma is missing a condensed sans comes closest to its widths, so
    // the lines and labels laid out for it still fit.
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans Condensed"),
                                                          QStringLiteral("Liberation Sans Narrow")});
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSize(8);
    setFont(tahoma);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    dxContainer7 = new TTitleBar(this);
    connect(dxContainer7->tbClose, &QToolButton::clicked, this, &TfMain::tbCloseClick);
    connect(dxContainer7->tbMaximize, &QToolButton::clicked, this, &TfMain::tbMaximizeClick);
    connect(dxContainer7->tbMinimize, &QToolButton::clicked, this, &TfMain::tbMinimizeClick);
    column->addWidget(dxContainer7);
    column->addSpacing(2);  // Panel7
    column->addWidget(BuildToolBar());

    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    OutlookBar = new TNavigationBar(this);
    middle->addWidget(OutlookBar);

    auto* pageArea = new QVBoxLayout;  // Panel1 with FlatPanel3
    pageArea->setContentsMargins(0, 2, 0, 2);
    pageArea->setSpacing(0);
    InfoPanel = makeLabel(QStringLiteral("InfoPanel"), QStringLiteral("  Start"), this);
    InfoPanel->setFixedHeight(25);
    InfoPanel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont infoFont(QStringLiteral("Tahoma"));
    infoFont.setPointSize(10);
    infoFont.setBold(true);
    InfoPanel->setFont(infoFont);
    InfoPanel->setStyleSheet(QStringLiteral("color: rgb(255, 209, 87); background: rgb(51, 102, 153);"));
    pageArea->addWidget(InfoPanel);
    Notebook = new QStackedWidget(this);
    Notebook->setObjectName(QStringLiteral("Notebook"));
    Notebook->setAutoFillBackground(true);
    QPalette bookPal = Notebook->palette();
    bookPal.setColor(QPalette::Window, QColor(255, 248, 179));
    Notebook->setPalette(bookPal);
    pageArea->addWidget(Notebook, 1);
    middle->addLayout(pageArea, 1);
    column->addLayout(middle, 1);
    column->addWidget(BuildStatusBar());

    BuildPages();
    BuildNavigation();
    SetUpKeyboard(*this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(options_.startDelayMs);
    connect(Timer1, &QTimer::timeout, this, &TfMain::Timer1Timer);
}

QWidget* TfMain::BuildToolBar() {
    FlatPanel2 = new QWidget(this);
    FlatPanel2->setObjectName(QStringLiteral("FlatPanel2"));
    FlatPanel2->setFixedHeight(40);
    // Picture buttons without a caption: the tip is also the name a screen
    // reader reads.
    auto tool = [this](const QString& name, const QString& icon, int x, const QString& tip) {
        auto* button = new QToolButton(FlatPanel2);
        button->setObjectName(name);
        button->setAutoRaise(true);
        button->setIcon(QIcon(PageImage(icon)));
        button->setIconSize({32, 32});
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        button->setGeometry(x, 2, 36, 36);
        return button;
    };
    btnOpen = tool(QStringLiteral("btnOpen"), QStringLiteral("BMP_TOOL_OPEN"), 2, QStringLiteral("Open"));
    btnSave = tool(QStringLiteral("btnSave"), QStringLiteral("BMP_TOOL_SAVE"), 40, QStringLiteral("Save"));
    btnPrint =
        tool(QStringLiteral("btnPrint"), QStringLiteral("BMP_TOOL_PRINT"), 84, QStringLiteral("Print"));
    FlatSpeedButton3 = tool(QStringLiteral("FlatSpeedButton3"), QStringLiteral("BMP_TOOL_INFO"), 138,
                            QStringLiteral("Info"));
    btnApplicationClose = tool(QStringLiteral("btnApplicationClose"), QStringLiteral("BMP_TOOL_EXIT"), 192,
                               QStringLiteral("Close"));
    connect(btnOpen, &QToolButton::clicked, this, &TfMain::InDieserVersionNichtMoeglich);
    connect(btnSave, &QToolButton::clicked, this, &TfMain::InDieserVersionNichtMoeglich);
    connect(btnPrint, &QToolButton::clicked, this, &TfMain::btnPrintClick);
    connect(FlatSpeedButton3, &QToolButton::clicked, this, &TfMain::FlatSpeedButton3Click);
    connect(btnApplicationClose, &QToolButton::clicked, this, &TfMain::btnApplicationCloseClick);
    return FlatPanel2;
}

QWidget* TfMain::BuildStatusBar() {
    FlatPanel1 = new QWidget(this);
    FlatPanel1->setObjectName(QStringLiteral("FlatPanel1"));
    FlatPanel1->setFixedHeight(21);
    auto* row = new QHBoxLayout(FlatPanel1);
    row->setContentsMargins(kStatusMargin, 1, 0, 1);
    row->setSpacing(kStatusSpacing);
    // The chip, the labels and the LEDs share a block of fixed width, so the web
    // address starts at x 460 whatever the labels say.
    auto* left = new QWidget(FlatPanel1);
    left->setFixedWidth(kWebAddressX - kStatusMargin - kStatusSpacing);
    auto* leftRow = new QHBoxLayout(left);
    leftRow->setContentsMargins(0, 0, 0, 0);
    leftRow->setSpacing(kStatusSpacing);
    row->addWidget(left);
    Image2 = makeLabel(QStringLiteral("Image2"), QString(), FlatPanel1);
    Image2->setFixedSize(16, 16);
    leftRow->addWidget(Image2);
    InterfaceLabel =
        makeLabel(QStringLiteral("InterfaceLabel"), QStringLiteral("Initializing..."), FlatPanel1);
    InterfaceLabel->setMinimumWidth(150);
    leftRow->addWidget(InterfaceLabel);

    COM_Label = makeLabel(QStringLiteral("COM_Label"), QStringLiteral("COM?"), FlatPanel1);
    COM_Led = makeStatusLed(QStringLiteral("COM_Led"), FlatPanel1);
    ELM_Led = makeStatusLed(QStringLiteral("ELM_Led"), FlatPanel1);
    ECU_Led = makeStatusLed(QStringLiteral("ECU_Led"), FlatPanel1);
    // The port's name is set while an initialisation blocks the event loop, when
    // no layout runs: the label owns the block's free width from the start, so a
    // longer name than "COM?" is not cut.
    COM_Label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    COM_Label->setMinimumWidth(1);
    leftRow->addWidget(statusGroup(left, {new QLabel(QStringLiteral("Port:")), COM_Label, COM_Led}), 1);
    leftRow->addWidget(statusGroup(left, {new QLabel(QStringLiteral("ELM")), ELM_Led}));
    leftRow->addWidget(statusGroup(left, {new QLabel(QStringLiteral("ECU")), ECU_Led}));

    labWebAddress = makeLabel(QStringLiteral("labWebAddress"), strWebAddress, FlatPanel1);
    QFont bold = labWebAddress->font();
    bold.setBold(true);
    labWebAddress->setFont(bold);
    labWebAddress->setStyleSheet(QStringLiteral("color: blue;"));
    row->addWidget(labWebAddress);
    row->addStretch();
    // The window has no system frame; the grip lets it be resized all the same.
    row->addWidget(new QSizeGrip(FlatPanel1), 0, Qt::AlignBottom | Qt::AlignRight);
    return FlatPanel1;
}

void TfMain::BuildPages() {
    StartPage = new TStartPage(logItems_, bitmaps_, Notebook);
    DtcPage = new TDtcPage(bitmaps_, Notebook);
    DtcPage->SetStatusOverview(StartPage->StatusOverview);
    SensorDataPage = new TSensorDataPage(bitmaps_, Notebook);
    FreezeFramesPage = new TFreezeFramesPage(bitmaps_, Notebook);
    // A clear erases the freeze frame with the codes: the page says so until
    // it has read the car again, also when that read fails.
    DtcPage->BeforeClear = [this] {
        FreezeFramesPage->MarkNotRead(strClearedNotReadSince);
        testsBeforeClear_ = testsBeforeClear_ || O2SensorsPage->LastTests().has_value();
    };
    DtcPage->AfterClear = [this] {
        Mode02->Init();
        FreezeFramesPage->FillFreezeFrames();
    };
    O2SensorsPage = new TO2SensorsPage(bitmaps_, Notebook);
    // A "Read" there reads the tests afresh, after any clear.
    connect(O2SensorsPage->btnO2Read, &QAbstractButton::clicked, this, [this] { testsBeforeClear_ = false; });
    TerminalPage = new TTerminalPage(Notebook);
    TerminalPage->StartFolder = folder_;
    CustomerPage = new TCustomerPage(Tables->tCustomer, Notebook);
    GeneralOptionsPage = new TGeneralOptionsPage(Notebook);
    DtcTablePage = new TDtcTablePage(Tables->tDTCMain, Notebook);
    VehiclePage = new TVehiclePage(Notebook);
    for (QWidget* page : std::initializer_list<QWidget*>{StartPage, DtcPage, SensorDataPage, FreezeFramesPage,
                                                         O2SensorsPage, TerminalPage, CustomerPage,
                                                         GeneralOptionsPage, DtcTablePage, VehiclePage})
        Notebook->addWidget(page);
    connect(StartPage->NeuInitialisierenBtn, &QAbstractButton::clicked, this,
            &TfMain::NeuInitialisierenBtnClick);
    // The tables' units have changed: the grid, the dials and the charts show them,
    // and the freeze frame and an open report show what was read in them at once.
    connect(GeneralOptionsPage, &TGeneralOptionsPage::UnitsChanged, this, [this] {
        SensorDataPage->FillSensorGrid();
        SensorDataPage->DashBoardView->ShowUnits();
        SensorDataPage->RealTimeView->ShowUnits();
        FreezeFramesPage->ShowUnits();
        if (fReport != nullptr && fReport->PreviewWindow() != nullptr)
            fReport->ShowAgain(BuildReportContent(ReportReadings()));
    });
    // Every way of changing the box counts, not only a click: the keyboard, a
    // screen reader's toggle action, --demo.
    connect(StartPage->cbDemoMode, &QAbstractButton::toggled, this, &TfMain::DemoModeClick);
}

void TfMain::BuildNavigation() {
    // "Options" stands above "OBD-II".
    const int options = OutlookBar->AddGroup(QStringLiteral("hdrOptions"), QStringLiteral("Options"));
    const int obd = OutlookBar->AddGroup(QStringLiteral("hdrOBD"), QStringLiteral("OBD-II"));
    auto add = [this](int group, const TNavButton& b) {
        QToolButton* button = OutlookBar->AddButton(group, QString::fromLatin1(b.name),
                                                    QCoreApplication::translate("TfMain", b.caption), b.tag,
                                                    QIcon(PageImage(QLatin1String(b.icon))));
        connect(button, &QToolButton::clicked, this, &TfMain::MenuBarBtnClick);
    };
    for (const TNavButton& b : kObdButtons) add(obd, b);
    for (const TNavButton& b : kOptionButtons) add(options, b);
}

QWidget* TfMain::Page(const QString& name) const {
    for (int i = 0; i < Notebook->count(); ++i)
        if (Notebook->widget(i)->objectName() == name)
            return Notebook->widget(i);
    return nullptr;
}

QString TfMain::ActivePageName() const {
    return Notebook->currentWidget() ? Notebook->currentWidget()->objectName() : QString();
}

template <class F>
void TfMain::StartupStep(F&& step) {
    try {
        step();
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        startupFailures_ << message;
        ShowStandardError(message);
    }
}

void TfMain::FormCreate() {
    // Nothing has been initialised yet: the pages' guard refuses until a run succeeds.
    LinkFailed = true;
    SetLinkLostNotifier(
        [this](const QString& message) { MessageDlg(message, TMsgKind::Error, {TMsgButton::Ok}, this); });
    // The failed exchange may have run in the polling thread: the lamps
    // change in the window's own.
    SetPortFailedNotifier([this] { QMetaObject::invokeMethod(this, [this] { ShowPortFailed(); }); });
    // A log line that cannot be written (a full disk) stops nothing: the user
    // hears of it once, in a box that does not wait inside the exchange that
    // wrote the line. Unattended, nothing waits, and the word is out before
    // the run may end.
    SetLogFailedNotifier([this](const QString& message) {
        const auto show = [this, message] {
            RunAction([&] { MessageDlg(message, TMsgKind::Warning, {TMsgButton::Ok}, this); });
        };
        if (Unattended() && QThread::currentThread() == thread())
            show();
        else
            QMetaObject::invokeMethod(this, show, Qt::QueuedConnection);
    });
    // A request of the window ("Read" on a page just after leaving the sensor
    // page) may wait up to a polling cycle for the line: the busy cursor says so.
    SetExchangeWaitNotifier([this](bool waiting) {
        if (QThread::currentThread() != thread())
            return;
        if (waiting)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    StartupStep([] { CreateServiceObjects(); });
    StartupStep([] { CreateDashBoard(); });
    // A program folder the user cannot write (an install under /opt) leaves
    // the files the program writes to the user's data folder.
    QString filesNote;
    if (options_.folder.isEmpty())
        StartupStep([this, &filesNote] {
            const TFilesFolder& files = FilesFolder();
            folder_ = files.Path;
            filesNote = files.Note();
            TerminalPage->StartFolder = folder_;
        });
    // Each table opens on its own: a customer list whose counter file is
    // missing can still be browsed, and each failure names its file. The pages
    // find a table that did not open inactive.
    QDir().mkpath(folder_ + QStringLiteral("/data"));
    // What an open repaired, or why it opened a table only for reading: told
    // in a box and, once the log is open, logged.
    QStringList tableNotes;
    for (TDbfTable* table : {&Tables->tOptions, &Tables->tCustomer, &Tables->tDTCHead, &Tables->tDTCMain})
        StartupStep([this, table, &tableNotes] {
            table->close();
            table->setFolder(folder_ + QStringLiteral("/data"));
            table->open();
            tableNotes << table->openNotes();
            TTableLayouts::requireLayout(*table);
        });
    StartupStep([this] {
        if (options_.portDevice)
            CreateComPort(options_.portDevice());
        else
            CreateComPort();
    });
    StartupStep([this] {
        PortList.clear();
        ListComPorts(PortList);
        GeneralOptionsPage->SetPortList(PortList);
    });
    StartupStep([this, &filesNote] {
        OpenLogFile(folder_);
        if (!filesNote.isEmpty())
            WriteLogEvent(filesNote);
    });
    StartupStep([this, &tableNotes] {
        for (const QString& note : tableNotes) {
            WriteLogEvent(QStringLiteral(" - ") + note);
            MessageDlg(note, TMsgKind::Warning, {TMsgButton::Ok}, this);
        }
    });
    StartupStep([this] {
        const QString path = programFolder_ + QStringLiteral("/dtc-gb.dat");
        try {
            LoadTroubleCodeFile(path);
        } catch (const std::exception& e) {
            // A file that is there but damaged leaves the codes without their
            // descriptions, and the program whole otherwise: told, and no
            // failed start-up. A missing one is an install short of a file.
            const QFileInfo file(path);
            if (!file.isFile() || !file.isReadable())
                throw;
            const QString message = QString::fromUtf8(e.what());
            startupWarnings_ << message;
            ShowStandardError(message);
        }
    });
    InitResources();
    if (ComPort != nullptr && !options_.port.isEmpty())
        ComPort->SetPort(options_.port);
    if (ComPort != nullptr)
        ComPort->RunBaudRate = options_.baudRate;
    if (ComPort != nullptr)
        GeneralOptionsPage->SelectPort(ComPort->Port());
    // Every gauge starts switched on at "0"; the polling thread fills them in.
    if (DashBoard != nullptr)
        DashBoard->SwitchAllOn();
    if (SensorTable != nullptr)
        StartupStep([this] { SensorDataPage->FillSensorGrid(); });
    OutlookBar->OpenGroup(1);
    Notebook->setCurrentWidget(StartPage);
    SensorDataPage->ShowTablePage();
    if (options_.demoMode) {
        StartPage->cbDemoMode->setChecked(true);
    }
    Timer1->start();
}

void TfMain::InitResources() {
    StartupStep([this] {
        bitmaps_.ok = PageImage(QStringLiteral("BMP_OK"));
        bitmaps_.error = PageImage(QStringLiteral("BMP_ERROR"));
        bitmaps_.wait = PageImage(QStringLiteral("BMP_WAIT"));
        bitmaps_.cbOn = PageImage(QStringLiteral("BMP_CB_ON"));
        bitmaps_.cbOff = PageImage(QStringLiteral("BMP_CB_OFF"));
        Image2->setPixmap(PageImage(QStringLiteral("BMP_CHIP")));
    });
    if (ComPort != nullptr) {
        StartupStep([this] {
            auto key = OpenSettingsKey();
            // A key that could not be read is no first start: storing the
            // defaults would write over it. It stays as it is.
            if (key->status() != QSettings::NoError)
                throw ESettingsError::load();
            // A key that holds no values has never been written: the first
            // start stores the defaults, later starts load what was stored.
            if (key->allKeys().isEmpty()) {
                // A first start on Linux takes the adapter plugged in rather
                // than a COM1 no such machine has; a port given for the run
                // is not stored, so the choice is made all the same.
                const QString found = FirstAdapterPort(options_.deviceFolder);
                if (!found.isEmpty()) {
                    ComPort->SetPort(found);
                    WriteLogEvent(QStringLiteral(" - ") + FirstPortChosenText(found));
                }
                ComPort->StoreSettings(*key);
            } else
                ComPort->LoadSettings(*key);
            // Before the sensor tables are filled: their units follow it.
            SetUnitSystem(StoredUnitSystem(*key));
            GeneralOptionsPage->ShowUnitSystem(UnitSystem());
        });
    }
    if (SensorTable != nullptr && FreezeSensorTable != nullptr) {
        StartupStep([] {
            InitSensorTable(*SensorTable);
            InitSensorTable(*FreezeSensorTable);
        });
    }
    SensorDataPage->SetColumnHeads();
    FreezeFramesPage->SetColumnHeads();
}

void TfMain::Timer1Timer() {
    RunAction([this] {
        Timer1->stop();
        const TBusyCursor busy;
        InitInterface();
    });
}

void TfMain::MenuBarBtnClick() {
    auto* button = qobject_cast<QToolButton*>(sender());
    if (button == nullptr)
        return;
    RunAction([&] {
        // Only a request: the cycle in progress finishes on its own.
        if (SensorDataPage->SensorThread->Running())
            SensorDataPage->SensorThread->Stop();
        const int tag = button->property("Tag").toInt();
        if (tag >= 0 && tag < kPagesByTag.size())
            Notebook->setCurrentWidget(Page(kPagesByTag[tag]));
        else
            ShowMessage(strNotPossible, this);
        InfoPanel->setText(QStringLiteral("  ") + button->text());
    });
}

void TfMain::InDieserVersionNichtMoeglich() {
    RunAction([this] { ShowMessage(strNotPossible, this); });
}

void TfMain::btnPrintClick() {
    RunAction([this] {
        if (fReport == nullptr)
            throw std::runtime_error("The report has not been created");
        fReport->Preview(this, BuildReportContent(ReportReadings()));
    });
}

void TfMain::FlatSpeedButton3Click() {
    RunAction([] {
        if (fInfo == nullptr)
            throw std::runtime_error("The information window has not been created");
        fInfo->exec();
    });
}

void TfMain::btnApplicationCloseClick() {
    RunAction([this] { close(); });
}

void TfMain::tbCloseClick() {
    RunAction([this] { close(); });
}

void TfMain::tbMaximizeClick() {
    RunAction([this] {
        if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) {
            showNormal();
            dxContainer7->ShowRestoreSymbol(false);
        } else {
            showMaximized();
            dxContainer7->ShowRestoreSymbol(true);
        }
    });
}

void TfMain::tbMinimizeClick() {
    RunAction([this] { showMinimized(); });
}

void TfMain::changeEvent(QEvent* event) {
    // Maximised or restored by the windowing system (a double click elsewhere,
    // a keyboard shortcut): the button follows.
    if (event->type() == QEvent::WindowStateChange && dxContainer7 != nullptr)
        dxContainer7->ShowRestoreSymbol(isMaximized());
    QWidget::changeEvent(event);
}

void TfMain::closeEvent(QCloseEvent* event) {
    if (!closed_)
        RunAction([this] { FormClose(); });
    event->accept();
}

void TfMain::FormClose() {
    closed_ = true;
    Timer1->stop();
    // Only once the polling thread has ended are the port and the tables released.
    WaitForPollingToEnd(QEventLoop::AllEvents);
    // Every step runs even when one before it fails: the log's closing lines
    // must be written whatever happened to the port.
    RunAction([] { CloseComPort(); });
    PortList.clear();
    bitmaps_ = TBitmapSet{};
    RunAction([] { ReleaseServiceObjects(); });
    ReleaseDashBoard();
    RunAction([] { CloseLogFile(); });
    SetLinkLostNotifier({});
    SetPortFailedNotifier({});
    SetExchangeWaitNotifier({});
    SetLogFailedNotifier({});
}

void TfMain::WaitForPollingToEnd(QEventLoop::ProcessEventsFlags flags) {
    // The O2 sensor page polls its sensors with a thread of its own.
    for (TSensorThread* thread : {SensorDataPage->SensorThread, O2SensorsPage->SensorThread}) {
        if (!thread->Running())
            continue;
        thread->Stop();
        // Up to a polling cycle.
        const TBusyCursor busy;
        while (thread->Running()) QCoreApplication::processEvents(flags | QEventLoop::WaitForMoreEvents);
    }
}

void TfMain::ShowPortFailed() {
    COM_Led->SetLedOn(false);
    ELM_Led->SetLedOn(false);
    ECU_Led->SetLedOn(false);
    COM_Label->setText(QStringLiteral("COM?"));
}
