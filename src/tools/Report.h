// The printed report TfReport: one fixed A4 page with the report's title,
// section headings and rules, drawn in millimetres and shown in a print preview.
#pragma once

#include <QObject>
#include <QString>

class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QWidget;

class TfReport : public QObject {
    Q_OBJECT
  public:
    explicit TfReport(QObject* parent = nullptr);
    ~TfReport() override;

    // A4 portrait with the report's margins (top 10, bottom 10, left 20,
    // right 10 mm).
    static void SetPageLayout(QPagedPaintDevice& device);
    // The page layout and the printer settings the report comes with: one
    // copy, no duplex, all pages, the paper bin the printer chooses.
    static void SetupPrinter(QPrinter& printer);
    // Draws the page with the painter's origin at the margin corner, in the
    // units of the painter's device (millimetres are taken from its resolution).
    static void DrawPage(QPainter& painter);
    // Prints the one page onto device as its page layout stands.
    static void Print(QPagedPaintDevice& device);

    // Shows the page in the print preview, captioned "Print Preview", from
    // which it is printed; returns when the preview is closed.
    void Preview(QWidget* parent = nullptr);
};

// The report of the running program; nullptr while there is none.
extern TfReport* fReport;
