// Readings of a car for the report tests, and a PDF file's pages and text as
// an independent reader (poppler's pdftotext) sees them.
#pragma once

#include <QString>
#include <QStringList>

#include "report/ReportData.h"

// A car with a lit MIL, two stored codes, one pending, a freeze frame and a
// customer; dated 2026-12-22.
TReportReadings FilledReadings();
TReportContent FilledContent();

// The number of pages in the file's page tree; -1 when it is no PDF.
int PdfPageCount(const QString& file);
// The page's text with its layout kept; a null string when pdftotext failed.
QString PdfText(const QString& file);

// One word of a PDF page as pdftotext places it: points from the page's top left.
struct TPdfWord {
    QString text;
    double x;
    double y;  // the top of the word's box
};
QList<TPdfWord> PdfWords(const QString& file);

// The names of the fonts the file uses, as poppler's pdffonts lists them,
// without the subset prefix ("DejaVuSans-Bold"), sorted; empty when pdffonts
// failed.
QStringList PdfFonts(const QString& file);
