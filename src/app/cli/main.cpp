// torqlyn-cli: the command-line companion. Talks to the ELM323 through the
// same exchange as the window program and writes the same log beside itself.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <memory>

#include "BuiltInSimulator.h"
#include "cli/Interrupt.h"
#include "cli/ReportCommand.h"
#include "cli/ServiceCommands.h"
#include "link/ActivityLog.h"
#include "link/DemoResponder.h"
#include "link/OBD_ComPort.h"
#include "link/PortErrors.h"

namespace {

int sendCommands(const QStringList& commands, QTextStream& out) {
    for (const QString& command : commands) out << Exchange(command) << Qt::endl;
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    const std::unique_ptr<QCoreApplication> app = MakeCliApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("torqlyn-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TORQLYN_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);

    // Made before the port is opened, so that it goes after the port is closed.
    TBuiltInSimulator simulator;
    QCommandLineParser parser;
    QString description = QStringLiteral(
        "Talks to an ELM323 OBD-II interface.\n\n"
        "Commands:\n"
        "  send CMD...     send each command (AT command or OBD request) and print the reply\n");
    description += ServiceCommandsHelp();
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption portOption(
        QStringLiteral("port"), QStringLiteral("Serial port of the interface."), QStringLiteral("PORT"));
    const QCommandLineOption demoOption(
        QStringLiteral("demo"), QStringLiteral("Answer from the built-in demo table; no port is used."));
    const QCommandLineOption yesOption(QStringLiteral("yes"),
                                       QStringLiteral("Do not ask before clearing codes."));
    const QCommandLineOption timeoutOption(
        QStringLiteral("timeout"), QStringLiteral("Milliseconds to wait for the chip (default 5000)."),
        QStringLiteral("MS"), QStringLiteral("5000"));
    const QCommandLineOption csvOption(QStringLiteral("csv"),
                                       QStringLiteral("watch: print comma-separated values."));
    const QCommandLineOption countOption(QStringLiteral("count"),
                                         QStringLiteral("watch: stop after N cycles instead of at Ctrl+C."),
                                         QStringLiteral("N"));
    const QCommandLineOption intervalOption(
        QStringLiteral("interval"),
        QStringLiteral("watch: pause MS milliseconds between cycles (default none)."), QStringLiteral("MS"));
    const QCommandLineOption pdfOption(
        QStringLiteral("pdf"), QStringLiteral("report: the PDF file to write."), QStringLiteral("FILE"));
    const QCommandLineOption customerOption(
        QStringLiteral("customer"), QStringLiteral("report: the customer number to name in the report."),
        QStringLiteral("NR"));
    const QCommandLineOption baudOption(
        QStringLiteral("baud"),
        QStringLiteral("Speed of the port (default 9600; without it a silent interface is looked for at the "
                       "usual speeds)."),
        QStringLiteral("N"));
    parser.addOptions({portOption, baudOption, demoOption, simulator.SimulateOption, simulator.FastOption,
                       yesOption, timeoutOption, csvOption, countOption, intervalOption, pdfOption,
                       customerOption});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("send, or a service command"));
    parser.process(*app);

    const QStringList words = parser.positionalArguments();
    if (words.isEmpty()) {
        err << "torqlyn-cli: no command given (try --help)" << Qt::endl;
        return 2;
    }
    const QString command = words.first();
    QStringList args = words.mid(1);
    // The watch options are the command's own; the parser only collects them.
    if (parser.isSet(csvOption))
        args << QStringLiteral("--csv");
    if (parser.isSet(countOption))
        args << QStringLiteral("--count") << parser.value(countOption);
    if (parser.isSet(pdfOption))
        args << QStringLiteral("--pdf") << parser.value(pdfOption);
    if (parser.isSet(customerOption))
        args << QStringLiteral("--customer") << parser.value(customerOption);
    if (parser.isSet(intervalOption))
        args << QStringLiteral("--interval") << parser.value(intervalOption);
    bool known = command == QLatin1String("send");
    known = known || IsServiceCommand(command);
    if (!known) {
        err << "torqlyn-cli: unknown command \"" << command << "\" (try --help)" << Qt::endl;
        return 2;
    }
    if (int(parser.isSet(demoOption)) + int(parser.isSet(portOption)) +
            int(parser.isSet(simulator.SimulateOption)) !=
        1) {
        err << "torqlyn-cli: give one of --port PORT, --simulate or --demo" << Qt::endl;
        return 2;
    }
    bool timeoutOk = false;
    const int timeoutMs = parser.value(timeoutOption).toInt(&timeoutOk);
    if (!timeoutOk || timeoutMs <= 0) {
        err << "torqlyn-cli: --timeout needs a positive number of milliseconds" << Qt::endl;
        return 2;
    }
    ExchangeTiming.waitMs = timeoutMs;
    qint32 baud = 0;
    if (parser.isSet(baudOption)) {
        bool baudOk = false;
        baud = parser.value(baudOption).toInt(&baudOk);
        if (!baudOk || baud <= 0) {
            err << "torqlyn-cli: --baud needs a positive number of baud" << Qt::endl;
            return 2;
        }
    }

    QString port = parser.value(portOption);
    QString simulatorError;
    switch (simulator.StartIfAsked(parser, port, simulatorError)) {
        case TBuiltInSimulator::TResult::Failed:
            err << "torqlyn-cli: the simulator did not start: " << simulatorError << Qt::endl;
            return 1;
        case TBuiltInSimulator::TResult::NotBuilt:
            err << "torqlyn-cli: " << simulatorError << Qt::endl;
            return 2;
        case TBuiltInSimulator::TResult::NotAsked:
        case TBuiltInSimulator::TResult::Started:
            break;
    }

    CatchInterrupts();

    int status = 0;
    try {
        OpenLogFile(ProgramFolder());
        DemoMode = parser.isSet(demoOption);
        if (!DemoMode) {
            CreateComPort();
            ComPort->SetPort(port);
            ComPort->RunBaudRate = baud;
            try {
                ComPort->Open();
            } catch (const EComPortError& e) {
                err << "torqlyn-cli: port " << port << " could not be opened: " << e.what() << Qt::endl;
                CloseComPort();
                CloseLogFile();
                InterruptsDone();
                return 1;
            }
            ComPort->ClearBuffer();
        }
        if (command == QLatin1String("send")) {
            status = sendCommands(args, out);
        } else {
            status = RunServiceCommand(command, args, parser.isSet(yesOption), out, err);
        }
    } catch (const std::exception& e) {
        err << "torqlyn-cli: " << e.what() << Qt::endl;
        status = 1;
    }
    CloseComPort();
    try {
        CloseLogFile();
    } catch (const std::exception& e) {
        err << "torqlyn-cli: " << e.what() << Qt::endl;
        status = status ? status : 1;
    }
    InterruptsDone();
    return status;
}
