#include "ShellFixture.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>

#include "link/DemoResponder.h"
#include "link/LogList.h"
#include "link/OBD_ComPort.h"
#include "records/DbfTable.h"
#include "records/TableLayouts.h"
#include "shell/StartPage.h"
#include "support/LogFile.h"

namespace {
// Long enough that the start timer never fires while a test runs.
constexpr int kNever = 24 * 60 * 60 * 1000;
}  // namespace

void ShellTest::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(QFile::copy(QStringLiteral(TORQLYN_DTC_FILE), dir_.filePath(QStringLiteral("dtc-gb.dat"))));
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("data")));
    const std::pair<QString, TDbfFieldDefs> tables[] = {
        {TTableLayouts::kOptionsFile, TTableLayouts::options()},
        {TTableLayouts::kCustomerFile, TTableLayouts::customer()},
        {TTableLayouts::kDTCHeadFile, TTableLayouts::dtcHead()},
        {TTableLayouts::kDTCMainFile, TTableLayouts::dtcMain()},
    };
    for (const auto& [file, fields] : tables)
        TDbfTable::createFile(dir_.filePath(QStringLiteral("data/") + file), fields);
    // Cleared here as well as in TearDown, since a run that crashed would have left its values
    // behind.
    OpenSettingsKey()->clear();
    ResetLinkState();
    DemoDelayMs = 0;
    ExchangeTiming = TExchangeTiming{20, 3};
    dialogs_ = std::make_unique<TDialogRecorder>();
}

void ShellTest::TearDown() {
    // The window goes while the recorder still exists, so a message box raised during its
    // destruction is still recorded.
    window_.reset();
    dialogs_.reset();
    OpenSettingsKey()->clear();
}

TfMain& ShellTest::Open(TMainOptions options) {
    options.folder = dir_.path();
    // A first start finds no adapter of the machine's; a test that wants one
    // gives its own folder of devices.
    if (options.deviceFolder == TMainOptions{}.deviceFolder)
        options.deviceFolder = dir_.filePath(QStringLiteral("dev"));
    if (options.startDelayMs == TMainOptions{}.startDelayMs)
        options.startDelayMs = kNever;
    window_ = std::make_unique<TfMain>(options);
    window_->show();
    return *window_;
}

void ShellTest::PressUpdate() {
    QSignalSpy finished(window_.get(), &TfMain::InitInterfaceFinished);
    window_->StartPage->NeuInitialisierenBtn->click();
    ASSERT_EQ(finished.count(), 1);  // the run is synchronous
}

QStringList ShellTest::LogFileLines() const {
    return ReadLogLines(dir_.path());
}

QStringList ShellTest::LogEvents() const {
    return ReadLogEvents(dir_.path());
}

QStringList ShellTest::SentCommands() const {
    QStringList sent;
    // The prefix is six characters long: " - S: ATZ" gives "ATZ", and entries with another prefix
    // are skipped.
    for (const QString& e : LogEvents())
        if (e.startsWith(QStringLiteral(" - S: ")))
            sent << e.mid(6);
    return sent;
}

QStringList ShellTest::LogListTexts() const {
    QStringList texts;
    for (const TLogItem& item : window_->LogItems()->Items()) texts << item.text;
    return texts;
}

QStringList ShellTest::LogListPictures() const {
    QStringList pictures;
    for (const TLogItem& item : window_->LogItems()->Items()) pictures << item.picture;
    return pictures;
}

QStringList ShellTest::DialogTexts() const {
    QStringList texts;
    for (const TRecordedDialog& d : dialogs_->Dialogs()) texts << d.text;
    return texts;
}
