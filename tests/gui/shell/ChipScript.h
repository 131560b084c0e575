// The chip the window tests talk to through an answering port.
#pragma once

#include <QString>

#include "support/AnsweringPort.h"

// An ELM323 with an ECU behind it that answers only the chip's own commands
// and "NO DATA" to everything else, or, when silentFrom is given, nothing from
// that command on.
TPortScript ChipScript(const QString& silentFrom = {});
