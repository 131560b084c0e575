// The report of the running window, saved as PDF and read back by poppler:
// the bare form before any initialisation, and after one against the
// simulator the customer chosen on the Customer page, the codes and the VIN,
// each in its section, on one page.
#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "ReportFixtures.h"
#include "ShellFixture.h"
#include "SimulatorWindow.h"
#include "j1979/ServiceObjects.h"
#include "pages/DtcPage.h"
#include "report/ReportData.h"
#include "report/ReportSheet.h"
#include "report/VehicleReport.h"
#include "shell/NavigationBar.h"
#include "tools/CustomerPage.h"
#include "tools/DbGrid.h"
#include "tools/Report.h"

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
// The band starts at the page's top margin.
constexpr double kTopMarginMm = 10.0;

double PointsFromTop(double mm) {
    return (kTopMarginMm + mm) * kPointsPerMm;
}

// The top of the first word of that text; -1 when it is not on the page.
double TopOf(const QList<TPdfWord>& words, const QString& text) {
    for (const TPdfWord& w : words)
        if (w.text == text)
            return w.y;
    return -1;
}

class ReportWindowTest : public ShellTest {
  protected:
    QString SaveShownReport(TfReport& report, const QString& name) {
        const QString file = Folder() + QLatin1Char('/') + name;
        report.AskPdfFileName = [file](QWidget*, const QString&) { return file; };
        EXPECT_NE(report.PreviewWindow(), nullptr);
        if (report.PreviewWindow() != nullptr)
            report.PreviewWindow()->findChild<QAction*>(QStringLiteral("actSavePdf"))->trigger();
        return file;
    }
};

TEST_F(ReportWindowTest, ShowsTheBareFormUntilTheCarIsReadAndThenWhatWasRead) {
    elmsim::Simulator sim(FastSimulator());
    TMainOptions options;
    ASSERT_NO_FATAL_FAILURE(StartSimulatorFor(sim, options));
    TfMain& w = Open(options);
    TfReport report(&w);

    // A customer chosen on the Customer page.
    TCustomerPage* customers = w.CustomerPage;
    customers->btnCustomerAdd->click();
    customers->edCustomerName->setText(QStringLiteral("Erika Mustermann"));
    customers->btnCustomerSave->click();
    ASSERT_FALSE(customers->edCustomerNr->text().isEmpty()) << "saved and numbered";

    w.btnPrint->click();
    const QString before = SaveShownReport(report, QStringLiteral("before.pdf"));
    EXPECT_EQ(PdfPageCount(before), 1);
    const QString bareText = PdfText(before);
    ASSERT_FALSE(bareText.isNull()) << "pdftotext did not run";
    EXPECT_TRUE(bareText.contains(QStringLiteral("OBD-II VEHICLE DIAGNOSTIC REPORT")));
    EXPECT_FALSE(bareText.contains(QStringLiteral("Erika"))) << "nothing read yet: the bare form";
    QStringList words;
    for (const TPdfWord& word : PdfWords(before)) words << word.text;
    QStringList form{QStringLiteral("OBD-II VEHICLE DIAGNOSTIC REPORT")};
    for (const TReportHeading& h : ReportHeadings()) form << QLatin1String(h.text);
    EXPECT_EQ(words.join(QLatin1Char(' ')), form.join(QLatin1Char(' ')));

    PressUpdate();
    ASSERT_FALSE(LinkFailed);
    // Printing again brings the open preview up with what was read.
    w.btnPrint->click();
    const QString after = SaveShownReport(report, QStringLiteral("after.pdf"));
    EXPECT_EQ(PdfPageCount(after), 1);
    const QList<TPdfWord> page = PdfWords(after);
    const QString text = PdfText(after);
    EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join(QLatin1Char('\n')).toStdString();

    // The headings where the form has them, each found by its first word.
    for (const TReportHeading& h : ReportHeadings()) {
        const QString first = QString::fromLatin1(h.text).section(QLatin1Char(' '), 0, 0);
        EXPECT_NEAR(TopOf(page, first), PointsFromTop(h.top), 1.5 * kPointsPerMm) << h.text;
    }

    // The customer and the VIN under "Customer Information".
    const double customerTop = TopOf(page, QStringLiteral("Customer"));
    const double milTop = TopOf(page, QStringLiteral("MIL"));
    const double erika = TopOf(page, QStringLiteral("Erika"));
    EXPECT_GT(erika, customerTop);
    EXPECT_LT(erika, milTop);
    EXPECT_TRUE(text.contains(QStringLiteral("Customer-Nr.: ") + customers->edCustomerNr->text()))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Date: ") + customers->edCustomerDate->text()))
        << text.toStdString();
    ASSERT_NE(Mode09, nullptr);
    ASSERT_EQ(Mode09->VIN.size(), 17);
    const double vin = TopOf(page, Mode09->VIN);
    EXPECT_GT(vin, customerTop) << text.toStdString();
    EXPECT_LT(vin, milTop);

    // Every stored code the DTC page shows, under "Stored DTC's".
    const double storedTop = TopOf(page, QStringLiteral("Stored"));
    const double pendingTop = TopOf(page, QStringLiteral("Pending"));
    QListWidget* stored = w.DtcPage->DTC_ListBox;
    ASSERT_GT(stored->count(), 0) << "the simulated car has stored codes";
    for (int i = 0; i < stored->count(); ++i) {
        const double y = TopOf(page, stored->item(i)->text());
        EXPECT_GT(y, storedTop) << stored->item(i)->text().toStdString();
        EXPECT_LT(y, pendingTop) << stored->item(i)->text().toStdString();
    }
    EXPECT_TRUE(text.contains(QStringLiteral("MIL: ")));
    EXPECT_TRUE(text.contains(QStringLiteral("Misfire:"))) << text.toStdString();
}

