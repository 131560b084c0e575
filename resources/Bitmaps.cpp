#include "resources/Bitmaps.h"

#include <QBitmap>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QSize>

#include <mutex>
#include <stdexcept>

// Resources of a static library are only linked in when something refers to them.
static void RegisterBitmapResources() {
    static std::once_flag once;
    std::call_once(once, [] {
        Q_INIT_RESOURCE(bitmaps);
        Q_INIT_RESOURCE(icons);
    });
}

namespace {

QString ResourcePath(const QString& name) {
    return QStringLiteral(":/bmp/") + name + QStringLiteral(".bmp");
}

}  // namespace

QPixmap LoadBitmap(const QString& name) {
    RegisterBitmapResources();
    const QString path = ResourcePath(name);
    QPixmap pixmap;
    if (!QFile::exists(path) || !pixmap.load(path, "BMP")) {
        throw std::runtime_error("Resource " + name.toStdString() + " not found");
    }
    pixmap.setMask(pixmap.createMaskFromColor(QColor(255, 0, 255), Qt::MaskInColor));
    return pixmap;
}

QStringList BitmapNames() {
    RegisterBitmapResources();
    QStringList names;
    for (const QString& file :
         QDir(QStringLiteral(":/bmp")).entryList({QStringLiteral("*.bmp")}, QDir::Files, QDir::Name)) {
        // Cuts the four characters of ".bmp", so "BMP_OK.bmp" becomes "BMP_OK", the form of name
        // LoadBitmap expects.
        names.append(file.chopped(4));
    }
    return names;
}

QIcon ProgramIcon() {
    RegisterBitmapResources();
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/torqlyn-%1.png").arg(size), QSize(size, size));
    return icon;
}
