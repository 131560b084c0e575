// The activity log file "LogFile.txt" beside the program: every request, reply
// and user action with a timestamp, appended across runs.
#pragma once

#include <QString>
#include <QTime>
#include <functional>
#include <stdexcept>

class ELogError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Opens (appends to) the log in folder and writes the three start lines.
// Raises ELogError when the file cannot be opened or created.
void OpenLogFile(const QString& folder);
// Writes the two closing lines and closes the file; nothing when not open.
void CloseLogFile();
bool LogFileIsOpen();
QString LogFilePath();

// One whole line, CR LF ended; safe from any thread. A control character in
// line is written as its escape ("\r", "\x1B"), so a line can never be split
// or forged. Raises ELogError when the log is not open or the write fails.
void WriteLogLine(const QString& line);
// A rewrite of every line before it is written (--mask-vin hides the VIN's
// serial in the log as in the capture); none when empty. Called with the log's
// lock held.
void SetLogLineFilter(std::function<QString(const QString&)> filter);
// timestamp + text, for the " - S: ..." and activity lines.
void WriteLogEvent(const QString& text);
// Short date, a space and long time, in the user's regional format.
QString LogTimestamp();
// The local time of day from the log's clock, which reads the time zone only
// once a quarter of an hour: for texts written many times a second.
QTime LocalTimeOfDay();

// The folder of the running program, without a trailing separator.
QString ProgramFolder();
