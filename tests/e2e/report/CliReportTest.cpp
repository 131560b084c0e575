// torqlyn-cli report as a workshop scripts it: the car read through the real
// serial port from the simulator (or the demo table), a customer from the
// program's own data folder, one PDF page whose text poppler reads back; and
// the refusals, each naming what is wrong.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "records/DbfTable.h"
#include "records/TableLayouts.h"
#include "sim/Simulator.h"
#include "support/ReadOnlyFile.h"

namespace {

struct TRun {
    int exitCode = -1;
    QString out;
    QString err;
};

QString PdfText(const QString& file) {
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0)
        return {};
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

int PdfPages(const QString& file) {
    QFile pdf(file);
    if (!pdf.open(QIODevice::ReadOnly))
        return -1;
    return int(QString::fromLatin1(pdf.readAll())
                   .count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"))));
}

// The companion in a folder of its own, with the description file and a data
// folder beside it, as it is installed.
class CliReportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        program_ = dir_.filePath(QStringLiteral("torqlyn-cli"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TORQLYN_CLI_PATH), program_));
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(TORQLYN_DTC_FILE), dir_.filePath(QStringLiteral("dtc-gb.dat"))));
        ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("data")));
        customers_ = dir_.filePath(QStringLiteral("data/customer.dbf"));
        TDbfTable::createFile(customers_, TTableLayouts::customer());
        TDbfTable table(customers_);
        table.open();
        for (const auto& [name, number] : {std::pair{"Erika Mustermann", 7}, std::pair{"Max Muster", 8}}) {
            table.insert();
            table.fieldByName(QStringLiteral("NAME")).setAsString(QLatin1String(name));
            table.fieldByName(QStringLiteral("CUST_NR")).setAsInteger(number);
            table.fieldByName(QStringLiteral("DATE")).setAsDate(QDate(2026, 12, 1));
            table.post();
        }
    }

    TRun Run(const QStringList& args) {
        QProcess cli;
        cli.start(program_, args);
        EXPECT_TRUE(cli.waitForFinished(60000)) << args.join(' ').toStdString();
        return {cli.exitCode(), QString::fromUtf8(cli.readAllStandardOutput()),
                QString::fromUtf8(cli.readAllStandardError())};
    }

    QString Pdf(const char* name) const { return dir_.filePath(QLatin1String(name)); }

    QTemporaryDir dir_;
    QString program_;
    QString customers_;
};

TEST_F(CliReportTest, ReadsTheSimulatedCarAndNamesTheCustomer) {
    elmsim::Options options;
    options.fast = true;
    elmsim::Simulator sim(options);
    std::string error;
    ASSERT_TRUE(sim.start(&error)) << error;

    const TRun run =
        Run({QStringLiteral("report"), QStringLiteral("--port"), QString::fromStdString(sim.slavePath()),
             QStringLiteral("--pdf"), Pdf("car.pdf"), QStringLiteral("--customer"), QStringLiteral("7")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("car.pdf")));
    EXPECT_EQ(PdfPages(Pdf("car.pdf")), 1);
    const QString text = PdfText(Pdf("car.pdf"));
    ASSERT_FALSE(text.isEmpty()) << "pdftotext did not read the file";
    EXPECT_TRUE(text.contains(QStringLiteral("OBD-II VEHICLE DIAGNOSTIC REPORT")));
    EXPECT_TRUE(text.contains(QStringLiteral("Name: Erika Mustermann"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Customer-Nr.: 7")));
    EXPECT_FALSE(text.contains(QStringLiteral("Max Muster")));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("VIN: [A-HJ-NPR-Z0-9]{17}"))))
        << text.toStdString();
    const elmsim::CarState car = sim.carState();
    ASSERT_FALSE(car.ecus.empty());
    ASSERT_FALSE(car.ecus[0].storedCodes.empty());
    // Each stored code in the text between its heading and the next one.
    const qsizetype stored = text.indexOf(QStringLiteral("Stored DTC's"));
    const qsizetype pending = text.indexOf(QStringLiteral("Pending DTC's"));
    for (const std::string& code : car.ecus[0].storedCodes) {
        const qsizetype at = text.indexOf(QString::fromStdString(code), stored);
        EXPECT_GT(at, stored) << code;
        EXPECT_LT(at, pending) << code;
    }
    EXPECT_TRUE(text.contains(QStringLiteral("MIL: ")));
    // The monitor tests in one line under their heading, the sections where they were.
    const qsizetype tests = text.indexOf(QStringLiteral("Results of On-board Oxygen Sensor Monitorin Tests"));
    const qsizetype line = text.indexOf(QStringLiteral("Monitor tests: 18 passed, 1 failed"));
    EXPECT_GT(line, tests) << text.toStdString();
    const qsizetype permanent = text.indexOf(QStringLiteral("Permanent trouble codes: P0133, P0420"));
    EXPECT_GT(permanent, line) << text.toStdString();
    EXPECT_LT(permanent, text.indexOf(QStringLiteral("Snapshot Data"))) << text.toStdString();
}

