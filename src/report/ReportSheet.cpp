#include "report/ReportSheet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <stdexcept>

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kBandWidth = 180.2;
constexpr double kBandHeight = 179.1;
// A rule is drawn through the middle of its strip.
constexpr double kRuleStrip = 2.4;
constexpr double kRuleWidth = 0.26;
// More than one line of 10 pt; the labels are not clipped to it anyway.
constexpr double kLabelHeight = 5.0;
// Contents start under their heading's line of 10 pt and keep clear of the
// next rule or heading.
constexpr double kContentBelowHeading = 4.8;
constexpr double kContentClearance = 0.4;
constexpr double kColumnGap = 3.0;

constexpr TReportHeading kHeadings[] = {
    {"Customer Information", 10.6},
    {"MIL Status", 42.3},
    {QT_TRANSLATE_NOOP("ReportSheet", "Stored DTC's"), 55.0},
    {QT_TRANSLATE_NOOP("ReportSheet", "Pending DTC's"), 76.2},
    {"Freeze Frame Data", 95.0},
    {QT_TRANSLATE_NOOP("ReportSheet", "Tasts Supported - Readiness Status"), 112.7},
    {QT_TRANSLATE_NOOP("ReportSheet", "Results of On-board Oxygen Sensor Monitorin Tests"), 133.9},
    {"Snapshot Data", 146.6},
    {"Notes", 161.4},
};

// The last four headings have no rule between them.
constexpr double kRules[] = {8.5, 40.2, 52.9, 74.1, 93.1, 110.1};

// Where each filled section's lines may go: from under its heading to the
// rule (or heading) below it.
struct TSectionSpace {
    TReportBlock TReportContent::*block;
    int heading;
    double bottom;
};
constexpr TSectionSpace kSections[] = {
    {&TReportContent::Customer, 0, kRules[1]},     {&TReportContent::Mil, 1, kRules[2]},
    {&TReportContent::Stored, 2, kRules[3]},       {&TReportContent::Pending, 3, kRules[4]},
    {&TReportContent::FreezeFrame, 4, kRules[5]},  {&TReportContent::Readiness, 5, kHeadings[6].top},
    {&TReportContent::Tests, 6, kHeadings[7].top}, {&TReportContent::Snapshot, 7, kHeadings[8].top},
};

QFont tahoma(int points, bool bold = false) {
    QFont font;
    // Where Tahoma is missing, the stand-ins the window puts in its place on
    // screen, named here as well: the window installs them as substitutions
    // and torqlyn-cli does not, so a plain "Tahoma" gave the two programs'
    // PDFs different fonts.
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"),
                      QStringLiteral("Liberation Sans Narrow")});
    font.setPointSize(points);
    font.setBold(bold);
    // Ligatures would turn "fi" into one glyph, and a PDF reader no longer
    // finds "Misfire" in the report.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

struct TMm {
    double x;
    double y;
    QRectF rect(double left, double top, double width, double height) const {
        return {left * x, top * y, width * x, height * y};
    }
};

// Lines that do not fit the space end in one line that says how many were
// left out, so a long list never runs into the next section.
QStringList fitted(QStringList lines, int fit) {
    if (lines.size() <= fit)
        return lines;
    const qsizetype left = lines.size() - (fit - 1);
    lines = lines.mid(0, fit - 1);
    lines << QStringLiteral("... and %1 more lines").arg(left);
    return lines;
}

// A line too long for its column loses its middle: the end holds the value
// of a reading, which matters most.
void drawLine(QPainter& painter, const QFontMetricsF& metrics, const QRectF& box, const QString& line) {
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     metrics.elidedText(line, Qt::ElideMiddle, box.width()));
}

