#include "tools/Report.h"

#include <QFont>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <stdexcept>

#include "widgets/Dialogs.h"

TfReport* fReport = nullptr;

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kBandWidth = 180.2;
constexpr double kBandHeight = 179.1;
// A rule is drawn through the middle of its strip.
constexpr double kRuleStrip = 2.4;
constexpr double kRuleWidth = 0.26;
// More than one line of 10 pt; the labels are not clipped to it anyway.
constexpr double kLabelHeight = 5.0;

struct TReportLabel {
    const char* text;
    double top;
};

// The headings under the title, top to bottom; the spaces under them stay
// empty, so every copy of the page looks the same.
const TReportLabel kHeadings[] = {
    {"Customer Information", 10.6},
    {"MIL Status", 42.3},
    {"Stored DTC's", 55.0},
    {"Pending DTC's", 76.2},
    {"Freeze Frame Data", 95.0},
    {"Tasts Supported - Readiness Status", 112.7},
    {"Results of On-board Oxygen Sensor Monitorin Tests", 133.9},
    {"Snapshot Data", 146.6},
    {"Notes", 161.4},
};

// The tops of the rules' strips; the last four headings have none between them.
const double kRules[] = {8.5, 40.2, 52.9, 74.1, 93.1, 110.1};

QFont tahoma(int points, bool bold = false) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

}  // namespace

TfReport::TfReport(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("fReport"));
    fReport = this;
}

TfReport::~TfReport() {
    if (fReport == this)
        fReport = nullptr;
}

void TfReport::SetPageLayout(QPagedPaintDevice& device) {
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(20.0, 10.0, 10.0, 10.0), QPageLayout::Millimeter));
}

void TfReport::SetupPrinter(QPrinter& printer) {
    SetPageLayout(printer);
    printer.setCopyCount(1);
    printer.setDuplex(QPrinter::DuplexNone);
    printer.setPrintRange(QPrinter::AllPages);
    printer.setPaperSource(QPrinter::Auto);
}

void TfReport::DrawPage(QPainter& painter) {
    const QPaintDevice* device = painter.device();
    const double dotsX = device->logicalDpiX() / kMmPerInch;
    const double dotsY = device->logicalDpiY() / kMmPerInch;
    auto rect = [dotsX, dotsY](double left, double top, double width, double height) {
        return QRectF(left * dotsX, top * dotsY, width * dotsX, height * dotsY);
    };

    painter.save();
    painter.fillRect(rect(0, 0, kBandWidth, kBandHeight), Qt::white);
    painter.setPen(Qt::black);

    painter.setFont(tahoma(14, true));
    painter.drawText(rect(0.3, 0.3, 179.7, 8.5), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                     QStringLiteral("OBD-II VEHICLE DIAGNOSTIC REPORT"));

    // Labels take the size of their text: a box as wide as the band that
    // does not clip.
    painter.setFont(tahoma(10));
    for (const TReportLabel& label : kHeadings)
        painter.drawText(rect(0, label.top, kBandWidth, kLabelHeight),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                         QString::fromLatin1(label.text));

    painter.setPen(QPen(Qt::black, kRuleWidth * dotsY, Qt::SolidLine, Qt::FlatCap));
    for (double top : kRules) {
        const double y = (top + kRuleStrip / 2) * dotsY;
        painter.drawLine(QPointF(0, y), QPointF(kBandWidth * dotsX, y));
    }
    painter.restore();
}

void TfReport::Print(QPagedPaintDevice& device) {
    QPainter painter;
    if (!painter.begin(&device))
        throw std::runtime_error("The report could not be printed: the printer did not start");
    DrawPage(painter);
    painter.end();
}

void TfReport::Preview(QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    SetupPrinter(printer);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintPreview"));
    dialog.setWindowTitle(QStringLiteral("Print Preview"));
    // The preview paints again on every zoom or page setup, and once more onto
    // the real printer; each of those is an action of its own.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
            [](QPrinter* target) { RunAction([target] { Print(*target); }); });
    dialog.exec();
}
