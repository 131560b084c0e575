#include "pages/PageBitmaps.h"

#include <QBitmap>
#include <QImage>

const QPixmap* TBitmapSet::ByName(const QString& name) const {
    if (name == QLatin1String("BMP_OK"))
        return &ok;
    if (name == QLatin1String("BMP_ERROR"))
        return &error;
    if (name == QLatin1String("BMP_WAIT"))
        return &wait;
    if (name == QLatin1String("BMP_CB_ON"))
        return &cbOn;
    if (name == QLatin1String("BMP_CB_OFF"))
        return &cbOff;
    return nullptr;
}

void MakeCornerTransparent(QPixmap& picture) {
    if (picture.isNull())
        return;
    const QColor corner = picture.toImage().pixelColor(0, 0);
    picture.setMask(picture.createMaskFromColor(corner, Qt::MaskInColor));
}