void drawBlock(QPainter& painter, const TMm& mm, const TReportBlock& block, double top, double bottom) {
    if (block.isEmpty())
        return;
    painter.setFont(tahoma(block.Points));
    const QFontMetricsF metrics(painter.font(), painter.device());
    const double lineMm = metrics.lineSpacing() / mm.y;
    int fit = qMax(1, int((bottom - kContentClearance - top) / lineMm));
    const QStringList lead = fitted(block.Lead, fit);
    for (qsizetype i = 0; i < lead.size(); ++i)
        drawLine(painter, metrics, mm.rect(0, top + double(i) * lineMm, kBandWidth, lineMm), lead.at(i));
    top += double(lead.size()) * lineMm;
    fit -= int(lead.size());
    if (fit <= 0)
        return;
    const qsizetype columns = block.Columns.size();
    const double width = (kBandWidth - kColumnGap * double(columns - 1)) / double(columns);
    for (qsizetype c = 0; c < columns; ++c) {
        const QStringList lines = fitted(block.Columns.at(c), fit);
        const double left = double(c) * (width + kColumnGap);
        for (qsizetype i = 0; i < lines.size(); ++i)
            drawLine(painter, metrics, mm.rect(left, top + double(i) * lineMm, width, lineMm), lines.at(i));
    }
}

}  // namespace

std::span<const TReportHeading> ReportHeadings() {
    return kHeadings;
}

std::span<const double> ReportRuleTops() {
    return kRules;
}

void SetReportSheetLayout(QPagedPaintDevice& device) {
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(20.0, 10.0, 10.0, 10.0), QPageLayout::Millimeter));
}

void SetupReportPrinter(QPrinter& printer) {
    SetReportSheetLayout(printer);
    printer.setCopyCount(1);
    printer.setDuplex(QPrinter::DuplexNone);
    printer.setPrintRange(QPrinter::AllPages);
    printer.setPaperSource(QPrinter::Auto);
}

void DrawReportSheet(QPainter& painter, const TReportContent& content) {
    const QPaintDevice* device = painter.device();
    const TMm mm{device->logicalDpiX() / kMmPerInch, device->logicalDpiY() / kMmPerInch};

    painter.save();
    painter.fillRect(mm.rect(0, 0, kBandWidth, kBandHeight), Qt::white);
    painter.setPen(Qt::black);

    painter.setFont(tahoma(14, true));
    painter.drawText(mm.rect(0.3, 0.3, 179.7, 8.5), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                     QStringLiteral("OBD-II VEHICLE DIAGNOSTIC REPORT"));

    // Labels take the size of their text: a box as wide as the band that
    // does not clip.
    painter.setFont(tahoma(10));
    for (const TReportHeading& label : kHeadings)
        painter.drawText(mm.rect(0, label.top, kBandWidth, kLabelHeight),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                         QCoreApplication::translate("ReportSheet", label.text));

    for (const TSectionSpace& section : kSections)
        drawBlock(painter, mm, content.*section.block, kHeadings[section.heading].top + kContentBelowHeading,
                  section.bottom);

    painter.setPen(QPen(Qt::black, kRuleWidth * mm.y, Qt::SolidLine, Qt::FlatCap));
    for (double top : kRules) {
        const double y = (top + kRuleStrip / 2) * mm.y;
        painter.drawLine(QPointF(0, y), QPointF(kBandWidth * mm.x, y));
    }
    painter.restore();
}

void PrintReport(QPagedPaintDevice& device, const TReportContent& content) {
    QPainter painter;
    if (!painter.begin(&device))
        throw std::runtime_error("The report could not be printed: the printer did not start");
    DrawReportSheet(painter, content);
    painter.end();
}

void WriteReportPdf(const QString& file, const TReportContent& content) {
    const QString path = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
    // QPrinter says nothing when it cannot write its file: try the file first,
    // so the user hears which one failed.
    {
        QFile probe(file);
        if (!probe.open(QIODevice::WriteOnly | QIODevice::Append))
            throw std::runtime_error(
                QCoreApplication::translate("Errors", "Datei %1 kann nicht erstellt werden")
                    .arg(path)
                    .toStdString());
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setCreator(QStringLiteral("OBD-II Torqlyn"));
    printer.setDocName(QStringLiteral("OBD-II Vehicle Diagnostic Report"));
    SetupReportPrinter(printer);
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error(QCoreApplication::translate("Errors", "Datei %1 kann nicht erstellt werden")
                                     .arg(path)
                                     .toStdString());
    DrawReportSheet(painter, content);
    if (!painter.end())
        throw std::runtime_error(QCoreApplication::translate("Errors", "Datei %1 kann nicht erstellt werden")
                                     .arg(path)
                                     .toStdString());
}
