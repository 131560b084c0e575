// Finding the speed of an adapter that stays silent at the port's speed:
// ELM327 adapters and their clones run at 38400 or 115200 baud as often as
// at the ELM323's 9600.
#pragma once

#include <QList>
#include <QString>

// The least wait a reset gets, whatever the exchange's: a chip's reset takes
// its own time, slow clones' seconds, however quickly the car answers.
inline constexpr int kResetWaitMs = 5000;

// The speeds tried, the most common first.
QList<qint32> UsualBaudRates();

struct TSpeedSearch {
    bool Searched = false;  // the chip was silent and the usual speeds were tried
    qint32 Found = 0;       // the speed it answered at; 0: none
};

// The chip reset ("ATZ", as ElmReset), given a few seconds to answer
// however short the exchange's wait. When the chip does not answer and the
// run has no speed of its own, each other usual speed is tried until the
// chip answers a reset there and then "ATI" with a whole, printable reply;
// the port then stays at that speed for the run. Without an answer the port
// is back at its own speed.
// reset: ElmReset, or ElmResetIdentity for the chip's identity.
QString ElmResetAtAnySpeed(TSpeedSearch& search, QString (*reset)() = nullptr);

// "Port speed: 38400 baud"
QString SpeedFoundText(qint32 baud);
// "The interface answers at none of the usual speeds (38400, 9600, ... baud)"
QString NoUsualSpeedText();
