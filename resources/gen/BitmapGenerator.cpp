// Draws every picture of the program and writes them as 24-bit .bmp files, so the
// pictures in resources/bmp/ can be re-made from code whenever one is changed.
//
//   torqlyn_bitmap_gen <output folder> [contact sheet .png]
//
// Pictures with a transparent background are drawn on fuchsia (255, 0, 255), the
// colour LoadBitmap masks out. No fonts are used, so the output does not depend on
// the fonts of the machine that runs the generator.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <numbers>
#include <vector>

namespace {

// Transparency key for FromPixels, TitleSymbol, Painted and ContactSheet. It must stay equal to
// the colour LoadBitmap masks, and the match is exact: (254, 0, 255) already counts as paint.
const QColor kFuchsia(255, 0, 255);

// ---------------------------------------------------------------------------
// Pixel art: one character per pixel, '.' is the transparent background.

using TPalette = std::map<char, QColor>;

// The first row sets the width and the number of rows the height, so at least one row is needed. A
// character without a palette entry, '.' included, keeps the fuchsia fill. A shorter row ends at
// its terminator and leaves the rest background; a longer one is cut at the width.
QImage FromPixels(const std::vector<const char*>& rows, const TPalette& palette) {
    const int height = static_cast<int>(rows.size());
    const int width = static_cast<int>(std::strlen(rows.front()));
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(kFuchsia);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width && rows[y][x]; ++x) {
            const auto it = palette.find(rows[y][x]);
            if (it != palette.end()) {
                image.setPixelColor(x, y, it->second);
            }
        }
    }
    return image;
}

// Dark 'd' rims the tick, 'G' fills it and 'L' lights its upper left edge. Ok, Error and Wait all
// measure 15 x 13, so one can take the place of another without a shift.
QImage Ok() {
    return FromPixels(
        {
            "...............",
            "............d..",
            "...........dLd.",
            "..........dLGd.",
            ".........dLGd..",
            "..d.....dLGd...",
            ".dLd...dLGd....",
            ".dGGd.dLGd.....",
            "..dGGdLGd......",
            "...dGGGd.......",
            "....dGd........",
            ".....d.........",
            "...............",
        },
        {{'d', QColor(0, 96, 0)}, {'G', QColor(0, 176, 0)}, {'L', QColor(96, 224, 96)}});
}

QImage Error() {
    return FromPixels(
        {
            "...............",
            "..dd.......dd..",
            ".dLRd.....dLRd.",
            ".dRRRd...dLRRd.",
            "..dRRRd.dLRRd..",
            "...dRRRdLRRd...",
            "....dRRRRRd....",
            "...dLRRdRRRd...",
            "..dLRRd.dRRRd..",
            ".dLRRd...dRRRd.",
            ".dRRd.....dRRd.",
            "..dd.......dd..",
            "...............",
        },
        {{'d', QColor(128, 0, 0)}, {'R', QColor(224, 0, 0)}, {'L', QColor(255, 112, 96)}});
}

// An hourglass: 'y' is the sand in both bulbs and the neck, 'w' the glass, 'k' its outline and 'b'
// the brown end plates.
QImage Wait() {
    return FromPixels(
        {
            ".bbbbbbbbbbbbb.",
            "..kwwwwwwwwwk..",
            "..kwwwwwwwwwk..",
            "...kwyyyyywk...",
            "....kyyyyyk....",
            ".....kyyyk.....",
            "......kyk......",
            ".....kwywk.....",
            "....kwwywwk....",
            "...kwwwywwwk...",
            "..kwwyyyyywwk..",
            "..kyyyyyyyyyk..",
            ".bbbbbbbbbbbbb.",
        },
        {{'b', QColor(128, 64, 0)},
         {'k', QColor(64, 64, 64)},
         {'w', QColor(224, 240, 255)},
         {'y', QColor(232, 184, 48)}});
}

// One palette for both boxes. White is painted as 'w' and not left as '.', so the inside of the
// box stays opaque on a coloured page and only the outer one-pixel margin is see-through.
const TPalette kCheckBoxPalette = {
    {'k', QColor(112, 112, 112)}, {'w', QColor(255, 255, 255)}, {'c', QColor(0, 0, 0)}};

QImage CheckBoxOn() {
    return FromPixels(
        {
            "...............",
            ".kkkkkkkkkkkkk.",
            ".kwwwwwwwwwwwk.",
            ".kwwwwwwwwwwwk.",
            ".kwwwwwwwcwwwk.",
            ".kwwwwwwwccwwk.",
            ".kwwcwwwcccwwk.",
            ".kwwccwcccwwwk.",
            ".kwwcccccwwwwk.",
            ".kwwwcccwwwwwk.",
            ".kwwwwcwwwwwwk.",
            ".kwwwwwwwwwwwk.",
            ".kwwwwwwwwwwwk.",
            ".kkkkkkkkkkkkk.",
            "...............",
        },
        kCheckBoxPalette);
}

// Row for row the frame of CheckBoxOn without the tick, 15 x 15 as well. Change both together, or
// the box will appear to jump when one picture replaces the other.
QImage CheckBoxOff() {
    return FromPixels(
        {
            "...............",
            ".kkkkkkkkkkkkk.",
            ".kwwwwwwwwwwwk.",
            ".kwwwwwwwwwwwk.",
            ".kwwwwwwwwwwwk.",
            ".kwwwwwwwwwwwk.",
            ".kwwwwwwwwwwwk.",
            ".kwwwwwwwwwwwk.",
            ".kwwwwwwwwwwwk.",
            ".kwwwwwwwwwwwk.",
            ".kwwwwwwwwwwwk.",
            ".kwwwwwwwwwwwk.",
            ".kwwwwwwwwwwwk.",
            ".kkkkkkkkkkkkk.",
            "...............",
        },
        kCheckBoxPalette);
}

