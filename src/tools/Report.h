// The printed report TfReport: one A4 page with the report's title, section
// headings and rules, filled with what the program has read, shown in a print
// preview beside the main window, printed from there or saved as a PDF file.
#pragma once

#include <QObject>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QString>
#include <functional>

#include "report/ReportData.h"

class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QWidget;

class TfReport : public QObject {
    Q_OBJECT
  public:
    explicit TfReport(QObject* parent = nullptr);
    ~TfReport() override;

    static void SetupPrinter(QPrinter& printer);
    static void DrawPage(QPainter& painter, const TReportContent& content = {});
    static void Print(QPagedPaintDevice& device, const TReportContent& content = {});

    // Shows the page with this content in the print preview, captioned "Print
    // Preview", and returns at once: the main window keeps working while the
    // preview is open. A preview already open shows the new content and comes
    // to the front.
    void Preview(QWidget* parent = nullptr, const TReportContent& content = {});
    // The content shown from now on, as Preview, but an open preview is
    // painted again where it stands, not brought to the front, and a closed
    // one is not opened.
    void ShowAgain(const TReportContent& content);
    // The open preview; nullptr when it is closed.
    QPrintPreviewDialog* PreviewWindow() const { return preview_; }
    const TReportContent& Content() const { return content_; }

    // Asks where to save the PDF; an empty answer saves nothing. Tests put in
    // their own answer. The preview's tool bar has the button for it, the
    // action "actSavePdf".
    std::function<QString(QWidget* parent, const QString& proposed)> AskPdfFileName;

  public Q_SLOTS:
    // Saves the shown content as a PDF file after asking for its name.
    void SavePdfClick();

  private:
    QPointer<QPrintPreviewDialog> preview_;
    TReportContent content_;
};

// The report of the running program; nullptr while there is none.
extern TfReport* fReport;
