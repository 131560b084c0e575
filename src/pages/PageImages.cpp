#include "PageImages.h"

#ifdef TORQLYN_HAVE_RESOURCES
#include "Bitmaps.h"
#endif

QPixmap PageImage(const QString& name) {
#ifdef TORQLYN_HAVE_RESOURCES
    return LoadBitmap(name);
#else
    Q_UNUSED(name);
    return {};
#endif
}
