// The four AT commands the program needs to bring the ELM323 into a known
// state. Each returns "OK" (or the version text) on success, "Error" otherwise.
#pragma once

#include <QString>

QString ElmReset();
QString ElmVersion();
QString ElmEcho(bool on);
QString ElmLinefeeds(bool on);