// The CAN car with a transmission that has tests of its own: the counts,
// the failing test with its ECU, value and limits, and a MID whose answer did
// not come, named with its reason.
TEST_F(CliReportTest, NamesTheFailingTestsAndThoseNotReadWithTheirEcu) {
    elmsim::Options options;
    options.fast = true;
    options.scenarioFile = std::string(SIM_SCENARIO_DIR) + "/can-two-ecus.ini";
    options.scenarioText = "[faults]\nfault = status,cmd=06A4,word=NO DATA\n";
    elmsim::Simulator sim(options);
    std::string error;
    ASSERT_TRUE(sim.start(&error)) << error;
    const TRun run = Run({QStringLiteral("report"), QStringLiteral("--port"),
                          QString::fromStdString(sim.slavePath()), QStringLiteral("--pdf"), Pdf("can.pdf")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString text = PdfText(Pdf("can.pdf"));
    ASSERT_FALSE(text.isEmpty()) << "pdftotext did not read the file";
    const qsizetype tests = text.indexOf(QStringLiteral("Results of On-board Oxygen Sensor Monitorin Tests"));
    const qsizetype snapshot = text.indexOf(QStringLiteral("Snapshot Data"));
    for (const QString& expected :
         {QStringLiteral("Monitor tests: 14 passed, 1 failed, 1 not completed, 1 not read"),
          QStringLiteral("FAIL 7E8: Catalyst Monitor Bank 1 - Test $80: 0.750 ratio (0.000 to 0.500)"),
          // NO DATA names no ECU.
          QStringLiteral("Not read: Misfire Cylinder 3 Data - all tests: no answer to 06A4 (no data)")}) {
        const qsizetype at = text.indexOf(expected);
        EXPECT_GT(at, tests) << expected.toStdString() << "\n" << text.toStdString();
        EXPECT_LT(at, snapshot) << expected.toStdString();
    }
}

TEST_F(CliReportTest, DemoModeNeedsNoInterface) {
    const TRun run =
        Run({QStringLiteral("report"), QStringLiteral("--demo"), QStringLiteral("--pdf"), Pdf("demo.pdf")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString text = PdfText(Pdf("demo.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("VIN: 1G1JC5444R7252367"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("P0125")));
    // No customer asked for, none named.
    EXPECT_FALSE(text.contains(QStringLiteral("Name:")));
}

// The customer table is only read, so one that cannot be written serves as well.
TEST_F(CliReportTest, AReadOnlyCustomerFileNamesTheCustomerAllTheSame) {
    const TReadOnlyFile readOnly(customers_);
    if (!readOnly.Holds())
        GTEST_SKIP() << "this system lets the test write a read-only file";
    const TRun run = Run({QStringLiteral("report"), QStringLiteral("--demo"), QStringLiteral("--pdf"),
                          Pdf("demo.pdf"), QStringLiteral("--customer"), QStringLiteral("8")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(PdfText(Pdf("demo.pdf")).contains(QStringLiteral("Name: Max Muster")));
}

TEST_F(CliReportTest, RefusalsNameWhatIsWrongAndWriteNothing) {
    struct TCase {
        const char* name;
        QStringList args;
        int exitCode;
        const char* says;
    };
    const QString pdf = Pdf("refused.pdf");
    const TCase cases[] = {
        {"no file", {"report", "--demo"}, 2, "--pdf FILE"},
        {"not a number", {"report", "--demo", "--pdf", pdf, "--customer", "seven"}, 2, "customer number"},
        {"no such customer", {"report", "--demo", "--pdf", pdf, "--customer", "9"}, 1, "customer.dbf"},
        {"folder missing", {"report", "--demo", "--pdf", Pdf("no/such/folder/x.pdf")}, 1, "x.pdf"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TRun run = Run(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(c.says))) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(pdf));
    }
    // A customer file that is no table: named, and left as it was.
    QFile junk(customers_);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
    junk.write("Name;Nr\n");
    junk.close();
    const TRun run = Run({QStringLiteral("report"), QStringLiteral("--demo"), QStringLiteral("--pdf"), pdf,
                          QStringLiteral("--customer"), QStringLiteral("7")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("customer.dbf"))) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
    ASSERT_TRUE(junk.open(QIODevice::ReadOnly));
    EXPECT_EQ(junk.readAll(), QByteArray("Name;Nr\n"));
}

}  // namespace
