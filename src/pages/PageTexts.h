// Texts the window frame and the pages share.
#pragma once

#include <QString>

// The notice of every feature this version does not have.
inline const QString strNotPossible =
    QLatin1String(QT_TRANSLATE_NOOP("Messages", "In this version not possibly."));

// The description memo's text for a code the description file does not know.
inline const QString strNoDescription = QStringLiteral("no description available");
// The memo beside a code list that a confirmed read left empty.
inline const QString strNoneStored = QStringLiteral("none stored");
// The heading of the description memo on the "DTC" and the "FreezeFrames" page, and the memo's name.
inline const QString strDtcDescription = QStringLiteral("DTC-Description");
// Why the Start page shows no monitor status: the status request went
// unanswered, or a clear emptied it and nothing was read since.
inline const QString strNoAnswerTo0101 = QStringLiteral("no answer to 0101");
inline const QString strClearedNotReadSince = QStringLiteral("codes cleared, not read since");
