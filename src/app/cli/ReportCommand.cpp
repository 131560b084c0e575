#include "cli/ReportCommand.h"

#include "cli/CliOptions.h"
#include "cli/ExitCodes.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>

#include "j1979/TroubleCodes.h"
#include "link/ActivityLog.h"
#include "link/FileFolders.h"
#include "records/DbfTable.h"
#include "records/TableLayouts.h"
#include "report/ReportSheet.h"
#include "report/VehicleReport.h"

namespace {

using namespace CliExit;

}  // namespace

std::unique_ptr<QCoreApplication> MakeCliApplication(int& argc, char** argv) {
    bool report = false;
    for (int i = 1; i < argc; ++i) report = report || QByteArray(argv[i]) == "report";
    if (!report)
        return std::make_unique<QCoreApplication>(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

int RunReport(const TCliOptions& options, QTextStream& out, QTextStream& err) {
    std::optional<TReportCustomer> customer;
    if (options.customer) {
        // Opened only to read; a table that does not open says which file it is.
        TDbfTable customers(TTableLayouts::kCustomerFile);
        customers.setFolder(FilesFolder().Path + QStringLiteral("/data"));
        customers.open();
        // What the open repaired, or why it reads the table only: told and logged.
        for (const QString& note : customers.openNotes()) {
            WriteLogEvent(QStringLiteral(" - ") + note);
            err << "report: " << note << Qt::endl;
        }
        TTableLayouts::requireLayout(customers);
        customer = FindCustomer(customers, *options.customer);
        if (!customer) {
            err << "report: no customer number " << *options.customer << " in "
                << QDir::toNativeSeparators(customers.filePath()) << Qt::endl;
            return Failed;
        }
    }
    if (TroubleCodeTexts != nullptr && TroubleCodeTexts->isEmpty()) {
        try {
            LoadTroubleCodeFile();
        } catch (const std::exception& e) {
            err << "Trouble code descriptions are not available: " << e.what() << Qt::endl;
        }
    }
    TReportReadings readings = ReadVehicleForReport();
    readings.Customer = customer;
    WriteReportPdf(options.pdfFile, BuildReportContent(readings));
    out << "Report written to " << QDir::toNativeSeparators(options.pdfFile) << Qt::endl;
    return Ok;
}
