// The OBD-II service commands of torqlyn-cli: status, dtc, clear, freeze, vin,
// read and watch, each after the chip set-up and the ECU check.
#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <atomic>

// Returns the process exit code. args = the words after the command name.
int RunServiceCommand(const QString& command, const QStringList& args, bool assumeYes, QTextStream& out,
                      QTextStream& err);
bool IsServiceCommand(const QString& command);
extern std::atomic<bool> CliInterrupted;  // set by the SIGINT handler; `watch` ends its loop cleanly

// Lines for --help, one per command, in the layout of the other commands.
QString ServiceCommandsHelp();
