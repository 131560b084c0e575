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

// The settings in the file at path, in that format.
std::unique_ptr<QSettings> OpenSettingsFile(const QString& path);
