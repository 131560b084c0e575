#include "cli/ReportCommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>

#include "j1979/TroubleCodes.h"
#include "link/ActivityLog.h"
#include "records/DbfTable.h"
#include "records/TableLayouts.h"
#include "report/ReportSheet.h"
#include "report/VehicleReport.h"

namespace {

enum ExitCode { Ok = 0, Failed = 1, Usage = 2 };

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

int RunReport(const QStringList& args, bool, QTextStream& out, QTextStream& err) {
    QString file;
    QString customerText;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--pdf") && i + 1 < args.size()) {
            file = args[++i];
        } else if (args[i] == QLatin1String("--customer") && i + 1 < args.size()) {
            customerText = args[++i];
        } else {
            err << "report: unexpected \"" << args[i] << "\" (report --pdf FILE [--customer NR])" << Qt::endl;
            return Usage;
        }
    }
    if (file.isEmpty()) {
        err << "report: name the PDF file with --pdf FILE" << Qt::endl;
        return Usage;
    }
    std::optional<TReportCustomer> customer;
    if (!customerText.isEmpty()) {
        bool ok = false;
        const int number = customerText.toInt(&ok);
        if (!ok) {
            err << "report: --customer needs a customer number" << Qt::endl;
            return Usage;
        }
        // Opened only to read; a table that does not open says which file it is.
        TDbfTable customers(TTableLayouts::kCustomerFile);
        customers.setFolder(ProgramFolder() + QStringLiteral("/data"));
        customers.open();
        customer = FindCustomer(customers, number);
        if (!customer) {
            err << "report: no customer number " << number << " in "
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
    WriteReportPdf(file, BuildReportContent(readings));
    out << "Report written to " << QDir::toNativeSeparators(file) << Qt::endl;
    return Ok;
}
