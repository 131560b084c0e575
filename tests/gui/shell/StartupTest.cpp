// Start-up and close of the main window: what FormCreate leaves behind, the
// first-start settings, a later start, a failed step, and the closing lines.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <csignal>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "ShellFixture.h"
#include "j1979/DashBoard.h"
#include "j1979/OBD_J1979.h"
#include "link/ActivityLog.h"
#include "link/OBD_ComPort.h"
#include "pages/SensorDataPage.h"
#include "records/DataTables.h"
#include "records/DbfField.h"
#include "shell/NavigationBar.h"
#include "shell/SignalClose.h"
#include "tools/GeneralOptionsPage.h"
#include "widgets/TVandrelLed.h"

namespace {

// The log's separator is 50 characters long, 49 asterisks and a trailing blank. The lines are
// compared whole, so the blank counts.
const QString kAsterisks = QString(49, QLatin1Char('*')) + QLatin1Char(' ');

// Opens the settings afresh on each call, so it reads what has been stored and not a value held by
// the window. A name that is not stored gives an empty string.
QString stored(const QString& name) {
    return OpenSettingsKey()->value(name).toString();
}

}  // namespace

// Depends on the long start delay that Open puts in: Timer1 is running but has not fired. The dark
// lamps, the placeholder labels and the failed link are therefore the state before the first
// initialisation.
TEST_F(ShellTest, StartUpCreatesTheLongLivedObjectsAndShowsTheStartPage) {
    TfMain& w = Open();
    EXPECT_TRUE(w.StartupFailures().isEmpty()) << w.StartupFailures().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(DialogTexts().isEmpty());

    // The casts give the pointers one common type, which the braced list of the loop needs.
    for (const void* service : {static_cast<const void*>(Mode01), static_cast<const void*>(Mode02),
                                static_cast<const void*>(Mode03), static_cast<const void*>(Mode06),
                                static_cast<const void*>(Mode07), static_cast<const void*>(Mode08),
                                static_cast<const void*>(Mode09)})
        EXPECT_NE(service, nullptr);
    ASSERT_NE(ComPort, nullptr);
    EXPECT_FALSE(ComPort->Connected());
    ASSERT_NE(SensorTable, nullptr);
    // Hexadecimal 0C is 12 and its record stands at index 11, so the index is one less than the
    // PID here.
    EXPECT_EQ((*SensorTable)[11].PIDText, QStringLiteral("0C"));
    ASSERT_NE(TroubleCodeTexts, nullptr);
    // The dashboard record: every gauge on, no value read yet.
    ASSERT_NE(DashBoard, nullptr);
    const QString none;
    EXPECT_EQ(DashBoard->Values(), (TDashBoardValues{none, true, none, true, none, true, none, true}));
    EXPECT_FALSE(TroubleCodeTexts->isEmpty());
    for (const TDbfTable* table :
         {&w.Tables->tOptions, &w.Tables->tCustomer, &w.Tables->tDTCHead, &w.Tables->tDTCMain})
        EXPECT_TRUE(table->isActive());
    EXPECT_FALSE(w.Image2->pixmap().isNull());

    // The banner of a new log file.
    const QStringList lines = LogFileLines();
    // Fatal on purpose, because the checks below index into the list and would read past its end
    // if the banner were shorter.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral(" "));
    EXPECT_EQ(lines[1], kAsterisks);
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" - Programm start"))) << lines[2].toStdString();

    EXPECT_EQ(w.ActivePageName(), QStringLiteral("Start"));
    EXPECT_EQ(w.InfoPanel->text(), QStringLiteral("  Start"));
    EXPECT_EQ(w.OutlookBar->Header(w.OutlookBar->OpenGroupIndex())->text(), QStringLiteral("OBD-II"));
    EXPECT_EQ(w.SensorDataPage->nbSensordata->currentWidget()->objectName(), QStringLiteral("Tabelle"));
    EXPECT_EQ(w.InterfaceLabel->text(), QStringLiteral("Initializing..."));
    EXPECT_EQ(w.COM_Label->text(), QStringLiteral("COM?"));
    for (TVandrelLed* led : {w.COM_Led, w.ELM_Led, w.ECU_Led}) EXPECT_FALSE(led->LedOn());
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_TRUE(LinkFailed);

    // No row is supported yet: the grid holds its header and one empty row.
    EXPECT_EQ(w.SensorDataPage->SensorDataGrid->rowCount(), 1);
    EXPECT_EQ(w.SensorDataPage->SensorDataGrid->horizontalHeaderItem(0)->text(), QStringLiteral(" E"));

    // The expected list comes from the machine itself, so the comparison also holds where there is
    // no port and both lists are empty.
    QStringList machinePorts;
    ListComPorts(machinePorts);
    QStringList items;
    for (int i = 0; i < w.GeneralOptionsPage->COM_CB->count(); ++i)
        items << w.GeneralOptionsPage->COM_CB->itemText(i);
    EXPECT_EQ(items, machinePorts);
}

