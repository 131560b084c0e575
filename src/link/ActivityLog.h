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
// Raises ELogError when the file cannot be opened or created, or the start
// lines not written (a full disk), and when a directory, a device, a FIFO or
// a link to anything but a regular file of the user's stands in its place
// ("LogFile.txt is a directory"). The log is wanted all the same: the lines
// after it try again, as after any write that fails.
void OpenLogFile(const QString& folder);
// Writes the two closing lines and closes the file; nothing when not open.
void CloseLogFile();
bool LogFileIsOpen();
QString LogFilePath();

// One whole line, CR LF ended; safe from any thread. A control character in
// line is written as its escape ("\r", "\x1B"), so a line can never be split
// or forged. Raises ELogError when no log was opened (or it was closed). A
// line that cannot be written (a full disk) is no error of the caller's: it
// is counted, the log failed notifier hears of the first one, and each later
// line tries again; the first line that goes out is preceded by one that says
// how many were lost and why.
void WriteLogLine(const QString& line);
// Lines this thread writes while one of these lives are written together,
// in one write, when it ends (one write for an exchange's request and reply),
// or at once before a line of another thread, so the log's order stays that
// of the calls. Nested ones end with the outermost.
class TLogLineBatch {
  public:
    TLogLineBatch();
    ~TLogLineBatch();
    TLogLineBatch(const TLogLineBatch&) = delete;
    TLogLineBatch& operator=(const TLogLineBatch&) = delete;
};
// Told once, from the thread that wrote the line, when lines are lost (not at
// all after a failed OpenLogFile, whose error says so); by default the
// message goes to standard error.
void SetLogFailedNotifier(std::function<void(const QString&)> notifier);
// A rewrite of every line before it is written (--mask-vin hides the VIN's
// serial in the log as in the capture); none when empty. Called with the log's
// lock held.
void SetLogLineFilter(std::function<QString(const QString&)> filter);
// The log's size bound: a log that has grown past it is moved aside to
// "LogFile.1.txt" (the one before is replaced) before the next line, and a
// new "LogFile.txt" begins. The settings' "LogFileMaxMB" gives it (0: no
// bound), read by OpenLogFile; bytes >= 0 sets it instead, for all later
// opens (a test's small bound), and -1 goes back to the settings.
inline constexpr qint64 kLogSizeBoundDefault = 10LL * 1024 * 1024;
inline constexpr qint64 kLogSizeBoundMaxMB = 1024LL * 1024;
void SetLogSizeBound(qint64 bytes);
// timestamp + text, for the " - S: ..." and activity lines.
void WriteLogEvent(const QString& text);
// Short date, a space and long time in one fixed form, whatever the locale:
// "04.01.2027 13:05:09".
QString LogTimestamp();
// The local time of day from the log's clock, which reads the time zone only
// once a quarter of an hour: for texts written many times a second.
QTime LocalTimeOfDay();

// The folder of the program's delivered files ("dtc-gb.dat", data/*.dbf),
// without a trailing separator: the running program's own folder (the build
// tree, the portable package), or, when the program runs from an installed
// PREFIX/bin, its data folder PREFIX/share/torqlyn where that exists.
QString ProgramFolder();
// True when ProgramFolder() is such an installed data folder, which belongs to
// the system's packages and is never written, not even by root.
bool InstalledLayout();