// The body fills columns 1 to 13; the two rows that begin one column later cut the notch into its
// left end.
QImage Chip() {
    return FromPixels(
        {
            "................",
            "................",
            "..s.s.s.s.s.s...",
            "..S.S.S.S.S.S...",
            ".hhhhhhhhhhhhh..",
            ".kkkkkkkkkkkkk..",
            ".kpkkkkkkkkkkk..",
            "..kkkkkkkkkkkk..",
            "..kkkkkkkkkkkk..",
            ".kkkkkkkkkkkkk..",
            ".kkkkkkkkkkkkk..",
            ".ddddddddddddd..",
            "..S.S.S.S.S.S...",
            "..s.s.s.s.s.s...",
            "................",
            "................",
        },
        {{'s', QColor(208, 208, 208)},
         {'S', QColor(144, 144, 144)},
         {'h', QColor(96, 96, 96)},
         {'k', QColor(40, 40, 40)},
         {'p', QColor(128, 128, 128)},
         {'d', QColor(16, 16, 16)}});
}

// The four symbols of the window's own title bar, black on fuchsia.
QImage TitleSymbol(const std::function<void(QPainter&)>& paint) {
    // No antialiasing hint is set and the symbols use whole-pixel rectangles, so each pixel ends
    // up exactly black or exactly fuchsia. Smoothed edges would be blends that the mask does not
    // match.
    QImage image(15, 15, QImage::Format_RGB32);
    image.fill(kFuchsia);
    QPainter p(&image);
    paint(p);
    return image;
}

QImage TitleClose() {
    return TitleSymbol([](QPainter& p) {
        // Each row gets a two-pixel piece of both diagonals. At i = 0 they cover columns 3-4 and
        // 10-11 of row 4, at i = 3 and i = 4 they meet in column 7, and at i = 6 they end at 9-10
        // and 4-5.
        for (int i = 0; i < 7; ++i) {
            p.fillRect(3 + i, 4 + i, 2, 1, Qt::black);
            p.fillRect(10 - i, 4 + i, 2, 1, Qt::black);
        }
    });
}

QImage TitleMaximize() {
    return TitleSymbol([](QPainter& p) {
        // A 9 x 9 frame over columns and rows 3 to 11, with the top edge two pixels thick to
        // suggest a title bar.
        p.fillRect(3, 3, 9, 2, Qt::black);
        p.fillRect(3, 3, 1, 9, Qt::black);
        p.fillRect(11, 3, 1, 9, Qt::black);
        p.fillRect(3, 11, 9, 1, Qt::black);
    });
}

QImage TitleRestore() {
    return TitleSymbol([](QPainter& p) {
        // The window behind, only the parts the front one leaves visible.
        p.fillRect(5, 2, 7, 2, Qt::black);
        p.fillRect(11, 2, 1, 7, Qt::black);
        // The front window is only an outline and would not hide lines behind it, so hidden parts
        // must be left out by hand: this bottom edge starts at column 9, the front's right side,
        // and the left edge stops after row 4, just above the front's top at row 5.
        p.fillRect(9, 8, 3, 1, Qt::black);
        p.fillRect(5, 2, 1, 3, Qt::black);
        // The window in front.
        p.fillRect(3, 5, 7, 2, Qt::black);
        p.fillRect(3, 5, 1, 7, Qt::black);
        p.fillRect(9, 5, 1, 7, Qt::black);
        p.fillRect(3, 11, 7, 1, Qt::black);
    });
}

QImage TitleMinimize() {
    return TitleSymbol([](QPainter& p) { p.fillRect(4, 10, 7, 2, Qt::black); });
}

// ---------------------------------------------------------------------------
// Painted pictures: drawn smooth on a transparent canvas, then laid on fuchsia
// with hard edges. A half-transparent edge pixel would otherwise mix with the
// fuchsia and show as a pink fringe wherever the picture is drawn.

QImage Painted(int width, int height, const std::function<void(QPainter&)>& paint) {
    // The canvas carries alpha so that smoothing is kept as coverage and not as blended colour.
    QImage canvas(width, height, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    {
        // The block ends the painter before the canvas is read back pixel by pixel.
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        paint(p);
    }
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            QColor c = canvas.pixelColor(x, y);
            // Alpha 127 and less turns into background, 128 and more into full paint. An edge
            // pixel of (40, 40, 40) covered to 60 percent has alpha 153 and comes out as solid
            // (40, 40, 40), with nothing mixed in.
            if (c.alpha() < 128) {
                c = kFuchsia;
            } else {
                c.setAlpha(255);
                // QColor compares alpha too, and kFuchsia has alpha 255, so the alpha must be
                // raised first. Otherwise painted fuchsia at alpha 200 would slip past this test
                // and still be stored as the key colour, because RGB32 keeps no alpha.
                if (c == kFuchsia) {
                    c = QColor(254, 0, 255);  // painted, so never see-through
                }
            }
            image.setPixelColor(x, y, c);
        }
    }
    return image;
}