TEST_F(ShellTest, FirstStartStoresTheDefaultPortSettings) {
    // Without empty settings at this point, values left from before could pass for the defaults
    // that the start is to store.
    ASSERT_TRUE(OpenSettingsKey()->allKeys().isEmpty());
    Open();
    const std::pair<const char*, const char*> expected[] = {
        {"Port", "COM1"},  {"BaudRate", "9600"}, {"StopBits", "1"},
        {"DataBits", "8"}, {"Parity", "None"},   {"FlowControl", "Custom"},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(stored(QLatin1String(name)), QLatin1String(value)) << name;
    EXPECT_EQ(ComPort->Port(), QStringLiteral("COM1"));
}

TEST_F(ShellTest, LaterStartLoadsTheStoredPort) {
    {
        // The block ends the key's life before the window opens, and sync() writes the values out,
        // so the start finds them as an earlier run would have left them.
        auto key = OpenSettingsKey();
        key->setValue(QStringLiteral("Port"), QStringLiteral("COM3"));
        key->setValue(QStringLiteral("BaudRate"), QStringLiteral("9600"));
        key->sync();
    }
    TfMain& w = Open();
    EXPECT_EQ(ComPort->Port(), QStringLiteral("COM3"));
    // The selection follows the port when the machine has it, else nothing is chosen.
    QComboBox* cb = w.GeneralOptionsPage->COM_CB;
    // findText gives -1 for a text that is not in the list, and currentIndex is -1 when nothing is
    // chosen, so one comparison covers machines with and without a COM3.
    EXPECT_EQ(cb->currentIndex(), cb->findText(QStringLiteral("COM3")));
}

TEST_F(ShellTest, PortOptionOverridesTheStoredPortWithoutStoringIt) {
    TMainOptions options;
    options.port = QStringLiteral("/dev/ttyTorqlynTest");
    Open(options);
    EXPECT_EQ(ComPort->Port(), QStringLiteral("/dev/ttyTorqlynTest"));
    // The settings were empty, so this start stored the default port as well, although the port in
    // use came from the options.
    EXPECT_EQ(stored(QStringLiteral("Port")), QStringLiteral("COM1"));
}

TEST_F(ShellTest, ChoosingAPortSetsAndStoresIt) {
    TfMain& w = Open();
    // Replaces the machine's own ports with a fixed list, so that index 1 is COM7 wherever the
    // test runs.
    w.GeneralOptionsPage->SetPortList({QStringLiteral("COM4"), QStringLiteral("COM7")});
    QComboBox* cb = w.GeneralOptionsPage->COM_CB;
    // Setting the index from code does not emit activated, which Qt keeps for a choice made by the
    // user. The test therefore emits it itself to reach the code that sets and stores the port.
    cb->setCurrentIndex(1);
    Q_EMIT cb->activated(1);
    EXPECT_EQ(ComPort->Port(), QStringLiteral("COM7"));
    EXPECT_EQ(stored(QStringLiteral("Port")), QStringLiteral("COM7"));
    EXPECT_TRUE(DialogTexts().isEmpty());
}

// A first start on a machine with an adapter plugged in takes it, by its
// lasting by-id name, stores it and logs which; USB serial comes before ACM
// and rfcomm. The devices are files in a folder of the test's own.
TEST_F(ShellTest, FirstStartTakesTheAdapterPluggedInAndSaysWhich) {
    const QDir dev(Folder() + QStringLiteral("/dev"));
    ASSERT_TRUE(dev.mkpath(QStringLiteral("serial/by-id")));
    for (const char* name : {"rfcomm0", "ttyACM0", "ttyUSB1"})
        QFile(dev.filePath(QLatin1String(name))).open(QIODevice::WriteOnly);
    const QString byId = dev.filePath(QStringLiteral("serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0"));
    ASSERT_TRUE(QFile::link(QStringLiteral("../../ttyUSB1"), byId));
    TMainOptions options;
    options.deviceFolder = dev.path();
    TfMain& w = Open(options);
    EXPECT_EQ(ComPort->Port(), byId);
    EXPECT_EQ(stored(QStringLiteral("Port")), byId);
    EXPECT_TRUE(LogEvents().contains(QStringLiteral(" - No port chosen yet: ") + byId +
                                     QStringLiteral(", the first serial adapter found, is used")))
        << LogEvents().join('\n').toStdString();
    // Not in the machine's list, yet shown as the port in use.
    EXPECT_EQ(w.GeneralOptionsPage->COM_CB->currentText(), byId);
}

// The port box takes a path typed into it, kept as typed beside the ports
// found, and stores it; the same for a Wi-Fi adapter's address.
TEST_F(ShellTest, APortTypedIntoThePortBoxIsSetAndStoredAsTyped) {
    TfMain& w = Open();
    w.GeneralOptionsPage->SetPortList({QStringLiteral("ttyS0"), QStringLiteral("ttyUSB0")});
    QComboBox* cb = w.GeneralOptionsPage->COM_CB;
    ASSERT_TRUE(cb->isEditable());
    EXPECT_FALSE(cb->lineEdit()->accessibleName().isEmpty());
    for (const QString& typed :
         {QStringLiteral("/dev/serial/by-id/usb-Prolific_PL2303-if00-port0"), QStringLiteral("/dev/rfcomm0"),
          QStringLiteral("socket://192.168.0.10:35000")}) {
        SCOPED_TRACE(typed.toStdString());
        cb->lineEdit()->setText(typed);
        Q_EMIT cb->lineEdit()->editingFinished();
        EXPECT_EQ(ComPort->Port(), typed);
        EXPECT_EQ(stored(QStringLiteral("Port")), typed);
        EXPECT_EQ(cb->count(), 2) << "a typed name is not added to the ports found";
    }
    EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join('\n').toStdString();
}

TEST_F(ShellTest, StartUpGoesOnAfterFailedStepsAndSaysWhatFailed) {
    // The first table and the description file are missing.
    QFile::remove(dir_.filePath(QStringLiteral("data/options.dbf")));
    QFile::remove(dir_.filePath(QStringLiteral("dtc-gb.dat")));
    TfMain& w = Open();
    const QStringList failures = w.StartupFailures();
    // One entry for each of the two missing files, in the order the steps met them: first the
    // table, then the description file. The other three tables add no entry.
    ASSERT_EQ(failures.size(), 2) << failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(failures[0].contains(QStringLiteral("options.dbf"))) << failures[0].toStdString();
    EXPECT_TRUE(failures[1].contains(QStringLiteral("dtc-gb.dat"))) << failures[1].toStdString();
    // Each failure has also been shown in an error box, in the same order, so box i is compared
    // with failure i.
    ASSERT_EQ(dialogs_->Dialogs().size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(dialogs_->Dialogs()[i].kind, TMsgKind::Error);
        EXPECT_EQ(dialogs_->Dialogs()[i].text, StandardErrorText(failures[i]));
    }
    // The steps after them still ran, and the window works.
    EXPECT_FALSE(w.Tables->tOptions.isActive());
    EXPECT_NE(ComPort, nullptr);
    EXPECT_EQ(stored(QStringLiteral("Port")), QStringLiteral("COM1"));
    EXPECT_TRUE(LogFileIsOpen());
    EXPECT_NE(SensorTable, nullptr);
    EXPECT_TRUE(w.Timer1->isActive());
}

// Windows has no signal for this: there the console's events close the window,
// and a test cannot send one without ending its own test runner.
#ifndef _WIN32
TEST_F(ShellTest, TerminationSignalsCloseTheWindowLikeItsCloseButton) {
    for (int sig : {SIGTERM, SIGINT}) {
        TfMain& w = Open();
        // Has to come before the raise: the default action of both signals would end the test
        // process.
        CloseOnTerminationSignals(&w);
        ::raise(sig);
        // Runs the event loop until the window is hidden, for at most five seconds, since the
        // close may arrive as an event after the raise has returned.
        ASSERT_TRUE(QTest::qWaitFor([&w] { return !w.isVisible(); }, 5000)) << sig;
        const QStringList lines = LogFileLines();
        // Both rounds append to the same log file, so the closing lines are looked up from the end
        // and not at fixed indexes.
        ASSERT_GE(lines.size(), 2);
        EXPECT_TRUE(lines[lines.size() - 2].endsWith(QStringLiteral(" - Programm terminated"))) << sig;
        EXPECT_EQ(lines.last(), kAsterisks);
        EXPECT_FALSE(LogFileIsOpen());
        // Otherwise the next round's Open would build its window while this one still exists, and
        // both use the same globals, such as ComPort.
        window_.reset();
    }
}
#endif

TEST_F(ShellTest, ClosingWritesTheClosingLinesAndReleasesTheObjects) {
    TfMain& w = Open();
    // The window is closed but not destroyed: window_ still holds it during the checks below, so
    // the null globals and the closed log file are the work of the close, not of the destructor.
    w.close();
    const QStringList lines = LogFileLines();
    // Three lines of the start banner and two closing lines.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral(" - Programm terminated")));
    EXPECT_EQ(lines[4], kAsterisks);
    EXPECT_FALSE(LogFileIsOpen());
    EXPECT_EQ(ComPort, nullptr);
    EXPECT_EQ(Mode01, nullptr);
    EXPECT_EQ(DashBoard, nullptr);
    // A second run appends its own block.
    window_.reset();
    Open();
    // Five lines of the first run and three of the new banner; the new block starts at index 5
    // with its blank line.
    EXPECT_EQ(LogFileLines().size(), 8);
    EXPECT_EQ(LogFileLines()[5], QStringLiteral(" "));
}

TEST_F(ShellTest, StartTimerRunsTheFirstInitialisationOnce) {
    TMainOptions options;
    options.startDelayMs = 0;
    // The run is not meant to find a device under this name. The finished signal is expected all
    // the same, so a failed run has to emit it too.
    options.port = QStringLiteral("/dev/ttyTorqlynMissing");
    TfMain& w = Open(options);
    // Attaching the spy after Open misses nothing: even with a delay of 0 the timer fires from the
    // event loop, which gets to run in the wait below.
    QSignalSpy finished(&w, &TfMain::InitInterfaceFinished);
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_FALSE(w.Timer1->isActive());
    EXPECT_EQ(finished.count(), 1);
}

// A table cut inside a record opens for reading with its whole records, one a
// killed program left a record uncounted in is repaired with a copy kept: the
// user is told of each in a box, and the log says what was done.
TEST_F(ShellTest, DamagedTablesOpenAndWhatWasDoneIsToldAndLogged) {
    const QString customers = Folder() + QStringLiteral("/data/customer.dbf");
    const QString options = Folder() + QStringLiteral("/data/options.dbf");
    {
        TDbfTable t(customers);
        t.open();
        for (const char* name : {"Ida", "Jan"}) {
            t.insert();
            t.fieldByName(QStringLiteral("NAME")).setAsString(QLatin1String(name));
            t.post();
        }
        TDbfTable o(options);
        o.open();
        o.insert();
        o.fieldByName(QStringLiteral("CUSTOMERNR")).setAsInteger(3);
        o.post();
    }
    QFile cut(customers);
    ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
    ASSERT_TRUE(cut.resize(cut.size() - 10));
    cut.close();
    QFile uncounted(options);
    ASSERT_TRUE(uncounted.open(QIODevice::ReadWrite));
    ASSERT_TRUE(uncounted.seek(4));
    ASSERT_EQ(uncounted.write(QByteArray(4, '\0')), 4);
    uncounted.close();

    TfMain& w = Open();
    EXPECT_TRUE(w.StartupFailures().isEmpty()) << w.StartupFailures().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(w.Tables->tCustomer.isActive());
    EXPECT_TRUE(w.Tables->tCustomer.isReadOnly());
    EXPECT_EQ(w.Tables->tCustomer.recordCount(), 1);
    EXPECT_FALSE(w.Tables->tOptions.isReadOnly());
    EXPECT_EQ(w.Tables->tOptions.recordCount(), 1);
    const QStringList copies = QDir(Folder() + QStringLiteral("/data")).entryList({"options.dbf.bak-*"});
    ASSERT_EQ(copies.size(), 1);

    ASSERT_EQ(dialogs_->Dialogs().size(), 2) << DialogTexts().join('\n').toStdString();
    for (const TRecordedDialog& box : dialogs_->Dialogs()) EXPECT_EQ(box.kind, TMsgKind::Warning);
    EXPECT_TRUE(dialogs_->Dialogs()[0].text.startsWith(
        QStringLiteral("options.dbf was repaired: 1 record after "
                       "the 0 its header counted, whole, now counted")))
        << dialogs_->Dialogs()[0].text.toStdString();
    EXPECT_TRUE(dialogs_->Dialogs()[0].text.endsWith(copies[0] + QLatin1Char('.')));
    EXPECT_TRUE(dialogs_->Dialogs()[1].text.startsWith(
        QStringLiteral("customer.dbf is damaged: its header counts 2 records, the file ends ")))
        << dialogs_->Dialogs()[1].text.toStdString();
    const QStringList events = LogEvents();
    for (const TRecordedDialog& box : dialogs_->Dialogs())
        EXPECT_TRUE(events.contains(QStringLiteral(" - ") + box.text)) << box.text.toStdString();
}

// A directory in place of the log: named in the start-up's box, and the
// window goes on; a line written later is no error.
TEST_F(ShellTest, ADirectoryInPlaceOfTheLogIsNamedAndTheWindowGoesOn) {
    ASSERT_TRUE(QDir(Folder()).mkdir(QStringLiteral("LogFile.txt")));
    TfMain& w = Open();
    ASSERT_EQ(w.StartupFailures().size(), 1);
    EXPECT_EQ(w.StartupFailures()[0], QStringLiteral("I/O error: cannot open ") +
                                          QDir::toNativeSeparators(Folder()) +
                                          QStringLiteral("/LogFile.txt: LogFile.txt is a directory"));
    EXPECT_NO_THROW(WriteLogEvent(QStringLiteral(" - S: ATZ")));
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs_->Dialogs().size(), 1) << "told once";
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_TRUE(QFileInfo(Folder() + QStringLiteral("/LogFile.txt")).isDir());
}

