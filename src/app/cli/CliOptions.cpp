#include "cli/CliOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHash>
#include <vector>

#include "BuiltInSimulator.h"
#include "CaptureSetup.h"
#include "PollingOptions.h"
#include "cli/ServiceCommands.h"
#include "link/CommandText.h"
#include "link/NamedPortDevice.h"
#include "link/RunOptions.h"
#include "text/Language.h"

namespace {

// The options that belong to one command. The command also finds them among
// its words, so that "watch -- 0C --count 2" counts as "watch 0C --count 2".
struct TCommandOption {
    const char* name;
    const char* command;    // the commands it belongs to, separated by blanks
    const char* valueName;  // none: a switch
    const char* help;
};

const TCommandOption kCommandOptions[] = {
    {"csv", "watch tests", nullptr, "watch, tests: print comma-separated values."},
    {"json", "status dtc vin freeze read tests watch", nullptr,
     "status, dtc, vin, freeze, read, tests, watch: print JSON, one object (watch: one a cycle) a line."},
    {"count", "watch", "N", "watch: stop after N cycles instead of at Ctrl+C."},
    {"interval", "watch", "MS", "watch: pause MS milliseconds between cycles (default none)."},
    {"pdf", "report", "FILE", "report: the PDF file to write."},
    {"customer", "report", "NR", "report: the customer number to name in the report."},
};

bool BelongsTo(const TCommandOption& o, const QString& command) {
    return QString::fromLatin1(o.command).split(QLatin1Char(' ')).contains(command);
}

QCommandLineOption MakeOption(const TCommandOption& o) {
    const QString name = QString::fromLatin1(o.name);
    const QString help = QString::fromLatin1(o.help);
    return o.valueName == nullptr ? QCommandLineOption(name, help)
                                  : QCommandLineOption(name, help, QString::fromLatin1(o.valueName));
}

// Takes the command's own options out of its words into given (name to value).
// An option whose value is missing gets an empty one, which its check refuses.
QStringList TakeCommandOptions(const QString& command, const QStringList& words,
                               QHash<QString, QString>& given) {
    QStringList rest;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const TCommandOption* found = nullptr;
        for (const TCommandOption& o : kCommandOptions) {
            if (BelongsTo(o, command) && words[i] == QStringLiteral("--") + QLatin1String(o.name))
                found = &o;
        }
        if (found == nullptr) {
            rest << words[i];
        } else if (found->valueName == nullptr) {
            given.insert(QString::fromLatin1(found->name), QString());
        } else {
            given.insert(QString::fromLatin1(found->name), i + 1 < words.size() ? words[++i] : QString());
        }
    }
    return rest;
}

