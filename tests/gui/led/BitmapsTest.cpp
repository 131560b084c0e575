// Tests of the program's pictures: every one is there in its size, fuchsia turns
// transparent, and the generator still draws exactly the set the program holds;
// the same for the program's icon.
#include "resources/Bitmaps.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// Holds the program's picture set against a hand-written table of names, sizes and background
// kinds. Three tests walk that table, reading pictures through LoadBitmap or straight from the
// resource files, while others look at the colours of single pictures. Loaded and CountPixels
// reduce a picture to the number of pixels that meet a condition, so the checks need no reference
// images. The last test runs the generator into a temporary directory and compares its files with
// the embedded ones. A picture added to the program needs a row in the table, because the names
// must match BitmapNames exactly.
struct TExpected {
    const char* name;
    QSize size;
    bool onFuchsia;  // false: drawn on black, no transparent part
};

const TExpected kPictures[] = {
    {"BMP_OK", {15, 13}, true},
    {"BMP_ERROR", {15, 13}, true},
    {"BMP_WAIT", {15, 13}, true},
    {"BMP_CB_ON", {15, 15}, true},
    {"BMP_CB_OFF", {15, 15}, true},
    {"BMP_MIL_ON", {48, 32}, false},
    {"BMP_MIL_OFF", {48, 32}, false},
    {"BMP_CHIP", {16, 16}, true},
    {"BMP_NAV_START", {32, 32}, true},
    {"BMP_NAV_DTC", {32, 32}, true},
    {"BMP_NAV_SENSORDATA", {32, 32}, true},
    {"BMP_NAV_FREEZEFRAMES", {32, 32}, true},
    {"BMP_NAV_O2SENSORS", {32, 32}, true},
    {"BMP_NAV_TERMINAL", {32, 32}, true},
    {"BMP_NAV_GENERAL", {32, 32}, true},
    {"BMP_NAV_CUSTOMER", {32, 32}, true},
    {"BMP_NAV_VEHICLE", {32, 32}, true},
    {"BMP_NAV_DTCTABLE", {32, 32}, true},
    {"BMP_TOOL_OPEN", {32, 32}, true},
    {"BMP_TOOL_SAVE", {32, 32}, true},
    {"BMP_TOOL_PRINT", {32, 32}, true},
    {"BMP_TOOL_INFO", {32, 32}, true},
    {"BMP_TOOL_EXIT", {32, 32}, true},
    {"BMP_TITLE_CLOSE", {15, 15}, true},
    {"BMP_TITLE_MAXIMIZE", {15, 15}, true},
    {"BMP_TITLE_RESTORE", {15, 15}, true},
    {"BMP_TITLE_MINIMIZE", {15, 15}, true},
};

// Converting to ARGB32 gives every picture an alpha channel, so the mask can be read whatever
// format the pixmap uses.
QImage Loaded(const char* name) {
    return LoadBitmap(QString::fromLatin1(name)).toImage().convertToFormat(QImage::Format_ARGB32);
}

int CountPixels(const QImage& image, const std::function<bool(const QColor&)>& test) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            n += test(image.pixelColor(x, y)) ? 1 : 0;
        }
    }
    return n;
}

TEST(Bitmaps, EveryPictureIsThereInItsSizeWithItsBackgroundSeeThrough) {
    for (const TExpected& e : kPictures) {
        SCOPED_TRACE(e.name);
        const QImage image = Loaded(e.name);
        // An assertion, because the pixel checks below mean nothing on a picture of another size.
        // It ends the whole test, not just this row.
        ASSERT_EQ(image.size(), e.size);
        const int transparent = CountPixels(image, [](const QColor& c) { return c.alpha() == 0; });
        const int opaque = CountPixels(image, [](const QColor& c) { return c.alpha() == 255; });
        // For a 15 by 13 picture the two counts must add up to 195; one pixel with alpha 128 would
        // leave 194.
        EXPECT_EQ(transparent + opaque, e.size.width() * e.size.height())
            << "a hard mask, no half-transparent edge";
        EXPECT_EQ(
            CountPixels(image, [](const QColor& c) { return c.alpha() == 255 && c == QColor(255, 0, 255); }),
            0)
            << "fuchsia left visible";
        if (e.onFuchsia) {
            EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "the top-left pixel is the transparent colour";
            EXPECT_GT(opaque, 0);
            EXPECT_GT(transparent, 0);
        } else {
            // Together with the sum above this means that all 48 * 32 = 1536 pixels are opaque.
            EXPECT_EQ(transparent, 0);
            EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black));
        }
    }
}

