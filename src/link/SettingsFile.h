// The settings file of systems without a registry: an INI file of plain texts,
// "[General]" and one "Name=text" line a value, as Qt's INI format writes them.
// Qt's own reader turns a value of the form @Variant(...) into a serialised
// object, and a damaged or foreign file can make that claim gigabytes; the
// program only ever stores texts, so it reads and writes nothing but texts.
#pragma once

#include <QSettings>
#include <QString>
#include <memory>

QSettings::Format PlainIniFormat();

// Raises ESettingsError naming what stands at path when it is no file the
// program may read and write as its settings: a directory, a device, a FIFO,
// a link to anything but a regular file of the user's. Nothing there is fine.
void RequireOwnSettingsFile(const QString& path);

// Where Qt keeps the user's settings file on a system without a registry.
QString UserSettingsFilePath();

// The settings in the file at path, in that format, after the check above.
std::unique_ptr<QSettings> OpenSettingsFile(const QString& path);
