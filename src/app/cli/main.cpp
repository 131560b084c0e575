// torqlyn-cli: the command-line companion. Talks to the ELM323 through the
// same exchange as the window program and writes the same log beside itself.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <memory>
#include <optional>

#include "BuiltInSimulator.h"
#include "CaptureSetup.h"
#include "cli/CliOptions.h"
#include "cli/ExitCodes.h"
#include "cli/Interrupt.h"
#include "cli/ReportCommand.h"
#include "cli/ServiceCommands.h"
#include "j1979/TypedRequest.h"
#include "j1979/Units.h"
#include "link/ActivityLog.h"
#include "link/CommandText.h"
#include "link/DemoResponder.h"
#include "link/FileFolders.h"
#include "link/OBD_ComPort.h"
#include "link/PortErrors.h"
#include "link/RunOptions.h"
#include "text/Language.h"

namespace {

// Every command is sent, whatever the one before got; a request in OBD form
// that got no answer of its own makes the run end with 1. A reply's control
// characters are printed as the log writes them: an adapter's escape
// sequence must not reach the user's terminal.
int sendCommands(const QStringList& commands, QTextStream& out) {
    int status = CliExit::Ok;
    for (const QString& command : commands) {
        const TElmReply reply = ExchangeTyped(command);
        out << EscapeControls(TypedReplyLine(command, reply)) << Qt::endl;
        if (TypedRequestFailed(command, reply))
            status = CliExit::Failed;
    }
    return status;
}

// Opens the port (unless the demo answers without one) and runs the command.
int Run(const TCliOptions& options, const TCaptureSetup& capture, QTextStream& out, QTextStream& err) {
    DemoMode = options.demo;
    if (!DemoMode) {
        CreateComPort();
        capture.Attach();
        ComPort->SetPort(options.port);
        ComPort->RunBaudRate = options.baud;
        try {
            ComPort->Open();
        } catch (const EComPortError& e) {
            err << "torqlyn-cli: port " << ShownPortName(options.port) << " could not be opened: " << e.what()
                << Qt::endl;
            return CliExit::Failed;
        }
        ComPort->ClearBuffer();
    }
    if (options.command == QLatin1String("send"))
        return sendCommands(options.words, out);
    return RunServiceCommand(options, out, err);
}

}  // namespace

int main(int argc, char* argv[]) {
    const std::unique_ptr<QCoreApplication> app = MakeCliApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("torqlyn-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TORQLYN_VERSION));
    // Before the first text is made; a value that names no language is a
    // usage error once the options are read.
    const std::optional<QString> language = LanguageArgument(argc, argv);
    InstallLanguage(language ? LanguageNamed(*language).value_or(LocaleLanguage()) : LocaleLanguage());
    QTextStream out(stdout);
    QTextStream err(stderr);

    // Made before the port is opened, so that it goes after the port is closed.
    TBuiltInSimulator simulator;
    TCaptureSetup capture;
    QCommandLineParser parser;
    std::optional<TCliOptions> options = ReadCliOptions(*app, parser, simulator, err);
    if (!options)
        return CliExit::Usage;
    // Before the sensor tables are made: their units follow it.
    SetUnitSystem(options->units);
    ExchangeTiming.waitMs = options->timeoutMs;
    ExchangeTiming.pendingWaitMs = options->pendingWaitMs;

    QString simulatorError;
    switch (simulator.StartIfAsked(parser, options->port, simulatorError)) {
        case TBuiltInSimulator::TResult::Failed:
            err << "torqlyn-cli: the simulator did not start: " << simulatorError << Qt::endl;
            return CliExit::Failed;
        case TBuiltInSimulator::TResult::NotBuilt:
        case TBuiltInSimulator::TResult::BadFile:
            err << "torqlyn-cli: " << simulatorError << Qt::endl;
            return CliExit::Usage;
        case TBuiltInSimulator::TResult::NotAsked:
        case TBuiltInSimulator::TResult::Started:
            break;
    }

    capture.Start(options->captureFile, options->maskVin, [](const QString& message) {
        QTextStream(stderr) << "torqlyn-cli: " << message << Qt::endl;
    });
    CatchInterrupts();
    // From here every way out goes through the one clean-up below.
    int status = CliExit::Ok;
    try {
        const TFilesFolder& files = FilesFolder();
        OpenLogFile(files.Path);
        if (const QString note = files.Note(); !note.isEmpty())
            WriteLogEvent(note);
        status = Run(*options, capture, out, err);
    } catch (const std::exception& e) {
        err << "torqlyn-cli: " << e.what() << Qt::endl;
        status = CliExit::Failed;
    }
    CloseComPort();
    try {
        CloseLogFile();
    } catch (const std::exception& e) {
        err << "torqlyn-cli: " << e.what() << Qt::endl;
        status = status ? status : CliExit::Failed;
    }
    InterruptsDone();
    return status;
}