TEST(Bitmaps, FilesAre24BitBitmaps) {
    for (const TExpected& e : kPictures) {
        SCOPED_TRACE(e.name);
        LoadBitmap(QString::fromLatin1(e.name));  // registers the resources
        QFile file(QStringLiteral(":/bmp/%1.bmp").arg(QLatin1String(e.name)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The bit count is a little-endian 16-bit value at offset 28 of a BMP file, so 30 bytes
        // are just enough to hold it.
        const QByteArray head = file.read(30);
        ASSERT_EQ(head.size(), 30);
        EXPECT_EQ(head.left(2), "BM");
        EXPECT_EQ(static_cast<int>(static_cast<unsigned char>(head[28])), 24) << "bits per pixel";
    }
}

TEST(Bitmaps, PicturesShowWhatTheirNameSays) {
    const auto isBright = [](const QColor& c) { return c.red() > 200 && c.green() > 160 && c.blue() < 80; };
    // The lit lamp is bright yellow, the unlit one has no bright yellow at all.
    EXPECT_GT(CountPixels(Loaded("BMP_MIL_ON"), isBright), 300);
    EXPECT_EQ(CountPixels(Loaded("BMP_MIL_OFF"), isBright), 0);

    const auto isGreen = [](const QColor& c) { return c.alpha() == 255 && c.green() > 150 && c.red() < 120; };
    // Fuchsia (255, 0, 255) lies within these red limits, so the alpha check keeps masked
    // background from counting as red.
    const auto isRed = [](const QColor& c) { return c.alpha() == 255 && c.red() > 180 && c.green() < 80; };
    EXPECT_GT(CountPixels(Loaded("BMP_OK"), isGreen), 10);
    EXPECT_EQ(CountPixels(Loaded("BMP_OK"), isRed), 0);
    EXPECT_GT(CountPixels(Loaded("BMP_ERROR"), isRed), 10);
    EXPECT_EQ(CountPixels(Loaded("BMP_ERROR"), isGreen), 0);

    // The ticked box is the empty box plus the tick.
    const QImage on = Loaded("BMP_CB_ON");
    const QImage off = Loaded("BMP_CB_OFF");
    // QColor equality includes alpha, so a transparent pixel stored as black does not count as
    // part of the tick.
    const auto isBlack = [](const QColor& c) { return c == QColor(Qt::black); };
    EXPECT_GT(CountPixels(on, isBlack), 10);
    EXPECT_EQ(CountPixels(off, isBlack), 0);
    for (int y = 0; y < on.height(); ++y) {
        for (int x = 0; x < on.width(); ++x) {
            if (!isBlack(on.pixelColor(x, y))) {
                EXPECT_EQ(on.pixelColor(x, y), off.pixelColor(x, y)) << x << "," << y;
            }
        }
    }
}

TEST(Bitmaps, ListsEveryPictureAndRefusesAnUnknownName) {
    QStringList expected;
    for (const TExpected& e : kPictures) {
        expected.append(QString::fromLatin1(e.name));
    }
    expected.sort();
    EXPECT_EQ(BitmapNames(), expected);

    // Written out instead of EXPECT_THROW because the message is checked too, and it has to name
    // the missing picture.
    try {
        LoadBitmap(QStringLiteral("BMP_NOPE"));
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Resource BMP_NOPE not found");
    }
    EXPECT_THROW(LoadBitmap(QString()), std::runtime_error);
}

TEST(Bitmaps, GeneratorDrawsTheSetTheProgramHolds) {
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    QProcess gen;
    gen.start(QStringLiteral(TORQLYN_BITMAP_GEN), {out.path()});
    // False if the program could not be started or is still running after 60 seconds.
    ASSERT_TRUE(gen.waitForFinished(60000));
    ASSERT_EQ(gen.exitCode(), 0) << gen.readAllStandardError().toStdString();

    // Sorted by name, since the comparison with BitmapNames depends on order as well as content.
    // Cutting four characters turns "BMP_OK.bmp" into "BMP_OK".
    QStringList drawn = QDir(out.path()).entryList({QStringLiteral("*.bmp")}, QDir::Files, QDir::Name);
    for (QString& file : drawn) {
        file.chop(4);
    }
    EXPECT_EQ(drawn, BitmapNames());
    // Byte for byte what the program holds: a change to the generator that
    // was not followed by regenerating the pictures shows up here.
    for (const QString& name : drawn) {
        QFile generated(out.filePath(name + QStringLiteral(".bmp")));
        QFile held(QStringLiteral(":/bmp/") + name + QStringLiteral(".bmp"));
        ASSERT_TRUE(generated.open(QIODevice::ReadOnly));
        ASSERT_TRUE(held.open(QIODevice::ReadOnly)) << name.toStdString();
        // A plain truth check, so that a mismatch reports the picture's name instead of printing
        // both files.
        EXPECT_TRUE(generated.readAll() == held.readAll()) << name.toStdString();
    }
}

// The window's icon and the desktop's (share/icons/hicolor) are the same files.
TEST(ProgramIcon, HoldsEverySizeOfTheIconThemeWithATransparentCorner) {
    const QIcon icon = ProgramIcon();
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
        const QImage image = icon.pixmap(QSize(size, size)).toImage();
        EXPECT_EQ(image.size(), QSize(size, size));
        // A rounded tile: the corners show the desktop behind it.
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << size;
        EXPECT_EQ(image.pixelColor(size / 2, size / 2).alpha(), 255) << size;
    }
}

TEST(ProgramIcon, GeneratorDrawsTheIconTheProgramHolds) {
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    QProcess gen;
    gen.start(QStringLiteral(TORQLYN_ICON_GEN), {out.path()});
    ASSERT_TRUE(gen.waitForFinished(60000));
    ASSERT_EQ(gen.exitCode(), 0) << gen.readAllStandardError().toStdString();
    const QStringList drawn = QDir(out.path()).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    EXPECT_EQ(drawn.size(), 8) << drawn.join(' ').toStdString();
    // Pixel for pixel: a change to the drawing that was not followed by
    // torqlyn_regenerate_icon shows up here.
    for (const QString& file : drawn) {
        const QImage generated(out.filePath(file));
        const QImage held(QStringLiteral(":/icons/") + file);
        ASSERT_FALSE(held.isNull()) << file.toStdString();
        EXPECT_TRUE(generated.convertToFormat(QImage::Format_ARGB32) ==
                    held.convertToFormat(QImage::Format_ARGB32))
            << file.toStdString();
    }
}

}  // namespace
