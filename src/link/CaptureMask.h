// --mask-vin: the serial part of the VIN (its last six characters) written as
// zeros in the captured bytes, whatever layout the VIN arrived in: as text, as
// the hex bytes of K-line messages, or as the hex bytes of CAN frames.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <mutex>

// Every place vin stands in bytes: the text itself, and its 17 characters as
// hex bytes in order across the lines, between the framing bytes of messages
// or frames (headers, message numbers, frame numbers, checksums).
void MaskVin(QByteArray& bytes, const QString& vin);
// For a reply to "0902" whose VIN could not be read (a reply cut short, out
// of step): the places of the serial's characters in the messages or frames
// as J1979 lays them out become "30", so that no part of the serial number is
// left on record; headers, checksums, frame numbers and the maker's part stay.
void MaskVinCharacters(QByteArray& bytes);

// The VINs a run with --mask-vin has seen, shared by its capture (which
// learns them) and its activity log (whose lines it masks); safe from any
// thread, its lock taken after the log's or the capture's own.
class TVinMasker {
  public:
    void Learn(const QString& vin);
    QStringList Vins() const;
    // A line of the activity log with the serial of every VIN seen written as
    // zeros, in a request, a reply (also one to "0902" whose VIN is not known,
    // as MaskVinCharacters) or a note; the time stamp as it was.
    QString MaskLogLine(const QString& line);

  private:
    mutable std::mutex lock_;
    QStringList vins_;
    QString lastCommand_;  // of the log's last " - S: " line
};
// The command in bytes sent to the chip, as the chip takes it: without blanks
// and control characters, in upper case ("0902" for "09 02\r").
QString ChipCommandOf(const QByteArray& sent);