// A stroke reaches half its width to each side of the line, and the round caps carry it as far
// past the ends. That is why .5 coordinates matter in Painted: a pen 1 wide at y = 14.5 fills
// pixel row 14 completely, while at y = 14 it would half cover rows 13 and 14, right at the alpha
// cut.
QPen Pen(const QColor& colour, qreal width = 1.0) {
    QPen pen(colour, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// The gradient lives in the painter's coordinates, not in those of the shape, so top and bottom
// must be given in the same units as the shape it fills. Above top and below bottom the end
// colours simply continue.
QLinearGradient Vertical(qreal top, qreal bottom, const QColor& from, const QColor& to) {
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    return g;
}

// 4 x 7 pixel letters for the word on the engine lamp.
void DrawWord(QPainter& p, const char* word, int x, int y, const QColor& colour) {
    // Holds only the letters that "CHECK" needs. The lookup with at() throws std::out_of_range for
    // any other letter, so a new word needs its glyphs added here first.
    static const std::map<char, std::vector<const char*>> glyphs = {
        {'C', {".##.", "#..#", "#...", "#...", "#...", "#..#", ".##."}},
        {'H', {"#..#", "#..#", "#..#", "####", "#..#", "#..#", "#..#"}},
        {'E', {"####", "#...", "#...", "###.", "#...", "#...", "####"}},
        {'K', {"#..#", "#..#", "#.#.", "##..", "#.#.", "#..#", "#..#"}},
    };
    // Five columns a letter, four for the glyph and one for the gap. "CHECK" therefore takes 5 * 5
    // - 1 = 24 columns.
    for (const char* c = word; *c; ++c, x += 5) {
        const auto& rows = glyphs.at(*c);
        for (int r = 0; r < 7; ++r) {
            for (int col = 0; col < 4; ++col) {
                if (rows[r][col] == '#') {
                    p.fillRect(x + col, y + r, 1, 1, colour);
                }
            }
        }
    }
}

// The engine symbol of the malfunction lamp, in a 48 x 32 box.
QPainterPath EngineOutline() {
    QPainterPath path;
    // Neighbouring parts overlap by one unit, as the bar (x 3 to 7) and the stub (x 6 to 12) do.
    // The default odd-even rule would turn these overlaps into holes; the winding rule keeps them
    // filled.
    path.setFillRule(Qt::WindingFill);
    path.addRect(3, 10, 4, 15);   // left bar
    path.addRect(6, 15, 6, 5);    // stub to the block
    path.addRect(11, 9, 27, 17);  // block
    path.addRect(14, 25, 21, 3);  // oil pan
    path.addRect(19, 5, 9, 5);    // filler neck
    path.addRect(15, 3, 17, 3);   // filler cap
    // The points run clockwise on screen, the same way round as addRect. The fan shares x 37 to 38
    // with the block, and with the opposite direction the two windings would cancel there and
    // leave a gap.
    QPolygonF fan;                // fan on the right
    fan << QPointF(37, 13) << QPointF(42, 8) << QPointF(45, 8) << QPointF(45, 27) << QPointF(42, 27)
        << QPointF(37, 22);
    path.addPolygon(fan);
    // addPolygon leaves its outline open; this adds the edge from (37, 22) back to (37, 13).
    path.closeSubpath();
    // Merges the parts into one silhouette. Without it the pen in MilOn, MilOff and NavDtc would
    // also trace the borders between the parts inside the engine.
    return path.simplified();
}

QImage MilOn() {
    // Both lamp pictures bypass Painted. Their background is opaque black, so smoothed edges may
    // blend into it, and as no pixel is fuchsia the whole 48 x 32 box stays visible.
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Pen(QColor(255, 236, 120), 1.0));
    p.setBrush(QColor(255, 214, 0));
    p.drawPath(EngineOutline());
    p.setRenderHint(QPainter::Antialiasing, false);
    // The word covers columns 12 to 35 and rows 14 to 20, inside the engine block, which spans x
    // 11 to 38 and y 9 to 26. Moving or resizing the block means moving this position too.
    DrawWord(p, "CHECK", 12, 14, Qt::black);
    return image;
}

QImage MilOff() {
    // Same box, same outline and same pen width as MilOn, so the engine stays in place when one
    // picture replaces the other; only the colour and the missing fill and word differ.
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Pen(QColor(104, 92, 40), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(EngineOutline());
    return image;
}

// --- navigation bar, 32 x 32 -------------------------------------------------

const QColor kInk(40, 40, 40);

QImage NavStart() {  // a house: the page everything starts from
    return Painted(32, 32, [](QPainter& p) {
        p.setPen(Pen(kInk));
        p.setBrush(QColor(170, 60, 40));
        // Chimney and walls come before the roof, so that the roof's edge lies over both of them.
        p.drawRect(QRectF(21.5, 5.5, 4, 8));  // chimney
        p.setBrush(Vertical(15, 29, QColor(255, 244, 214), QColor(226, 206, 160)));
        p.drawRect(QRectF(6.5, 14.5, 19, 14));
        QPolygonF roof;
        // Six points make a bent band: the outer edge peaks at y 3.5 and the inner one at y 7.5,
        // which gives a roof four units deep at the ridge.
        roof << QPointF(2.5, 16.5) << QPointF(16, 3.5) << QPointF(29.5, 16.5) << QPointF(26.5, 16.5)
             << QPointF(16, 7.5) << QPointF(5.5, 16.5);
        p.setBrush(QColor(196, 64, 40));
        p.drawPolygon(roof);
        p.setBrush(QColor(132, 84, 40));
        p.drawRect(QRectF(10.5, 19.5, 5, 9));  // door
        p.setBrush(QColor(150, 200, 240));
        p.drawRect(QRectF(18.5, 18.5, 5, 5));  // window
        p.drawLine(QPointF(21, 18.5), QPointF(21, 23.5));
        p.drawLine(QPointF(18.5, 21), QPointF(23.5, 21));
    });
}

QImage NavDtc() {  // the engine lamp: trouble codes
    return Painted(32, 32, [](QPainter& p) {
        // Shift first, then scale, so the 5 counts in icon pixels. Scaled by 2/3, the 48 x 32
        // outline becomes 32 wide and about 21.3 high, and the shift roughly centres it in the 32
        // rows.
        p.translate(0, 5);
        p.scale(32.0 / 48.0, 32.0 / 48.0);
        // Pen and gradient are scaled along with the outline: 1.6 comes out about 1.07 pixels
        // wide, and the gradient's 3 to 28 are outline units, the top and bottom of the engine.
        p.setPen(Pen(QColor(120, 72, 0), 1.6));
        p.setBrush(Vertical(3, 28, QColor(255, 220, 40), QColor(240, 150, 0)));
        p.drawPath(EngineOutline());
    });
}

QImage NavSensorData() {  // a dial with its needle
    return Painted(32, 32, [](QPainter& p) {
        const QPointF centre(16, 17);
        p.setPen(Pen(kInk));
        p.setBrush(Vertical(2, 30, QColor(120, 120, 130), QColor(40, 40, 50)));
        p.drawEllipse(centre, 14, 14);
        p.setBrush(QColor(250, 250, 245));
        p.setPen(Qt::NoPen);
        p.drawEllipse(centre, 11.5, 11.5);
        // Scale from 225 to -45 degrees: green, then yellow, then red.
        const QRectF arcBox(centre.x() - 9, centre.y() - 9, 18, 18);
        // Angles count from three o'clock, counter-clockwise positive, so the negative spans run
        // clockwise. Each band starts where the previous one ends: 225 - 150 = 75, 75 - 60 = 15,
        // 15 - 60 = -45. Change one span and the next start must follow.
        const struct {
            int start, span;
            QColor colour;
        } bands[] = {
            {225, -150, QColor(0, 170, 0)}, {75, -60, QColor(240, 200, 0)}, {15, -60, QColor(220, 0, 0)}};
        for (const auto& band : bands) {
            QPen pen(band.colour, 2.5);
            // Round or square caps would push each band 1.25 pixels into its neighbour.
            pen.setCapStyle(Qt::FlatCap);
            p.setPen(pen);
            // drawArc takes sixteenths of a degree.
            p.drawArc(arcBox, band.start * 16, band.span * 16);
        }
        p.setPen(Pen(kInk, 1.2));
        for (int i = 0; i <= 6; ++i) {
            // Seven ticks, 45 degrees apart, from 225 at i = 0 to -45 at i = 6, the same ends as
            // the bands. The sine is negated because y grows downwards on screen.
            const double a = (225.0 - i * 45.0) * std::numbers::pi / 180.0;
            p.drawLine(centre + QPointF(std::cos(a) * 6.5, -std::sin(a) * 6.5),
                       centre + QPointF(std::cos(a) * 8.5, -std::sin(a) * 8.5));
        }
        // 40 degrees lies in the yellow band, which runs from 75 to 15.
        const double needle = 40.0 * std::numbers::pi / 180.0;
        p.setPen(Pen(QColor(200, 0, 0), 2.0));
        p.drawLine(centre, centre + QPointF(std::cos(needle) * 9, -std::sin(needle) * 9));
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        // Drawn last, so the hub covers the start of the needle.
        p.drawEllipse(centre, 2, 2);
    });
}

QImage NavFreezeFrames() {  // a snowflake: data frozen when the code was set
    return Painted(32, 32, [](QPainter& p) {
        const QPointF centre(16, 16);
        // Draws the whole snowflake in one colour and width. It is called once wide and once
        // narrow, so both passes share exactly the same geometry.
        auto arms = [&](const QColor& colour, qreal width) {
            p.setPen(Pen(colour, width));
            for (int i = 0; i < 6; ++i) {
                // Starts straight up at 90 degrees and steps by 60, which puts the fourth arm
                // straight down at 270.
                const double a = (90.0 + i * 60.0) * std::numbers::pi / 180.0;
                const QPointF dir(std::cos(a), -std::sin(a));
                const QPointF tip = centre + dir * 13.0;
                p.drawLine(centre, tip);
                // Two pairs of twigs on each arm, at 7 and 10.5 units from the centre; the outer
                // pair is shorter, 3 units instead of 4.
                for (const double along : {7.0, 10.5}) {
                    const QPointF base = centre + dir * along;
                    const double len = along < 8 ? 4.0 : 3.0;
                    for (const double side : {-1.0, 1.0}) {
                        // The twigs lean 50 degrees to either side of the arm's own direction and
                        // so point outwards: on the upright arm they run at 40 and 140 degrees.
                        const double b = a + side * 50.0 * std::numbers::pi / 180.0;
                        p.drawLine(base, base + QPointF(std::cos(b), -std::sin(b)) * len);
                    }
                }
            }
        };
        // The dark pass must be complete before the light one. Widths 3.6 and 1.6 leave a dark rim
        // of one unit on each side, and the light lines run unbroken through the crossings.
        arms(QColor(20, 70, 150), 3.6);
        arms(QColor(150, 210, 255), 1.6);
        p.setPen(Pen(QColor(20, 70, 150), 1.0));
        p.setBrush(QColor(230, 245, 255));
        p.drawEllipse(centre, 2.5, 2.5);
    });
}

QImage NavO2Sensors() {  // a lambda probe: hex body, thread and slotted tip
    return Painted(32, 32, [](QPainter& p) {
        p.setPen(Pen(kInk, 1.0));
        QPainterPath cable;  // the lead out of the top
        cable.moveTo(16, 9);
        cable.cubicTo(16, 4, 22, 5, 26, 2);
        // The same path is stroked twice: 3.0 wide in ink, then 1.4 wide in grey, which leaves 0.8
        // of outline on each side. The sleeve drawn next covers the cable's lower end.
        p.setPen(Pen(kInk, 3.0));
        p.drawPath(cable);
        p.setPen(Pen(QColor(90, 90, 90), 1.4));
        p.drawPath(cable);
        p.setPen(Pen(kInk));
        p.setBrush(QColor(120, 120, 120));
        p.drawRect(QRectF(13.5, 7.5, 5, 4));  // sleeve
        // Runs across the picture from x 7 to 25 with the bright stripe near x 15, which makes the
        // flat hex look round. The tip reuses it and, being narrower, shows only the middle part
        // of the gradient.
        QLinearGradient steel(7, 0, 25, 0);
        steel.setColorAt(0, QColor(150, 150, 155));
        steel.setColorAt(0.45, QColor(235, 235, 240));
        steel.setColorAt(1, QColor(110, 110, 115));
        p.setBrush(steel);
        p.drawRect(QRectF(7.5, 11.5, 17, 7));  // hex
        p.drawLine(QPointF(12.5, 11.5), QPointF(12.5, 18.5));
        p.drawLine(QPointF(19.5, 11.5), QPointF(19.5, 18.5));
        QLinearGradient brass(10, 0, 22, 0);
        brass.setColorAt(0, QColor(170, 130, 40));
        brass.setColorAt(0.5, QColor(240, 210, 120));
        brass.setColorAt(1, QColor(150, 110, 30));
        p.setBrush(brass);
        p.drawRect(QRectF(10.5, 18.5, 11, 5));  // thread
        for (const double y : {20.0, 22.0}) {
            // Each line drops half a unit towards the right, to look like the pitch of a thread.
            p.drawLine(QPointF(10.5, y), QPointF(21.5, y + 0.5));
        }
        p.setBrush(steel);
        QPainterPath tip;
        tip.moveTo(12.5, 23.5);
        tip.lineTo(19.5, 23.5);
        tip.lineTo(19.5, 28);
        // The curve does not reach its control point at y 31.5; it bottoms out at (28 + 2 * 31.5 +
        // 28) / 4 = 29.75, inside the picture.
        tip.quadTo(16, 31.5, 12.5, 28);
        tip.closeSubpath();
        p.drawPath(tip);
        p.setPen(Pen(kInk, 1.2));
        p.drawLine(QPointF(15, 25), QPointF(15, 28));
        p.drawLine(QPointF(17.5, 25), QPointF(17.5, 28));
    });
}

QImage NavTerminal() {  // a screen with a prompt
    return Painted(32, 32, [](QPainter& p) {
        p.setPen(Pen(kInk));
        p.setBrush(Vertical(4, 24, QColor(200, 200, 205), QColor(140, 140, 150)));
        p.drawRoundedRect(QRectF(2.5, 3.5, 27, 20), 2, 2);
        p.setBrush(QColor(10, 20, 10));
        p.drawRect(QRectF(5.5, 6.5, 21, 14));
        p.setPen(Pen(QColor(60, 230, 60), 1.6));
        // Two strokes meeting at (12, 12.5) form the ">" of the prompt; the flat line after them
        // is the cursor.
        p.drawLine(QPointF(8.5, 9.5), QPointF(12, 12.5));
        p.drawLine(QPointF(12, 12.5), QPointF(8.5, 15.5));
        p.drawLine(QPointF(14, 16), QPointF(19, 16));
        p.setPen(Pen(kInk));
        p.setBrush(QColor(150, 150, 160));
        // The stand starts at y 23.5, the lower edge of the casing, and the foot at 26.5, the
        // lower edge of the stand. The shared edges show as single lines.
        p.drawRect(QRectF(12.5, 23.5, 7, 3));
        p.drawRoundedRect(QRectF(7.5, 26.5, 17, 3), 1, 1);
    });
}

QImage NavGeneral() {  // a cog wheel: the settings
    return Painted(32, 32, [](QPainter& p) {
        const QPointF centre(16, 16);
        QPainterPath cog;
        const int teeth = 8;
        // 32 points, 11.25 degrees apart, four to each 45-degree tooth. For the first tooth, i = 0
        // and 1 lie on the outer radius at -5 and 6.25 degrees, i = 2 and 3 on the inner one at
        // 17.5 and 28.75; i = 4 opens the next tooth at 40.
        for (int i = 0; i < teeth * 4; ++i) {
            // Each tooth: two points on the outer radius, two on the inner.
            const double a = (i * 360.0 / (teeth * 4) - 5.0) * std::numbers::pi / 180.0;
            const double r = (i % 4 < 2) ? 14.0 : 10.5;
            const QPointF pt = centre + QPointF(std::cos(a) * r, std::sin(a) * r);
            if (i == 0) {
                cog.moveTo(pt);
            } else {
                cog.lineTo(pt);
            }
        }
        cog.closeSubpath();
        QPainterPath hole;
        hole.addEllipse(centre, 4.5, 4.5);
        p.setPen(Pen(kInk));
        QLinearGradient steel(4, 4, 28, 28);
        steel.setColorAt(0, QColor(220, 220, 230));
        steel.setColorAt(1, QColor(100, 105, 120));
        p.setBrush(steel);
        // The hole is cut out of the shape, not painted over it, so the canvas stays transparent
        // there and the background shows through the hub.
        p.drawPath(cog.subtracted(hole));
        p.setBrush(Qt::NoBrush);
        p.setPen(Pen(QColor(90, 95, 110), 1.0));
        // A groove halfway between the hole at radius 4.5 and the foot of the teeth at 10.5.
        p.drawEllipse(centre, 7.5, 7.5);
    });
}

QImage NavCustomer() {  // head and shoulders
    return Painted(32, 32, [](QPainter& p) {
        p.setPen(Pen(kInk));
        QPainterPath body;
        body.moveTo(4.5, 30.5);
        // The two curves mirror each other about x = 16: 4.5 pairs with 27.5 and 9 with 23. Keep
        // such pairs equal in distance from the middle when changing the shoulders.
        body.cubicTo(4.5, 20, 9, 18.5, 16, 18.5);
        body.cubicTo(23, 18.5, 27.5, 20, 27.5, 30.5);
        body.closeSubpath();
        p.setBrush(Vertical(18, 31, QColor(70, 130, 210), QColor(30, 70, 150)));
        p.drawPath(body);
        p.setBrush(QColor(255, 255, 255));
        QPolygonF collar;
        collar << QPointF(12.5, 19) << QPointF(16, 24) << QPointF(19.5, 19);
        p.drawPolygon(collar);
        p.setBrush(Vertical(3, 17, QColor(255, 220, 185), QColor(230, 180, 140)));
        p.drawEllipse(QPointF(16, 10.5), 6, 7);
        p.setBrush(QColor(110, 70, 30));
        QPainterPath hair;
        hair.moveTo(10.2, 9.5);
        // The first curve goes over the top of the head and the second returns below it to the
        // starting point, closing the shape. At the middle they reach y 4.25 and 7.25, so the hair
        // is three units deep there.
        hair.cubicTo(10, 2.5, 22, 2.5, 21.8, 9.5);
        hair.cubicTo(19, 6.5, 13, 6.5, 10.2, 9.5);
        p.drawPath(hair);
    });
}

QImage NavVehicle() {  // a car from the side
    return Painted(32, 32, [](QPainter& p) {
        p.setPen(Pen(kInk));
        QPainterPath body;
        body.moveTo(2.5, 22.5);
        body.lineTo(2.5, 17.5);
        body.quadTo(3, 15.5, 6, 15);
        body.lineTo(10, 14.5);
        body.lineTo(13.5, 9.5);
        body.lineTo(22, 9.5);
        body.lineTo(26, 14.5);
        body.quadTo(29.5, 15, 29.5, 18);
        body.lineTo(29.5, 22.5);
        body.closeSubpath();
        p.setBrush(Vertical(9, 23, QColor(235, 60, 50), QColor(160, 20, 20)));
        p.drawPath(body);
        p.setBrush(QColor(170, 215, 245));
        QPolygonF front, rear;
        // Both panes stand on y 14.5 and end at y 11. The gap between them, x 17.5 to 19.5, leaves
        // the body colour as the pillar.
        front << QPointF(11.5, 14.5) << QPointF(14.5, 11) << QPointF(17.5, 11) << QPointF(17.5, 14.5);
        rear << QPointF(19.5, 14.5) << QPointF(19.5, 11) << QPointF(21.5, 11) << QPointF(24.5, 14.5);
        p.drawPolygon(front);
        p.drawPolygon(rear);
        p.setBrush(QColor(255, 230, 120));
        p.drawRect(QRectF(27.5, 16.5, 2, 2));  // head lamp
        // The wheels come after the body because they cover its lower edge: their centres lie on
        // that edge at y 22.5, so half of each wheel hangs below the car.
        for (const double x : {8.5, 23.5}) {
            p.setBrush(QColor(30, 30, 30));
            p.drawEllipse(QPointF(x, 22.5), 4, 4);
            p.setBrush(QColor(190, 190, 195));
            p.drawEllipse(QPointF(x, 22.5), 1.8, 1.8);
        }
    });
}

QImage NavDtcTable() {  // a table of codes with their descriptions
    return Painted(32, 32, [](QPainter& p) {
        p.setPen(Pen(kInk));
        p.setBrush(QColor(255, 255, 255));
        p.drawRect(QRectF(3.5, 4.5, 25, 23));
        p.setBrush(QColor(60, 110, 180));
        // The header has the same left edge, top and width as the sheet, so its outline falls on
        // the sheet's own and does not double it.
        p.drawRect(QRectF(3.5, 4.5, 25, 5));
        p.setPen(Pen(QColor(160, 160, 170), 1.0));
        for (int row = 0; row < 3; ++row) {
            const double y = 15.5 + row * 5;
            p.drawLine(QPointF(4, y), QPointF(28, y));
        }
        // Starts just below the header's lower edge at y 9.5 and separates the narrow code column
        // from the descriptions.
        p.drawLine(QPointF(11.5, 10), QPointF(11.5, 27));
        for (int row = 0; row < 4; ++row) {
            const double y = 12.5 + row * 5;
            p.setPen(Pen(QColor(200, 30, 30), 1.6));
            p.drawLine(QPointF(5.5, y), QPointF(9.5, y));
            p.setPen(Pen(QColor(90, 90, 90), 1.2));
            p.drawLine(QPointF(13.5, y), QPointF(row % 2 ? 22 : 26, y));
        }
    });
}

// --- tool bar, 32 x 32 --------------------------------------------------------

QImage ToolOpen() {  // a folder
    // Painted from back to front: rear cover, sheet, front cover. The front cover begins at y
    // 15.5, so only the upper three units of the sheet, which starts at y 12.5, remain in sight.
    return Painted(32, 32, [](QPainter& p) {
        p.setPen(Pen(QColor(120, 80, 0)));
        QPainterPath back;
        back.moveTo(2.5, 26.5);
        back.lineTo(2.5, 7.5);
        back.lineTo(10.5, 7.5);
        back.lineTo(13, 10.5);
        back.lineTo(26.5, 10.5);
        back.lineTo(26.5, 26.5);
        back.closeSubpath();
        p.setBrush(QColor(220, 160, 40));
        p.drawPath(back);
        p.setPen(Pen(QColor(150, 150, 150)));
        p.setBrush(QColor(255, 255, 255));
        p.drawRect(QRectF(6.5, 12.5, 17, 10));  // a sheet inside
        p.setPen(Pen(QColor(120, 80, 0)));
        QPolygonF front;
        front << QPointF(2.5, 26.5) << QPointF(7, 15.5) << QPointF(30, 15.5) << QPointF(26.5, 26.5);
        p.setBrush(Vertical(15, 27, QColor(255, 222, 110), QColor(240, 180, 50)));
        p.drawPolygon(front);
    });
}

QImage ToolSave() {  // a floppy disk
    return Painted(32, 32, [](QPainter& p) {
        p.setPen(Pen(QColor(10, 30, 80)));
        QPolygonF disk;
        // The step from (25.5, 3.5) to (28.5, 6.5) is the cut corner of the disk.
        disk << QPointF(3.5, 3.5) << QPointF(25.5, 3.5) << QPointF(28.5, 6.5) << QPointF(28.5, 28.5)
             << QPointF(3.5, 28.5);
        p.setBrush(Vertical(3, 29, QColor(70, 110, 200), QColor(30, 60, 140)));
        p.drawPolygon(disk);
        p.setBrush(Vertical(4, 12, QColor(230, 230, 235), QColor(170, 170, 180)));
        p.drawRect(QRectF(8.5, 3.5, 14, 9));  // shutter
        // The same blue as the lower end of the disk's gradient, so the rectangle reads as an
        // opening in the shutter.
        p.setBrush(QColor(30, 60, 140));
        p.drawRect(QRectF(17.5, 5.5, 3, 5));
        p.setBrush(QColor(255, 255, 255));
        p.drawRect(QRectF(7.5, 16.5, 17, 12));  // label
        p.setPen(Pen(QColor(150, 160, 190), 1.0));
        for (const double y : {20.0, 23.0, 26.0}) {
            p.drawLine(QPointF(9.5, y), QPointF(22.5, y));
        }
    });
}

QImage ToolPrint() {  // a printer with a sheet coming out
    return Painted(32, 32, [](QPainter& p) {
        p.setPen(Pen(kInk));
        p.setBrush(QColor(255, 255, 255));
        p.drawRect(QRectF(8.5, 2.5, 15, 10));  // sheet going in
        p.setBrush(Vertical(11, 24, QColor(215, 215, 220), QColor(140, 140, 150)));
        // Painted over the lower two units of the first sheet, which therefore seems to stand in
        // the printer.
        p.drawRoundedRect(QRectF(2.5, 10.5, 27, 13), 2, 2);
        p.setBrush(QColor(60, 60, 65));
        p.drawRect(QRectF(6.5, 19.5, 19, 3));  // slot
        p.setBrush(QColor(60, 200, 60));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(25.5, 14.5), 1.3, 1.3);
        // The lamp was drawn without an outline; the pen has to be set again or the printed sheet
        // would lose its border.
        p.setPen(Pen(kInk));
        p.setBrush(QColor(255, 255, 255));
        // Drawn after the slot and starting inside it, at y 21.5 within 19.5 to 22.5, so the sheet
        // seems to come out of it.
        p.drawRect(QRectF(8.5, 21.5, 15, 8));  // printed sheet
        p.setPen(Pen(QColor(120, 120, 120), 1.0));
        for (const double y : {24.5, 27.0}) {
            p.drawLine(QPointF(10.5, y), QPointF(21.5, y));
        }
    });
}

QImage ToolInfo() {  // the information "i"
    return Painted(32, 32, [](QPainter& p) {
        // The light spot sits up and left of the ball's centre at (16, 16). The far rim is about
        // 20.7 units away from it, beyond the radius of 18, so the lower right keeps the full dark
        // blue.
        QRadialGradient ball(QPointF(12, 10), 18);
        ball.setColorAt(0, QColor(120, 180, 255));
        ball.setColorAt(1, QColor(20, 70, 170));
        p.setPen(Pen(QColor(10, 40, 110)));
        p.setBrush(ball);
        p.drawEllipse(QPointF(16, 16), 13.5, 13.5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255));
        p.drawEllipse(QPointF(16, 9), 2.4, 2.4);
        // The letter is built as a path because no font may be used. The stem spans x 14 to 18 and
        // the foot x 12 to 20, both centred under the dot at x 16; the upper serif sticks out to
        // the left only.
        QPainterPath stem;
        stem.moveTo(12.5, 13.5);
        stem.lineTo(18, 13.5);
        stem.lineTo(18, 22.5);
        stem.lineTo(20, 22.5);
        stem.lineTo(20, 24.5);
        stem.lineTo(12, 24.5);
        stem.lineTo(12, 22.5);
        stem.lineTo(14, 22.5);
        stem.lineTo(14, 15.5);
        stem.lineTo(12.5, 15.5);
        stem.closeSubpath();
        p.drawPath(stem);
    });
}

