// The program entry of OBD-II Torqlyn: the options of the run, the main window,
// the information window and the report, and the message loop.
#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>
#include <cstring>
#include <memory>
#include <optional>

#include "BuiltInSimulator.h"
#include "CaptureSetup.h"
#include "PollingOptions.h"
#include "link/OBD_ComPort.h"
#include "link/RunOptions.h"
#include "resources/Bitmaps.h"
#include "shell/Main.h"
#include "shell/SignalClose.h"
#include "text/Language.h"
#include "text/SharedTexts.h"
#include "tools/Info.h"
#include "tools/Report.h"
#include "widgets/Dialogs.h"

namespace {

const QString kTitle = strProgramName;

// True when the command line asks for the help or the version text, which are
// printed without a window.
bool AsksForTextOnly(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            break;
        for (const char* option : {"-h", "-?", "--help", "--help-all", "-v", "--version"})
            if (std::strcmp(argv[i], option) == 0)
                return true;
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    // A QApplication aborts where there is no display; the help and the
    // version text need none, so they get a core application.
    const bool textOnly = AsksForTextOnly(argc, argv);
    const std::unique_ptr<QCoreApplication> app = textOnly ? std::make_unique<QCoreApplication>(argc, argv)
                                                           : std::make_unique<QApplication>(argc, argv);
    // Before the first text is made; a value that names no language is told
    // once the options are read.
    const std::optional<QString> language = LanguageArgument(argc, argv);
    InstallLanguage(language ? LanguageNamed(*language).value_or(LocaleLanguage()) : LocaleLanguage());
    QApplication::setApplicationName(QStringLiteral("torqlyn"));
    // No display name: Qt would append it to every window's title ("Info —
    // OBD-II Torqlyn"); each window names itself, the main window with kTitle.
    QApplication::setApplicationVersion(QStringLiteral(TORQLYN_VERSION));
    SetProgramTitle(kTitle);
    if (!textOnly) {
        // Every window of the program shows the icon; a Wayland compositor
        // finds the menu entry (torqlyn.desktop) and its icon by this name.
        QApplication::setWindowIcon(ProgramIcon());
        QGuiApplication::setDesktopFileName(QStringLiteral("torqlyn"));
    }

    // Made before the port is opened, so that it goes after the port is closed.
    TBuiltInSimulator simulator;
    TCaptureSetup capture;
    QCommandLineParser parser;
    parser.setApplicationDescription(kTitle +
                                     QStringLiteral(": OBD-II diagnostics through an ELM323 interface"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption portOption(
        QStringLiteral("port"),
        QStringLiteral("Use this port for this run (not stored): a serial device "
                       "(/dev/ttyUSB0, /dev/serial/by-id/..., /dev/rfcomm0) or a "
                       "Wi-Fi adapter's socket://HOST:PORT."),
        QStringLiteral("NAME"));
    const QCommandLineOption demoOption(QStringLiteral("demo"),
                                        QStringLiteral("Start with demo mode ticked."));
    const QCommandLineOption languageOption(
        QStringLiteral("language"),
        QStringLiteral("Show the window in this language: en or de (default: the locale's, English unless "
                       "German)."),
        QStringLiteral("LANG"));
    const QCommandLineOption exitOption(
        QStringLiteral("exit-after-init"),
        QStringLiteral(
            "Close the program when the first initialisation has ended; print its outcome and exit "
            "with 0 when start-up and the link came up, 1 otherwise (a damaged trouble code description "
            "file is told on standard error and does not count). No message box waits: each is "
            "written to standard error and answered with its default button."));
    const QCommandLineOption baudOption(
        QStringLiteral("baud"),
        QStringLiteral("Talk to the interface at this speed for this run (not stored, no search)."),
        QStringLiteral("N"));
    // For scripts (scripts/run): whether a window can open here, told by the
    // exit status (Qt aborts where it cannot).
    QCommandLineOption checkDisplayOption(QStringLiteral("check-display"),
                                          QStringLiteral("Open the display and exit with 0."));
    checkDisplayOption.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({portOption, baudOption, simulator.SimulateOption, simulator.ReplayOption,
                       simulator.FastOption, CaptureFileOption(), MaskVinOption(), demoOption, languageOption,
                       exitOption, checkDisplayOption});
    const TPollingOptions polling;
    polling.AddTo(parser);
    if (textOnly) {
        // Without a QApplication the display's own options ("-platform") are
        // unknown here; they must not keep the text from being printed.
        parser.parse(app->arguments());
        if (parser.isSet(QStringLiteral("version")))
            parser.showVersion();
        parser.showHelp(0);
    }
    // process() would end a usage error with 1; a bad option ends with 2.
    if (!parser.parse(app->arguments())) {
        QTextStream(stderr) << "torqlyn: " << parser.errorText() << '\n';
        return 2;
    }
    // --help, --help-all and --version: process() prints them and ends with 0.
    for (const char* name : {"help", "help-all", "version"})
        if (parser.isSet(QLatin1String(name)))
            parser.process(*app);
    if (parser.isSet(checkDisplayOption))
        return 0;

    if (parser.isSet(languageOption) && !LanguageNamed(parser.value(languageOption))) {
        QTextStream(stderr) << "torqlyn: " << LanguageOptionError(parser.value(languageOption)) << '\n';
        return 2;
    }
    // The language put in place before the options were read may have come
    // from another option's value ("--port --language"): the parser's counts.
    if (const auto taken = LanguageNamed(parser.value(languageOption)); taken && *taken != CurrentLanguage())
        InstallLanguage(*taken);

    TMainOptions options;
    options.port = parser.value(portOption);
    if (parser.isSet(baudOption)) {
        QString why;
        const std::optional<qint32> baud = ReadBaudOption(parser.value(baudOption), why);
        if (!baud) {
            QTextStream(stderr) << "torqlyn: " << why << '\n';
            return 2;
        }
        options.baudRate = *baud;
    }
    options.demoMode = parser.isSet(demoOption);
    if (QString why; !polling.Apply(parser, why)) {
        QTextStream(stderr) << "torqlyn: " << why << '\n';
        return 2;
    }

    QString simulatorError;
    switch (simulator.StartIfAsked(parser, options.port, simulatorError)) {
        case TBuiltInSimulator::TResult::Failed:
            QTextStream(stderr) << "torqlyn: the simulator did not start: " << simulatorError << '\n';
            return 2;
        case TBuiltInSimulator::TResult::NotBuilt:
        case TBuiltInSimulator::TResult::BadFile:
            QTextStream(stderr) << "torqlyn: " << simulatorError << '\n';
            return 2;
        case TBuiltInSimulator::TResult::NotAsked:
        case TBuiltInSimulator::TResult::Started:
            break;
    }

    // A failure of the capture may come from the polling thread: its box waits
    // for the event loop.
    if (!capture.StartIfAsked(parser, [](const QString& message) {
            QMetaObject::invokeMethod(
                qApp, [message] { RunAction([&] { MessageDlg(message, TMsgKind::Warning, {}); }); },
                Qt::QueuedConnection);
        })) {
        QTextStream(stderr) << "torqlyn: " << kMaskVinWithoutCapture << '\n';
        return 2;
    }

    // A script waits for an unattended run: every box of it, also those of the
    // start-up steps, is told on standard error and answered at once.
    const bool unattended = parser.isSet(exitOption);
    SetUnattended(unattended);

    // The main window comes first: the program ends when it closes, whatever
    // the two forms made after it do. They register themselves as fInfo and
    // fReport for the tool bar's buttons.
    TfMain fMain(options);
    fMain.setWindowIcon(ProgramIcon());
    // The port is opened by the first initialisation, after this.
    capture.Attach();
    TfInfo info(&fMain);
    TfReport report(&fMain);
    CloseOnTerminationSignals(&fMain);
    bool succeeded = false;
    if (unattended) {
        QObject::connect(&fMain, &TfMain::InitInterfaceFinished, &fMain, [&fMain, &succeeded] {
            // A start-up step that failed (a missing table, an unreadable
            // description file) leaves the program short of a part even when the
            // link came up, so the run does not count as a success.
            const bool linkUp = !LinkFailed;
            const qsizetype startupErrors = fMain.StartupFailures().size();
            succeeded = linkUp && startupErrors == 0;
            QTextStream out(stdout);
            out << "torqlyn: first initialisation finished: " << (linkUp ? "ok" : "failed") << '\n';
            if (const auto& failure = fMain.InitFailure(); failure && !linkUp)
                QTextStream(stderr) << "torqlyn: the initialisation failed at " << failure->Step << ": "
                                    << failure->Reason << '\n';
            if (startupErrors > 0)
                out << "torqlyn: start-up steps failed: " << startupErrors << '\n';
            // Told, and no failure: the program works without what it lacks.
            for (const QString& warning : fMain.StartupWarnings())
                QTextStream(stderr) << "torqlyn: started all the same: " << warning << '\n';
            fMain.close();
        });
    }
    fMain.show();
    const int code = QApplication::exec();
    if (unattended && code == 0)
        return succeeded ? 0 : 1;
    return code;
}
