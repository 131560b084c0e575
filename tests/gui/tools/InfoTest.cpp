// The information window: its version line, its frame and the labels that
// draw the title with an edge.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "tools/Info.h"

namespace {

// A version as given and the text expected for it: the bare four parts in kVersions, the whole
// label line in the window's test.
struct TVersionCase {
    const char* given;
    const char* shown;
};

const TVersionCase kVersions[] = {
    {"0.1.0", "0.1.0.0"},
    {"2.1.0.7", "2.1.0.7"},
    {"3", "3.0.0.0"},
    {"65535.0.0.65535", "65535.0.0.65535"},
    {"007.1", "7.1.0.0"},
    // Not a version of four 16-bit parts: the fallback.
    {"", "0"},
    {"1.2.3.4.5", "0"},
    {"65536.0.0", "0"},
    {"1..2", "0"},
    {"1.2.", "0"},
    {"1.a.2", "0"},
    {"+1.2", "0"},
    {" 1.2", "0"},
    {"1.2-beta", "0"},
};

TEST(FourPartVersion, MakesFourPartsOrFallsBackToZero) {
    for (const TVersionCase& c : kVersions)
        EXPECT_EQ(FourPartVersion(QLatin1String(c.given)), QLatin1String(c.shown)) << '"' << c.given << '"';
}

TEST(TfInfo, VersionLineShowsTheVersionOrZero) {
    // The fallback has to show in the label as well: an empty version reads "Version: 0 Beta" and
    // leaves no gap.
    const TVersionCase cases[] = {{"2.1.0.7", "Version: 2.1.0.7 Beta"}, {"", "Version: 0 Beta"}};
    for (const TVersionCase& c : cases) {
        TfInfo info(nullptr, QLatin1String(c.given));
        EXPECT_EQ(info.labVersion->text(), QLatin1String(c.shown)) << c.given;
    }
    // The build gives three parts.
    TfInfo info;
    // TORQLYN_VERSION is a string literal that the compiler joins with its neighbours. The ".0" is
    // the fourth part filled in, so this line holds only as long as the build gives exactly three
    // parts.
    EXPECT_EQ(info.labVersion->text(), QStringLiteral("Version: " TORQLYN_VERSION ".0 Beta"));
}

TEST(TfInfo, IsAFixedDialogWithItsCaptionColourAndFont) {
    TfInfo info;
    EXPECT_EQ(info.windowTitle(), QStringLiteral("Info"));
    EXPECT_EQ(info.size(), QSize(179, 154));
    // An equal minimum and maximum size is what keeps the user from resizing the window.
    EXPECT_EQ(info.minimumSize(), info.maximumSize());
    const Qt::WindowFlags flags = info.windowFlags();
    // Only with CustomizeWindowHint does the window manager leave out the
    // buttons that are not asked for.
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(info.autoFillBackground());
    EXPECT_EQ(info.palette().color(QPalette::Window), QColor(0xFF, 0xD1, 0x57));
    EXPECT_EQ(info.font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(info.font().pointSize(), 8);
    EXPECT_EQ(fInfo, &info);
}

// What one label has to look like. linkLook stands for two things checked together, the underline
// and the pointing hand cursor.
struct TLabelCase {
    const char* name;
    QPoint pos;
    const char* text;
    QColor colour;  // invalid: the window's text colour
    int points;
    bool bold;
    bool linkLook;
};

// A default QColor is invalid, which the test takes as the sign to expect the window's own text
// colour.
const QColor kPlain;
const QColor kBlue(Qt::blue);
constexpr int kBody = 8;
constexpr int kTitle = 12;

// In the order they are drawn.
const TLabelCase kLabels[] = {
    {"Label7", {10, 6}, "OBD-II Torqlyn", QColor(0xCF, 0xB6, 0x4E), kTitle, true, false},
    {"Label1", {12, 8}, "OBD-II Torqlyn", QColor(0xFF, 0xF8, 0xB3), kTitle, true, false},
    {"Label2", {43, 48}, "2026 Vandrel", kPlain, kBody, false, false},
    {"Label3", {52, 80}, "www.torqlyn.example", kBlue, kBody, false, true},
    {"Label4", {52, 96}, "info@torqlyn.example", kBlue, kBody, false, true},
    {"labVersion", {35, 32}, "Version: 2.1.0.7 Beta", kPlain, kBody, false, false},
    {"Label5", {69, 64}, "Germany", kPlain, kBody, false, false},
    {"Label6", {11, 7}, "OBD-II Torqlyn", QColor(0x33, 0x66, 0x99), kTitle, true, false},
};

// Siblings are painted in the order of the parent's child list, later ones on top, so the position
// in children() stands for the drawing order. The three title labels depend on it: Label7 at (10,
// 6) and Label1 at (12, 8) lie one pixel to either side of Label6 at (11, 7), which has to come
// last.
TEST(TfInfo, LabelsStandWhereTheyBelongInTheirDrawingOrder) {
    TfInfo info(nullptr, QStringLiteral("2.1.0.7"));
    const QObjectList children = info.children();
    // Starts at -1 so that a first label at index 0 passes, while one that is not a direct child,
    // for which indexOf gives -1, fails.
    qsizetype previous = -1;
    for (const TLabelCase& c : kLabels) {
        SCOPED_TRACE(c.name);
        auto* label = info.findChild<QLabel*>(QLatin1String(c.name));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->pos(), c.pos);
        EXPECT_EQ(label->text(), QLatin1String(c.text));
        EXPECT_EQ(label->font().family(), QStringLiteral("Tahoma"));
        EXPECT_EQ(label->font().pointSize(), c.points);
        EXPECT_EQ(label->font().bold(), c.bold);
        EXPECT_EQ(label->font().underline(), c.linkLook);
        EXPECT_EQ(label->cursor().shape(), c.linkLook ? Qt::PointingHandCursor : Qt::ArrowCursor);
        const QColor expected = c.colour.isValid() ? c.colour : info.palette().color(QPalette::WindowText);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), expected);
        // Transparent: the window's colour shows through.
        EXPECT_FALSE(label->autoFillBackground());
        // Sized to its text, which it shows whole.
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
        const qsizetype at = children.indexOf(label);
        EXPECT_GT(at, previous);
        previous = at;
    }
    EXPECT_GT(children.indexOf(info.dxButton1), previous);
    EXPECT_EQ(info.dxButton1->pos(), QPoint(54, 120));
    EXPECT_EQ(info.dxButton1->text(), QStringLiteral("OK"));
    EXPECT_LE(info.dxButton1->geometry().bottom(), info.height());
}

