// Draws the program's icon, a dial over the car's diagnostic connector, at the
// sizes of the desktop's icon theme, and writes them as PNG files with an alpha
// channel:
//
//   torqlyn_icon_gen <output folder>      -> torqlyn-16.png ... torqlyn-256.png
//
// The drawing is made on a 256 x 256 plan and scaled, so every size shows the
// same picture; no fonts are used, so the output does not depend on the machine.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

QPointF OnCircle(QPointF centre, qreal radius, qreal degrees) {
    const qreal a = degrees * std::numbers::pi / 180.0;
    return {centre.x() + radius * std::cos(a), centre.y() - radius * std::sin(a)};
}

void Draw(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);

    // The tile: a deep blue square with rounded corners.
    QLinearGradient tile(0, 16, 0, 240);
    tile.setColorAt(0, QColor(38, 92, 140));
    tile.setColorAt(1, QColor(14, 40, 70));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(12, 12, 232, 232), 44, 44);

    // The dial: three quarters of a circle, its last part red.
    const QPointF centre(128, 124);
    const qreal radius = 82;
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPen track(QColor(236, 240, 244), 18, Qt::SolidLine, Qt::RoundCap);
    p.setPen(track);
    p.setBrush(Qt::NoBrush);
    p.drawArc(box, 225 * 16, -210 * 16);  // from lower left round to the upper right
    track.setColor(QColor(232, 64, 48));
    p.setPen(track);
    p.drawArc(box, 15 * 16, -60 * 16);  // the red zone down to lower right
    // Ticks on the inside.
    p.setPen(QPen(QColor(236, 240, 244), 7, Qt::SolidLine, Qt::RoundCap));
    for (int degrees = 225; degrees >= -45; degrees -= 45)
        p.drawLine(OnCircle(centre, radius - 22, degrees), OnCircle(centre, radius - 34, degrees));

    // The needle, well up the scale, and its hub.
    p.setPen(QPen(QColor(255, 150, 30), 12, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre, OnCircle(centre, radius - 16, 55));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(236, 240, 244));
    p.drawEllipse(centre, 15, 15);

    // The connector below the hub: the sixteen-pin trapezoid of SAE J1962.
    QPainterPath plug;
    plug.moveTo(78, 178);
    plug.lineTo(178, 178);
    plug.lineTo(166, 222);
    plug.lineTo(90, 222);
    plug.closeSubpath();
    p.setPen(QPen(QColor(14, 40, 70), 4));
    p.setBrush(QColor(214, 220, 228));
    p.drawPath(plug);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 46, 64));
    for (int pin = 0; pin < 8; ++pin) {
        p.drawEllipse(QPointF(93 + pin * 10, 192), 3.5, 3.5);
        p.drawEllipse(QPointF(97 + pin * 8.9, 208), 3.5, 3.5);
    }
}

QImage Icon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.scale(size / 256.0, size / 256.0);
    Draw(p);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    for (const int size : kSizes) {
        const QString file = out.filePath(QStringLiteral("torqlyn-%1.png").arg(size));
        if (!Icon(size).save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
