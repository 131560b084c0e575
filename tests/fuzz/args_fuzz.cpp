// The command lines of the programs: any arguments to torqlyn-cli's reader of
// its command line (ReadCliOptions, the commands, their options and the
// checks of each value), and their values to the readers the window shares
// with it (--baud, --max-rate, --fast-poll, --plain-poll). A usage error with
// its text, or a record whose values are those the options allow, is the
// answer; a crash, a usage error without a text, or a record with a value the
// checks refuse is a finding. So is a language in place once the options are
// read that is not the one the parser took (the mains put one in place from
// the raw arguments before, LanguageArgument), and a socket:// address taken
// apart that does not read back as itself.
//
// Input: the arguments after the program's name, one a line.
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BuiltInSimulator.h"
#include "PollingOptions.h"
#include "cli/CliOptions.h"
#include "j1979/LivePolling.h"
#include "link/NamedPortDevice.h"
#include "link/PortFaults.h"
#include "link/RunOptions.h"
#include "link/TcpPortDevice.h"
#include "text/Language.h"

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken invariant: %s\n", what);
        std::abort();
    }
}

// QCoreApplication::arguments() reads the argv the application was made with
// each time it is asked, so each input is put there.
int argCount = 1;
std::vector<std::string> argTexts{"torqlyn-cli"};
std::vector<char*> argPointers(65, nullptr);

QCoreApplication& App() {
    static char name[] = "torqlyn-cli";
    argPointers[0] = name;
    static QCoreApplication app(argCount, argPointers.data());
    return app;
}

// The options torqlyn-cli takes, as names and whether they take a value. The
// reader ends the program on a command line its parser refuses (as any Qt
// program does), and on --help and --version: those lines are told apart
// here first and not handed on.
struct TKnownOption {
    const char* name;
    bool value;
};
const TKnownOption kCliOptions[] = {
    {"port", true},       {"baud", true},        {"demo", false},        {"simulate", false},
    {"replay", true},     {"fast", false},       {"capture", true},      {"mask-vin", false},
    {"yes", false},       {"timeout", true},     {"pending-wait", true}, {"max-rate", true},
    {"fast-poll", false}, {"plain-poll", false}, {"csv", false},         {"count", true},
    {"interval", true},   {"pdf", true},         {"customer", true},     {"units", true},
    {"json", false},      {"language", true},
};

bool ParsesWithoutExit(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    for (const TKnownOption& o : kCliOptions) {
        parser.addOption(o.value
                             ? QCommandLineOption(QString::fromLatin1(o.name), QString(), QStringLiteral("V"))
                             : QCommandLineOption(QString::fromLatin1(o.name)));
    }
    parser.addPositionalArgument(QStringLiteral("command"), QString());
    return parser.parse(arguments) && !parser.isSet(help) && !parser.isSet(version) &&
           !parser.isSet(QStringLiteral("help-all"));
}

