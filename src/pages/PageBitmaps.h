// The small pictures that the lists and grids draw (tick, cross, check boxes),
// loaded once at start-up and handed to the pages that draw them.
#pragma once

#include <QPixmap>
#include <QString>

struct TBitmapSet {
    QPixmap ok;     // "BMP_OK", green tick
    QPixmap error;  // "BMP_ERROR", red cross
    QPixmap wait;   // "BMP_WAIT", loaded but never drawn
    QPixmap cbOn;   // "BMP_CB_ON", ticked box
    QPixmap cbOff;  // "BMP_CB_OFF", empty box

    // The picture of a log or list item by its resource name; nullptr for an
    // unknown or empty name, so such an item is drawn as text only.
    const QPixmap* ByName(const QString& name) const;
};
