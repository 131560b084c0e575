// The printed report's sheet: A4 with its margins, the fixed form (title,
// headings and rules at their millimetre positions) and the contents under the
// headings, drawn onto any paged device; and the sheet written as a PDF file.
#pragma once

#include <QString>
#include <span>

#include "report/ReportData.h"

class QPagedPaintDevice;
class QPainter;
class QPrinter;

// A text of the fixed form and the top of its line, in millimetres from the
// top of the white band.
struct TReportHeading {
    const char* text;
    double top;
};
// The headings under the title, top to bottom.
std::span<const TReportHeading> ReportHeadings();
// The tops of the rules' 2.4 mm strips, top to bottom; each rule runs through
// its strip's middle.
std::span<const double> ReportRuleTops();

// A4 portrait with the report's margins (top 10, bottom 10, left 20, right 10 mm).
void SetReportSheetLayout(QPagedPaintDevice& device);
// The page layout and the printer settings the report comes with: one copy, no
// duplex, all pages, the paper bin the printer chooses.
void SetupReportPrinter(QPrinter& printer);
// Draws the sheet with the painter's origin at the margin corner, in the units
// of the painter's device (millimetres are taken from its resolution). Empty
// content gives the bare form.
void DrawReportSheet(QPainter& painter, const TReportContent& content = {});
// Prints the one page onto device as its page layout stands.
void PrintReport(QPagedPaintDevice& device, const TReportContent& content = {});
// Writes the one page as a PDF file (QPrinter's PDF output), replacing the
// file. Throws std::runtime_error naming the file when it cannot be written.
void WriteReportPdf(const QString& file, const TReportContent& content);
