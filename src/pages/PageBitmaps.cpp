#include "pages/PageBitmaps.h"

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