QImage ToolExit() {  // the red power symbol
    return Painted(32, 32, [](QPainter& p) {
        const QRectF ring(5.5, 6.5, 21, 21);
        auto symbol = [&](const QColor& colour, qreal width) {
            p.setPen(Pen(colour, width));
            p.setBrush(Qt::NoBrush);
            // From 120 degrees through 300 counter-clockwise to 420, that is 60. This leaves a gap
            // of 60 degrees centred on the top, where the bar stands.
            p.drawArc(ring, 120 * 16, 300 * 16);
            p.drawLine(QPointF(16, 3.5), QPointF(16, 15));
        };
        // Dark and wide first, red and narrow on top: the difference of 5.5 and 3.2 leaves 1.15
        // units of dark rim on each side.
        symbol(QColor(110, 0, 0), 5.5);
        symbol(QColor(235, 30, 20), 3.2);
    });
}

// The name serves twice: main writes the file under it, and it is the name by which LoadBitmap
// finds the picture afterwards. Renaming one here breaks callers that ask for the old name.
struct TPicture {
    const char* name;
    std::function<QImage()> draw;
};

const std::vector<TPicture>& Pictures() {
    // A new picture needs its drawing function and a row here. The order of the rows is the order
    // of writing and of the places on the contact sheet. The table is built once, on the first
    // call.
    static const std::vector<TPicture> pictures = {
        {"BMP_OK", Ok},
        {"BMP_ERROR", Error},
        {"BMP_WAIT", Wait},
        {"BMP_CB_ON", CheckBoxOn},
        {"BMP_CB_OFF", CheckBoxOff},
        {"BMP_MIL_ON", MilOn},
        {"BMP_MIL_OFF", MilOff},
        {"BMP_CHIP", Chip},
        {"BMP_NAV_START", NavStart},
        {"BMP_NAV_DTC", NavDtc},
        {"BMP_NAV_SENSORDATA", NavSensorData},
        {"BMP_NAV_FREEZEFRAMES", NavFreezeFrames},
        {"BMP_NAV_O2SENSORS", NavO2Sensors},
        {"BMP_NAV_TERMINAL", NavTerminal},
        {"BMP_NAV_GENERAL", NavGeneral},
        {"BMP_NAV_CUSTOMER", NavCustomer},
        {"BMP_NAV_VEHICLE", NavVehicle},
        {"BMP_NAV_DTCTABLE", NavDtcTable},
        {"BMP_TOOL_OPEN", ToolOpen},
        {"BMP_TOOL_SAVE", ToolSave},
        {"BMP_TOOL_PRINT", ToolPrint},
        {"BMP_TOOL_INFO", ToolInfo},
        {"BMP_TOOL_EXIT", ToolExit},
        {"BMP_TITLE_CLOSE", TitleClose},
        {"BMP_TITLE_MAXIMIZE", TitleMaximize},
        {"BMP_TITLE_RESTORE", TitleRestore},
        {"BMP_TITLE_MINIMIZE", TitleMinimize},
    };
    return pictures;
}

