#include "tools/Report.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLayout>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>

#include "report/ReportSheet.h"
#include "widgets/Dialogs.h"
#include "widgets/WindowPlacement.h"

TfReport* fReport = nullptr;

namespace {

constexpr int kPreviewWidth = 480;
// Narrower, the page would be too small to read.
constexpr int kNarrowestPreview = 360;

QString askWithDialog(QWidget* parent, const QString& proposed) {
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Save Report as PDF"), proposed,
                                        QStringLiteral("PDF files (*.pdf)"));
}

QString proposedPdfName() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QDir(folder).filePath(QStringLiteral("Report") +
                                 QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")) +
                                 QStringLiteral(".pdf"));
}

// Qt's preview names the buttons of its tool bar by their actions, but not its
// two fields nor the button that shows what a narrow bar has no room for.
void nameUnnamedPreviewControls(QPrintPreviewDialog* dialog) {
    for (QComboBox* zoom : dialog->findChildren<QComboBox*>()) {
        zoom->setAccessibleName(QStringLiteral("Zoom"));
        if (zoom->lineEdit() != nullptr)
            zoom->lineEdit()->setAccessibleName(zoom->accessibleName());
    }
    for (QLineEdit* field : dialog->findChildren<QLineEdit*>())
        if (field->accessibleName().isEmpty())
            field->setAccessibleName(QStringLiteral("Page"));
    if (auto* more = dialog->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
        more->setToolTip(QStringLiteral("More tools"));
        more->setAccessibleName(more->toolTip());
    }
}

}  // namespace

TfReport::TfReport(QObject* parent) : QObject(parent), AskPdfFileName(askWithDialog) {
    setObjectName(QStringLiteral("fReport"));
    fReport = this;
}

TfReport::~TfReport() {
    // The preview paints onto our printer: it must go first.
    delete preview_.data();
    if (fReport == this)
        fReport = nullptr;
}

void TfReport::SetupPrinter(QPrinter& printer) {
    SetupReportPrinter(printer);
}

void TfReport::DrawPage(QPainter& painter, const TReportContent& content) {
    DrawReportSheet(painter, content);
}

void TfReport::Print(QPagedPaintDevice& device, const TReportContent& content) {
    PrintReport(device, content);
}

void TfReport::ShowAgain(const TReportContent& content) {
    content_ = content;
    if (preview_ != nullptr && preview_->isVisible())
        if (auto* widget = preview_->findChild<QPrintPreviewWidget*>())
            widget->updatePreview();
}

void TfReport::Preview(QWidget* parent, const TReportContent& content) {
    content_ = content;
    if (preview_ != nullptr && preview_->isVisible()) {
        if (auto* widget = preview_->findChild<QPrintPreviewWidget*>())
            widget->updatePreview();
        preview_->raise();
        preview_->activateWindow();
        return;
    }
    auto* printer = new QPrinter(QPrinter::HighResolution);
    SetupPrinter(*printer);
    auto* dialog = new QPrintPreviewDialog(printer, parent);
    // The printer lives as long as the preview that paints onto it.
    connect(dialog, &QObject::destroyed, [printer] { delete printer; });
    preview_ = dialog;
    dialog->setObjectName(QStringLiteral("PrintPreview"));
    dialog->setWindowTitle(QStringLiteral("Print Preview"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::NonModal);
    // The preview paints again on every zoom or page setup, and once more onto
    // the real printer; each of those is an action of its own.
    connect(dialog, &QPrintPreviewDialog::paintRequested, dialog,
            [this](QPrinter* target) { RunAction([this, target] { Print(*target, content_); }); });
    auto* save = new QAction(QStringLiteral("Save as PDF..."), dialog);
    save->setObjectName(QStringLiteral("actSavePdf"));
    save->setToolTip(QStringLiteral("Save as PDF"));
    connect(save, &QAction::triggered, this, &TfReport::SavePdfClick);
    if (auto* bar = dialog->findChild<QToolBar*>())
        bar->addAction(save);
    else
        dialog->addAction(save);
    // Qt's preview has no button to close it, only the frame's close box.
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* close = buttons->addButton(QStringLiteral("&Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
    if (QLayout* column = dialog->layout())
        column->addWidget(buttons);
    nameUnnamedPreviewControls(dialog);
    // As high as the main window, wide enough for the whole page at that
    // height.
    if (parent != nullptr)
        dialog->resize(kPreviewWidth, parent->window()->height());
    dialog->show();
    // Beside the main window, so its tool bar and pages stay in view; centred
    // on it where the screen has no room beside.
    if (parent != nullptr)
        PlaceBeside(dialog, parent, kNarrowestPreview);
}

void TfReport::SavePdfClick() {
    RunAction([this] {
        const QString file = AskPdfFileName(preview_, proposedPdfName());
        if (file.isEmpty())
            return;
        WriteReportPdf(file, content_);
    });
}