// Checks and converts the command's own options; false after a usage error.
bool ReadCommandOptions(const QHash<QString, QString>& given, TCliOptions& options, QTextStream& err) {
    options.csv = given.contains(QStringLiteral("csv"));
    options.json = given.contains(QStringLiteral("json"));
    if (options.csv && options.json) {
        err << "give one of --csv and --json" << Qt::endl;
        return false;
    }
    if (const auto count = given.find(QStringLiteral("count")); count != given.end()) {
        bool ok = false;
        options.cycles = count->toLongLong(&ok);
        if (!ok || options.cycles < 1) {
            err << "--count needs a positive number of cycles" << Qt::endl;
            return false;
        }
    }
    if (const auto interval = given.find(QStringLiteral("interval")); interval != given.end()) {
        bool ok = false;
        options.intervalMs = interval->toInt(&ok);
        if (!ok || options.intervalMs < 0) {
            err << "--interval needs a number of milliseconds" << Qt::endl;
            return false;
        }
    }
    if (options.command != QLatin1String("report"))
        return true;
    if (!options.words.isEmpty()) {
        err << "report: unexpected \"" << options.words.first() << "\" (report --pdf FILE [--customer NR])"
            << Qt::endl;
        return false;
    }
    options.pdfFile = given.value(QStringLiteral("pdf"));
    if (options.pdfFile.isEmpty()) {
        err << "report: name the PDF file with --pdf FILE" << Qt::endl;
        return false;
    }
    // An empty number names no customer.
    if (const QString customer = given.value(QStringLiteral("customer")); !customer.isEmpty()) {
        bool ok = false;
        options.customer = customer.toInt(&ok);
        if (!ok) {
            err << "report: --customer needs a customer number" << Qt::endl;
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<TCliOptions> ReadCliOptions(const QCoreApplication& app, QCommandLineParser& parser,
                                          const TBuiltInSimulator& simulator, QTextStream& err) {
    QString description = QStringLiteral(
        "Talks to an ELM323 OBD-II interface.\n\n"
        "Commands:\n"
        "  send CMD...     send each command (AT command or OBD request) and print the reply\n"
        "  ports           list the serial ports: device, /dev/serial/by-id name, what the USB device is\n");
    description += ServiceCommandsHelp();
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption portOption(
        QStringLiteral("port"),
        QStringLiteral("Port of the interface: a serial device (/dev/ttyUSB0, /dev/serial/by-id/..., "
                       "/dev/rfcomm0) or a Wi-Fi adapter's socket://HOST:PORT."),
        QStringLiteral("PORT"));
    const QCommandLineOption demoOption(
        QStringLiteral("demo"), QStringLiteral("Answer from the built-in demo table; no port is used."));
    const QCommandLineOption yesOption(QStringLiteral("yes"),
                                       QStringLiteral("Do not ask before clearing codes."));
    const QCommandLineOption timeoutOption(
        QStringLiteral("timeout"), QStringLiteral("Milliseconds to wait for the chip (default 5000)."),
        QStringLiteral("MS"), QStringLiteral("5000"));
    const QCommandLineOption pendingOption(
        QStringLiteral("pending-wait"),
        QStringLiteral("Milliseconds to wait for an ECU that answered \"response pending\" (default 5000)."),
        QStringLiteral("MS"), QStringLiteral("5000"));
    const QCommandLineOption baudOption(
        QStringLiteral("baud"),
        QStringLiteral("Speed of the port (default 9600; without it a silent interface is looked for at the "
                       "usual speeds)."),
        QStringLiteral("N"));
    const QCommandLineOption unitsOption(
        QStringLiteral("units"),
        QStringLiteral(
            "Units of the values: metric (default) or us (\u00B0F, mph, psi, inHg, lb/min, gallons, "
            "miles)."),
        QStringLiteral("SYSTEM"), QStringLiteral("metric"));
    const QCommandLineOption languageOption(
        QStringLiteral("language"),
        QStringLiteral("Print the messages in this language: en or de (default: the locale's, English unless "
                       "German)."),
        QStringLiteral("LANG"));
    const QCommandLineOption captureOption = CaptureFileOption();
    const QCommandLineOption maskVinOption = MaskVinOption();
    parser.addOptions({portOption, baudOption, demoOption, simulator.SimulateOption, simulator.ReplayOption,
                       simulator.FastOption, captureOption, maskVinOption, yesOption, timeoutOption,
                       pendingOption, unitsOption, languageOption});
    const TPollingOptions polling;
    polling.AddTo(parser);
    std::vector<QCommandLineOption> commandOptions;
    for (const TCommandOption& o : kCommandOptions) {
        commandOptions.push_back(MakeOption(o));
        parser.addOption(commandOptions.back());
    }
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("send, or a service command"));
    // process() would end a usage error with 1; every usage error ends with 2.
    if (!parser.parse(app.arguments())) {
        err << "torqlyn-cli: " << parser.errorText() << Qt::endl;
        return std::nullopt;
    }
    // --help, --help-all and --version: process() prints them and ends with 0.
    for (const char* name : {"help", "help-all", "version"})
        if (parser.isSet(QLatin1String(name)))
            parser.process(app);

    if (parser.isSet(languageOption) && !LanguageNamed(parser.value(languageOption))) {
        err << "torqlyn-cli: " << LanguageOptionError(parser.value(languageOption)) << Qt::endl;
        return std::nullopt;
    }
    // The language put in place before the options were read may have come
    // from another option's value ("--port --language"): the parser's counts.
    if (const auto taken = LanguageNamed(parser.value(languageOption)); taken && *taken != CurrentLanguage())
        InstallLanguage(*taken);
    const QStringList words = parser.positionalArguments();
    if (words.isEmpty()) {
        err << "torqlyn-cli: no command given (try --help)" << Qt::endl;
        return std::nullopt;
    }
    TCliOptions options;
    options.command = words.first();
    const bool listPorts = options.command == QLatin1String("ports");
    if (options.command != QLatin1String("send") && !listPorts && !IsServiceCommand(options.command)) {
        err << "torqlyn-cli: unknown command \"" << options.command << "\" (try --help)" << Qt::endl;
        return std::nullopt;
    }
    const int sources = int(parser.isSet(demoOption)) + int(parser.isSet(portOption)) +
                        int(parser.isSet(simulator.SimulateOption)) +
                        int(parser.isSet(simulator.ReplayOption));
    if (listPorts && (sources > 0 || words.size() > 1)) {
        err << "torqlyn-cli: ports takes no port and no words (torqlyn-cli ports)" << Qt::endl;
        return std::nullopt;
    }
    if (!listPorts && sources != 1) {
        err << "torqlyn-cli: give one of --port PORT, --simulate, --replay FILE or --demo" << Qt::endl;
        return std::nullopt;
    }
    options.captureFile = parser.value(captureOption);
    options.maskVin = parser.isSet(maskVinOption);
    if (options.maskVin && options.captureFile.isEmpty()) {
        err << "torqlyn-cli: " << kMaskVinWithoutCapture << Qt::endl;
        return std::nullopt;
    }
    options.port = parser.value(portOption);
    // A name that can be no port is the command line's fault, not the port's.
    if (parser.isSet(portOption) && options.port.trimmed().isEmpty()) {
        err << "torqlyn-cli: --port needs a port name (a device such as /dev/ttyUSB0, or socket://HOST:PORT)"
            << Qt::endl;
        return std::nullopt;
    }
    if (const QString refusal = PortNameRefusal(options.port);
        !options.port.isEmpty() && !refusal.isEmpty()) {
        err << "torqlyn-cli: --port " << ShownPortName(options.port) << ": " << refusal << Qt::endl;
        return std::nullopt;
    }
    if (QString why; !polling.Apply(parser, why)) {
        err << "torqlyn-cli: " << why << Qt::endl;
        return std::nullopt;
    }
    if (const auto units = UnitSystemNamed(parser.value(unitsOption)); units) {
        options.units = *units;
    } else {
        err << "torqlyn-cli: --units is metric or us" << Qt::endl;
        return std::nullopt;
    }
    options.demo = parser.isSet(demoOption);
    options.assumeYes = parser.isSet(yesOption);
    bool timeoutOk = false;
    options.timeoutMs = parser.value(timeoutOption).toInt(&timeoutOk);
    if (!timeoutOk || options.timeoutMs <= 0) {
        err << "torqlyn-cli: --timeout needs a positive number of milliseconds" << Qt::endl;
        return std::nullopt;
    }
    bool pendingOk = false;
    options.pendingWaitMs = parser.value(pendingOption).toInt(&pendingOk);
    if (!pendingOk || options.pendingWaitMs < 0) {
        err << "torqlyn-cli: --pending-wait needs a number of milliseconds" << Qt::endl;
        return std::nullopt;
    }
    if (parser.isSet(baudOption)) {
        QString why;
        const std::optional<qint32> baud = ReadBaudOption(parser.value(baudOption), why);
        if (!baud) {
            err << "torqlyn-cli: " << why << Qt::endl;
            return std::nullopt;
        }
        options.baud = *baud;
    }

    QHash<QString, QString> given;
    options.words = TakeCommandOptions(options.command, words.mid(1), given);
    for (std::size_t i = 0; i < commandOptions.size(); ++i) {
        const TCommandOption& o = kCommandOptions[i];
        if (!parser.isSet(commandOptions[i]))
            continue;
        if (!BelongsTo(o, options.command)) {
            err << "torqlyn-cli: --" << o.name << " is an option of "
                << QString::fromLatin1(o.command).replace(QLatin1Char(' '), QStringLiteral(" and "))
                << " (try --help)" << Qt::endl;
            return std::nullopt;
        }
        given.insert(QString::fromLatin1(o.name), parser.value(commandOptions[i]));
    }
    if (!ReadCommandOptions(given, options, err))
        return std::nullopt;
    if (options.command == QLatin1String("send") && options.words.isEmpty()) {
        err << "torqlyn-cli: send needs at least one command, e.g. send ATI" << Qt::endl;
        return std::nullopt;
    }
    if (options.command != QLatin1String("send")) {
        QString why;
        QTextStream whyStream(&why);
        if (!CommandWordsUsable(options.command, options.words, whyStream)) {
            whyStream.flush();
            err << "torqlyn-cli: " << why.trimmed() << Qt::endl;
            return std::nullopt;
        }
    }
    // Every command is looked at before the first goes out: a refused one
    // leaves nothing half done on the chip.
    if (options.command == QLatin1String("send")) {
        for (const QString& command : options.words) {
            if (const QString refusal = CommandRefusal(command); !refusal.isEmpty()) {
                err << "torqlyn-cli: " << refusal << Qt::endl;
                return std::nullopt;
            }
        }
    }
    return options;
}