#ifndef _WIN32
// The disk fills up while the window runs: the user is told once, in a box
// that waits for the event loop, and the log goes on once there is room.
TEST_F(ShellTest, ALogLineThatCannotBeWrittenIsToldOnceInABox) {
    Open();
    const QString path = Folder() + QStringLiteral("/LogFile.txt");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit full = saved;
    full.rlim_cur = static_cast<rlim_t>(QFileInfo(path).size());
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    WriteLogEvent(QStringLiteral(" - S: ATZ"));
    WriteLogEvent(QStringLiteral(" - S: ATE0"));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dialogs_->Dialogs().isEmpty(); }, 5000));
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs_->Dialogs().size(), 1);
    EXPECT_EQ(dialogs_->Dialogs()[0].kind, TMsgKind::Warning);
    EXPECT_TRUE(dialogs_->Dialogs()[0].text.startsWith(QStringLiteral("The log file ") +
                                                       QDir::toNativeSeparators(path) +
                                                       QStringLiteral(" is not being written (")))
        << dialogs_->Dialogs()[0].text.toStdString();
    WriteLogEvent(QStringLiteral(" - S: ATL0"));
    const QStringList events = LogEvents();
    ASSERT_GE(events.size(), 2);
    EXPECT_TRUE(
        events[events.size() - 2].startsWith(QStringLiteral(" - 2 lines of the log could not be written")));
    EXPECT_EQ(events.last(), QStringLiteral(" - S: ATL0"));
}
#endif
