// The terminal's history as a file: the stamp of the proposed file name and the
// memo's lines written as CR LF ended Windows-1252 text.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <stdexcept>

// A file that cannot be created or written; the message is the run time's.
class EFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
    // "Datei %s kann nicht erstellt werden"
    static EFileError CannotCreate(const QString& path);
};

// The stamp of a saved history's proposed name: day, month, four-digit year,
// hours, minutes and seconds as digits, whatever the locale ("21122003140509"
// for 21.12.2003 14:05:09); the date alone at exactly midnight.
QString HistoryStamp(const QDateTime& moment);

// The lines of a memo's plain text. A final line break ends the last line, as
// in a text file; an empty memo has no lines.
QStringList HistoryLines(const QString& plainText);
// Writes each line ended by CR LF, in Windows-1252 (a character the code page
// lacks becomes "?"), replacing a file of that name. The old file stays whole
// until the new one is complete. Raises EFileError when the file cannot be
// created or written.
void SaveHistory(const QStringList& lines, const QString& path);