// Counts exact matches only, with the alpha byte masked out. Pixels blended by smoothed glyph
// edges match none of the title's colours and are left out.
int countColour(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

TEST(TfInfo, TitleShowsInItsColourWithALightAndADarkEdge) {
    TfInfo info;
    // The strip runs from y 4 to 29: it takes in the title labels, which start at y 6 to 8, and
    // ends above the version line at y 32. grab() renders the window without it being shown.
    const QImage title = info.grab(QRect(8, 4, 170, 26)).toImage();
    const int face = countColour(title, qRgb(0x33, 0x66, 0x99));
    const int dark = countColour(title, qRgb(0xCF, 0xB6, 0x4E));
    const int light = countColour(title, qRgb(0xFF, 0xF8, 0xB3));
    // The title on top covers most of the two shifted copies beneath it;
    // drawn in another order, an edge would cover the title.
    EXPECT_GT(dark, 0);
    EXPECT_GT(light, 0);
    EXPECT_GT(face, dark);
    EXPECT_GT(face, light);
}

TEST(TfInfo, ClickingTheLinkLabelsLeavesTheWindowAsItIs) {
    TfInfo info;
    info.show();
    // The labels only look like links. Plain text format also means that markup in them would not
    // be turned into a link that can be clicked.
    for (QLabel* label : {info.Label3, info.Label4}) {
        QTest::mouseClick(label, Qt::LeftButton);
        EXPECT_TRUE(info.isVisible());
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    }
}

TEST(TfInfo, OkClosesTheWindow) {
    TfInfo info;
    info.show();
    info.dxButton1->click();
    EXPECT_FALSE(info.isVisible());
    EXPECT_EQ(info.result(), QDialog::Accepted);
}

TEST(TfInfo, TheInstanceIsTheLivingWindow) {
    {
        // The inner scope destroys the window before the last check, so fInfo has to be cleared by
        // then and must not point to a dead window.
        TfInfo info;
        EXPECT_EQ(fInfo, &info);
    }
    EXPECT_EQ(fInfo, nullptr);
}

}  // namespace
