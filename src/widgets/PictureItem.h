// The owner-drawn rows of the program's picture lists (the log list, the
// trouble code lists): the selection or base colour, a picture 3 pixels in
// from the row's top left, the text 3 pixels below the row's top, after the
// picture.
#pragma once

#include <QString>

class QPainter;
class QPixmap;
class QStyleOptionViewItem;

// picture may be null or empty: the text then starts at textXWithout.
void PaintPictureItem(QPainter& painter, const QStyleOptionViewItem& option, const QString& text,
                      const QPixmap* picture, int textXWithout);
