// The OBD-II service commands of torqlyn-cli: status, dtc, clear, freeze, vin,
// read and watch, each after the chip set-up and the ECU check.
#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <atomic>

struct TCliOptions;

// Runs options.command; returns the process exit code.
int RunServiceCommand(const TCliOptions& options, QTextStream& out, QTextStream& err);
bool IsServiceCommand(const QString& command);
// Whether the service command's words are of its kind (PIDs for read and
// watch, none for status, dtc, ...); else the reason on err. Asked before the
// port is opened, so that a usage error is one whatever the port or the car.
bool CommandWordsUsable(const QString& command, const QStringList& words, QTextStream& err);
extern std::atomic<bool> CliInterrupted;  // set by the SIGINT handler; `watch` ends its loop cleanly
// While false, the first Ctrl+C only sets CliInterrupted (watch's loop ends
// its cycle and stops); otherwise, and at a second Ctrl+C, the link's waits
// are broken off at once (a speed search, the chip set-up, a read).
extern std::atomic<bool> CliAbortWaitsOnInterrupt;

// Lines for --help, one per command, in the layout of the other commands.
QString ServiceCommandsHelp();