void CheckCli(const QStringList& arguments) {
    if (!ParsesWithoutExit(arguments))
        return;
    argTexts.assign(1, "torqlyn-cli");
    for (qsizetype i = 1; i < arguments.size(); ++i)
        argTexts.push_back(arguments[i].toLocal8Bit().toStdString());
    for (std::size_t i = 0; i < argTexts.size(); ++i) argPointers[i] = argTexts[i].data();
    argCount = static_cast<int>(argTexts.size());

    // The language is put in place from the raw arguments before the parser
    // reads them, as the programs' mains do.
    const std::optional<QString> early = LanguageArgument(argCount, argPointers.data());
    InstallLanguage(early ? LanguageNamed(*early).value_or(TLanguage::German) : TLanguage::German);
    QCommandLineParser parser;
    const TBuiltInSimulator simulator;
    QString errors;
    QTextStream err(&errors);
    const std::optional<TCliOptions> options = ReadCliOptions(App(), parser, simulator, err);
    err.flush();
    argCount = 1;
    if (!options) {
        Check(!errors.isEmpty(), "a usage error has its text");
        return;
    }
    Check(!options->command.isEmpty(), "a command");
    Check(int(options->demo) + int(parser.isSet(QStringLiteral("port"))) +
                  int(parser.isSet(simulator.SimulateOption)) + int(parser.isSet(simulator.ReplayOption)) ==
              1,
          "one source of replies");
    Check(options->timeoutMs > 0 && options->pendingWaitMs >= 0, "waits the checks allow");
    Check(options->cycles == -1 || options->cycles >= 1, "a count of cycles");
    Check(options->intervalMs >= 0, "an interval");
    Check(!options->maskVin || !options->captureFile.isEmpty(), "--mask-vin with a capture");
    Check(options->command != QLatin1String("report") || !options->pdfFile.isEmpty(),
          "a report has its file");
    Check(!IsSocketAddress(options->port) || PortNameRefusal(options->port).isEmpty(),
          "a socket:// port taken is one the program can use");
    // A value the parser takes is the language in place once the options are read.
    if (parser.isSet(QStringLiteral("language"))) {
        const std::optional<TLanguage> taken = LanguageNamed(parser.value(QStringLiteral("language")));
        Check(taken.has_value(), "a language taken names one");
        Check(CurrentLanguage() == *taken, "the language in place is the one taken");
    }
    Check(PollingSettings.MaxRate >= 1 && PollingSettings.MaxRate <= 10000, "a rate the checks allow");
    if (options->baud != 0) {
        QString why;
        Check(ReadBaudOption(QString::number(options->baud), why) == options->baud,
              "a speed that reads back");
    }
}

// The window's own parser is made in its main; the readers of the values it
// shares are these.
void CheckShared(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        QString why;
        const std::optional<qint32> baud = ReadBaudOption(argument, why);
        Check(baud.has_value() == why.isEmpty(), "a speed or why not");
        Check(!baud || *baud > 0, "a positive speed");
        // A socket:// address: taken apart, written again, the same.
        QString socketWhy;
        const std::optional<TSocketAddress> address = ParseSocketAddress(argument, socketWhy);
        Check(address.has_value() == socketWhy.isEmpty(), "an address or why not");
        Check(!address || IsSocketAddress(argument), "an address begins with socket://");
        if (address) {
            Check(!address->Host.isEmpty() && address->Port != 0, "a host and a port");
            const QString host = address->Host.contains(QLatin1Char(':'))
                                     ? QLatin1Char('[') + address->Host + QLatin1Char(']')
                                     : address->Host;
            const QString again = QStringLiteral("socket://%1:%2").arg(host).arg(address->Port);
            QString againWhy;
            const std::optional<TSocketAddress> reread = ParseSocketAddress(again, againWhy);
            Check(reread && reread->Host == address->Host && reread->Port == address->Port,
                  "an address written again reads the same");
            Check(PortDevicePath(argument) == argument, "an address is no device path");
        }
        if (const std::optional<TLanguage> language = LanguageNamed(argument))
            Check(LanguageNamed(LanguageName(*language)) == language, "a language's name names it");
    }
    QCommandLineParser parser;
    const TPollingOptions polling;
    polling.AddTo(parser);
    parser.addPositionalArgument(QStringLiteral("rest"), QString());
    if (!parser.parse(arguments))
        return;
    QString why;
    if (polling.Apply(parser, why))
        Check(PollingSettings.MaxRate >= 1 && PollingSettings.MaxRate <= 10000, "a rate the checks allow");
    else
        Check(!why.isEmpty(), "a refused rate says why");
    PollingSettings = {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    App();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringList arguments{QStringLiteral("torqlyn-cli")};
    for (const QString& argument : text.split(QLatin1Char('\n'))) {
        if (arguments.size() == 64)
            break;
        // An argument of a real command line holds no zero byte.
        arguments << QString(argument).remove(QChar(u'\0'));
    }
    if (text.isEmpty())
        arguments.resize(1);
    CheckShared(arguments);
    CheckCli(arguments);
    PollingSettings = {};
    return 0;
}
