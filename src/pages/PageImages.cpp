#include "pages/PageImages.h"

#include <stdexcept>

#include "resources/Bitmaps.h"

QPixmap PageImage(const QString& name) {
    try {
        return LoadBitmap(name);
    } catch (const std::runtime_error&) {
        return {};
    }
}