// Every picture enlarged four times on a grey sheet, to look at them all at once.
QImage ContactSheet(const std::vector<QImage>& images) {
    const int zoom = 4;
    // 264 pixels: 192 for the widest picture enlarged four times, 48 for the same picture at
    // actual size, and 24 for the margins. A picture wider than 48 would run into the next cell.
    const int cell = 48 * zoom + 48 + 24;
    const int columns = 5;
    // Rounds up, so a partly filled last row still gets its space: 27 pictures give (27 + 4) / 5 =
    // 6 rows.
    const int rows = (static_cast<int>(images.size()) + columns - 1) / columns;
    QImage sheet(columns * cell, rows * cell, QImage::Format_RGB32);
    sheet.fill(QColor(200, 200, 190));
    QPainter p(&sheet);
    for (size_t i = 0; i < images.size(); ++i) {
        // The images arrive without an alpha channel, so a format with one is needed before pixels
        // can be made transparent.
        QImage shown = images[i].convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                // Does by hand what the mask in LoadBitmap does, so the sheet shows each picture
                // as it looks in the program, on grey instead of fuchsia.
                if (shown.pixelColor(x, y) == kFuchsia) {
                    shown.setPixelColor(x, y, Qt::transparent);
                }
            }
        }
        // Fills the sheet row by row. Picture 7 goes to column 2 of row 1, so its corner is at x =
        // 2 * 264 + 8 = 536 and y = 264 + 8 = 272.
        const int x = static_cast<int>(i % columns) * cell + 8;
        const int y = static_cast<int>(i / columns) * cell + 8;
        // No smooth scaling is asked for, so each pixel becomes a plain 4 x 4 square and single
        // pixels can be checked.
        p.drawImage(QRect(x, y, shown.width() * zoom, shown.height() * zoom), shown);
        // Actual size beside it.
        p.drawImage(x + shown.width() * zoom + 4, y, shown);
    }
    return sheet;
}

}  // namespace

// Returns 2 for wrong usage and 1 when the folder or a file cannot be written. No application
// object is created: painting shapes on a QImage works without one, while text or a QPixmap would
// need it.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder> [contact sheet .png]\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // mkpath also creates missing parent folders.
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    std::vector<QImage> images;
    for (const TPicture& picture : Pictures()) {
        // Three bytes a pixel without alpha. The colour values pass unchanged, so the background
        // is still exactly the key colour in the file.
        const QImage image = picture.draw().convertToFormat(QImage::Format_RGB888);
        const QString file = out.filePath(QString::fromLatin1(picture.name) + QStringLiteral(".bmp"));
        if (!image.save(file, "BMP")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            // Stops at the first failure; pictures written before it stay in the folder.
            return 1;
        }
        images.push_back(image);
    }
    // The sheet is made from the same images that were just saved, and only when a second argument
    // is given. It is written as PNG whatever the ending of the file name.
    if (argc > 2 && !ContactSheet(images).save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
