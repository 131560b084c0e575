// torqlyn-cli's command line, read once into one record: the commands take
// their options from it as the types they are used as.
#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <optional>

#include "j1979/Units.h"

class QCommandLineParser;
class QCoreApplication;
class TBuiltInSimulator;

struct TCliOptions {
    QString command;    // "send" or a service command
    QStringList words;  // after the command: what send sends, the PIDs of read and watch
    // The port of the interface; --simulate puts the simulator's port here.
    QString port;
    bool demo = false;
    // 0: the port's own speed, and a silent interface is looked for at the
    // usual speeds.
    qint32 baud = 0;
    int timeoutMs = 5000;
    int pendingWaitMs = 5000;  // for an ECU that answered 7F xx 78
    bool assumeYes = false;    // clear without asking
    bool csv = false;          // watch, tests
    TUnitSystem units = TUnitSystem::Metric;
    bool json = false;    // one JSON object (watch: one a cycle, one a line)
    QString captureFile;  // empty: no capture
    bool maskVin = false;
    // watch
    long long cycles = -1;  // -1: until Ctrl+C
    int intervalMs = 0;     // pause between cycles
    // report
    QString pdfFile;
    std::optional<int> customer;
};

// Reads the command line of app into parser and the record; --help and
// --version end the program here. A usage error is written to err and gives
// no record (the exit status is then 2). The simulator's options are left in
// parser for simulator.StartIfAsked.
std::optional<TCliOptions> ReadCliOptions(const QCoreApplication& app, QCommandLineParser& parser,
                                          const TBuiltInSimulator& simulator, QTextStream& err);
