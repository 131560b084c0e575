// The terminal's history as a file: the stamp of the proposed file name and the
// memo's lines written as CR LF ended Windows-1252 text.
#pragma once

#include <QDateTime>
#include <QLocale>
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

// The date and time in the locale's default form: the short date, a blank and
// the long time, the time left out at exactly midnight. The time zone that some
// locales add to the long time is left out too: it is no part of the moment.
QString DateTimeText(const QDateTime& moment, const QLocale& locale);
// The digits of text in their order, everything else dropped:
// "21.12.2003 14:05:09" gives "21122003140509".
QString StampDigits(const QString& text);

// The lines of a memo's plain text. A final line break ends the last line, as
// in a text file; an empty memo has no lines.
QStringList HistoryLines(const QString& plainText);
// Writes each line ended by CR LF, in Windows-1252 (a character the code page
// lacks becomes "?"), replacing a file of that name. The old file stays whole
// until the new one is complete. Raises EFileError when the file cannot be
// created or written.
void SaveHistory(const QStringList& lines, const QString& path);