// The window and torqlyn-cli write the page with the same fonts, whatever the
// window has put in place of Tahoma for its own controls.
TEST_F(ReportWindowTest, TheWindowsPdfAndTheCompanionsUseTheSameFonts) {
    TfMain& w = Open();
    TfReport report(&w);
    w.btnPrint->click();
    const QString window = SaveShownReport(report, QStringLiteral("window.pdf"));
    const QString companion = Folder() + QStringLiteral("/companion.pdf");
    QProcess cli;
    cli.start(QStringLiteral(TORQLYN_CLI_PATH),
              {QStringLiteral("report"), QStringLiteral("--demo"), QStringLiteral("--pdf"), companion});
    ASSERT_TRUE(cli.waitForFinished(60000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    const QStringList fonts = PdfFonts(window);
    ASSERT_FALSE(fonts.isEmpty()) << "pdffonts did not run";
    EXPECT_EQ(fonts, PdfFonts(companion));
    EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join(QLatin1Char('\n')).toStdString();
}

// torqlyn-cli reads the car itself where the window takes what its pages show
// after the initialisation; both fill the page through one builder, so for the
// same car the two say the same in every section.
TEST_F(ReportWindowTest, TheCompanionsReadingOfTheSameCarFillsTheSamePage) {
    elmsim::Simulator sim(FastSimulator());
    TMainOptions options;
    ASSERT_NO_FATAL_FAILURE(StartSimulatorFor(sim, options));
    TfMain& w = Open(options);
    PressUpdate();
    ASSERT_FALSE(LinkFailed);
    const TReportReadings window = w.ReportReadings();
    ASSERT_TRUE(window.VehicleRead);

    TReportReadings companion = ReadVehicleForReport();
    companion.Date = window.Date;
    companion.Customer = window.Customer;
    const TReportContent fromWindow = BuildReportContent(window);
    const TReportContent fromCompanion = BuildReportContent(companion);
    const std::pair<const char*, TReportBlock TReportContent::*> blocks[] = {
        {"Customer Information", &TReportContent::Customer}, {"MIL Status", &TReportContent::Mil},
        {"Stored DTC's", &TReportContent::Stored},           {"Pending DTC's", &TReportContent::Pending},
        {"Freeze Frame Data", &TReportContent::FreezeFrame}, {"Readiness", &TReportContent::Readiness},
        {"Snapshot Data", &TReportContent::Snapshot},
    };
    auto lines = [](const TReportBlock& block) {
        QStringList all = block.Lead;
        for (const QStringList& column : block.Columns) all << QStringLiteral("--") << column;
        return all.join(QLatin1Char('\n')).toStdString();
    };
    for (const auto& [heading, block] : blocks)
        EXPECT_EQ(lines(fromWindow.*block), lines(fromCompanion.*block)) << heading;
    EXPECT_FALSE(fromWindow.Stored.isEmpty());
    EXPECT_FALSE(window.FreezeFrameValues.isEmpty()) << "the simulated car has a freeze frame";
    EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join(QLatin1Char('\n')).toStdString();
}

}  // namespace

namespace {

// The pictures of docs/records.md: the Customer and DTC's pages and the filled
// report, after an initialisation against the simulator. Written when
// TORQLYN_RECORDS_SCREENSHOTS names a folder.
TEST_F(ReportWindowTest, PicturesOfTheRecordPagesAndTheFilledReport) {
    const QString folder = qEnvironmentVariable("TORQLYN_RECORDS_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "TORQLYN_RECORDS_SCREENSHOTS names no folder";
    // Dates as a German workshop's system writes them, and the tables as
    // delivered.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct TRestoreLocale {
        QLocale locale;
        ~TRestoreLocale() { QLocale::setDefault(locale); }
    } restore{previous};
    QFile::remove(Folder() + QStringLiteral("/data/options.dbf"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TORQLYN_DBF_DIR "/options.dbf"),
                            Folder() + QStringLiteral("/data/options.dbf")));
    QFile::remove(Folder() + QStringLiteral("/data/dtcmain.dbf"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TORQLYN_DBF_DIR "/dtcmain.dbf"),
                            Folder() + QStringLiteral("/data/dtcmain.dbf")));
    elmsim::Simulator sim(FastSimulator());
    TMainOptions options;
    ASSERT_NO_FATAL_FAILURE(StartSimulatorFor(sim, options));
    TfMain& w = Open(options);
    TfReport report(&w);
    PressUpdate();

    TCustomerPage* customers = w.CustomerPage;
    for (const char* name : {"Autohaus Berger GmbH", "Erika Mustermann", "Jonas Schmidt"}) {
        customers->btnCustomerAdd->click();
        customers->edCustomerName->setText(QLatin1String(name));
        customers->btnCustomerSave->click();
    }
    customers->DBGrid1->selectRow(1);
    auto show = [&w](const char* button) {
        QTest::mouseClick(w.OutlookBar->findChild<QToolButton*>(QLatin1String(button)), Qt::LeftButton);
        QCoreApplication::processEvents();
    };
    show("btnCustomer");
    EXPECT_TRUE(w.grab().save(folder + QStringLiteral("/customer-page.png")));
    show("btnDTCs");
    EXPECT_TRUE(w.grab().save(folder + QStringLiteral("/dtc-table-page.png")));

    // The report with the customer chosen above, drawn at 5 dots a millimetre
    // on a white A4 sheet.
    w.btnPrint->click();
    QImage page(210 * 5, 297 * 5, QImage::Format_RGB32);
    page.setDotsPerMeterX(5000);
    page.setDotsPerMeterY(5000);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.translate(20 * 5, 10 * 5);
        TfReport::DrawPage(painter, report.Content());
    }
    EXPECT_TRUE(page.save(folder + QStringLiteral("/report-filled.png")));
}

}  // namespace
