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
