// --mask-vin: the serial part of the VIN (its last six characters) written as
// zeros in the captured bytes, whatever layout the VIN arrived in: as text, as
// the hex bytes of K-line messages, or as the hex bytes of CAN frames.
#pragma once

#include <QByteArray>
#include <QString>

// Every place vin stands in bytes: the text itself, and its 17 characters as
// hex bytes in order across the lines, between the framing bytes of messages
// or frames (headers, message numbers, frame numbers, checksums).
void MaskVin(QByteArray& bytes, const QString& vin);
// For a reply to "0902" whose VIN could not be read (a reply cut short, out
// of step): every hex byte that could be a character of a VIN becomes "30",
// so that no part of the serial number is left on record.
void MaskVinCharacters(QByteArray& bytes);
// The command in bytes sent to the chip, as the chip takes it: without blanks
// and control characters, in upper case ("0902" for "09 02\r").
QString ChipCommandOf(const QByteArray& sent);
