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
extern std::atomic<bool> CliInterrupted;  // set by the SIGINT handler; `watch` ends its loop cleanly

// Lines for --help, one per command, in the layout of the other commands.
QString ServiceCommandsHelp();
