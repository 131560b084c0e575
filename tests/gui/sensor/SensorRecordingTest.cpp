// The sensor page's recording against the simulator over the real port: the
// file read back has the header and lines of torqlyn-cli watch --csv, one line
// a cycle of the recorded tab; a file that cannot be opened or written gives a
// line that says so and polling goes on. A value that failed says why.
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "SensorPageFixture.h"
#include "SimulatorWindow.h"
#include "j1979/SensorThread.h"
#include "j1979/Units.h"
#include "link/OBD_ComPort.h"
#include "pages/RealTimeView.h"
#include "pages/SensorDataPage.h"
#include "shell/Main.h"
#include "tools/GeneralOptionsPage.h"
#include "widgets/SaveDialog.h"
#include "widgets/StripChart.h"

namespace {

class SensorRecordingTest : public SensorPageTest {
  protected:
    // The window on the simulator, initialised, on the sensor page's Real
    // Time Data tab (engine and road speed).
    void OpenOnSimulator() {
        ASSERT_NO_FATAL_FAILURE(StartSimulatorFor(sim_, options_));
        sim_.setDriveTime(120);
        TfMain& w = Open(options_);
        PressUpdate();
        ASSERT_FALSE(LinkFailed);
        ClickNavigation("btnSensorData");
        page_ = w.SensorDataPage;
        page_->tcSensordata->setCurrentIndex(1);
    }

    elmsim::Simulator sim_{FastSimulator()};
    TMainOptions options_;
};

QStringList FileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

}  // namespace

TEST_F(SensorRecordingTest, RecordsEachCycleInTheFormatOfWatchCsv) {
    ASSERT_NO_FATAL_FAILURE(OpenOnSimulator());
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("drive.csv"));
    TSaveDialogRecorder dialogs({path});
    page_->btnSensorsRecord->click();
    ASSERT_EQ(dialogs.Dialogs().size(), 1);
    EXPECT_EQ(dialogs.Dialogs()[0].DefaultExt, QStringLiteral("csv"));
    ASSERT_TRUE(page_->Recording());
    // The strip names the file; its tooltip has the path.
    EXPECT_EQ(page_->labRecording->text(), QStringLiteral("Recording to drive.csv"));
    EXPECT_EQ(page_->labRecording->toolTip(), QStringLiteral("Recording to ") + path);
    EXPECT_EQ(page_->btnSensorsRecord->text(), TSensorDataPage::strEndRecording);
    EXPECT_FALSE(page_->btnSensorsRecord->accessibleName().isEmpty());

    // The window answers while it records: a timer of the test fires between cycles.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    StartPolling();
    ASSERT_TRUE(WaitCycles(3, 30000));
    EXPECT_GT(ticks, 0);
    if (const QByteArray shots = qgetenv("TORQLYN_SCREENSHOT_DIR"); !shots.isEmpty()) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(
            window_->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/sensor-recording.png")));
    }
    page_->btnSensorsRecord->click();
    EXPECT_FALSE(page_->Recording());
    EXPECT_EQ(page_->btnSensorsRecord->text(), TSensorDataPage::strRecord);
    EXPECT_TRUE(page_->labRecording->text().startsWith(QStringLiteral("Recorded ")))
        << page_->labRecording->text().toStdString();
    page_->btnSensorsStop->click();
    ASSERT_TRUE(WaitStopped());

    const QStringList lines = FileLines(path);
    ASSERT_GE(lines.size(), 4) << lines.join('\n').toStdString();
    // As torqlyn-cli watch --csv -- 0C 0D writes it.
    EXPECT_EQ(lines[0], QStringLiteral("time,Engine RPM [U/min],Vehicle Speed [km/h]"));
    const QRegularExpression line(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3},\\d+,\\d+$"));
    for (const QString& l : lines.mid(1)) EXPECT_TRUE(line.match(l).hasMatch()) << l.toStdString();
    // The car is under way: a line has its engine speed above zero.
    EXPECT_GT(lines.last().section(QLatin1Char(','), 1, 1).toInt(), 0) << lines.last().toStdString();
    EXPECT_TRUE(page_->labRecording->text().contains(QString::number(lines.size() - 1)))
        << page_->labRecording->text().toStdString();
}

// In US units and a German locale the recording heads each column with its
// US unit and writes the values with dots, as watch --csv --units us does.
TEST_F(SensorRecordingTest, RecordsInTheUnitsInUseWithDotsInEveryLocale) {
    struct TRestore {
        ~TRestore() {
            SetUnitSystem(TUnitSystem::Metric);
            QLocale::setDefault(QLocale::c());
        }
    } restore;
    ASSERT_NO_FATAL_FAILURE(OpenOnSimulator());
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    window_->GeneralOptionsPage->rbUS->click();
    ASSERT_EQ(UnitSystem(), TUnitSystem::Us);
    TRealTimeView& view = *page_->RealTimeView;
    view.cbSD3->setCurrentIndex(view.cbSD3->findData(QStringLiteral("05")));
    view.cbSD4->setCurrentIndex(view.cbSD4->findData(QStringLiteral("10")));
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("us.csv"));
    TSaveDialogRecorder dialogs({path});
    page_->btnSensorsRecord->click();
    ASSERT_TRUE(page_->Recording());
    StartPolling();
    ASSERT_TRUE(WaitCycles(3, 30000));
    // The window shows the regional comma; the file has dots.
    EXPECT_TRUE(view.labSD4Value->text().contains(QLatin1Char(',')))
        << view.labSD4Value->text().toStdString();
    page_->btnSensorsRecord->click();
    page_->btnSensorsStop->click();
    ASSERT_TRUE(WaitStopped());
    const QStringList lines = FileLines(path);
    ASSERT_GE(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0],
              QStringLiteral("time,Engine RPM [U/min],Vehicle Speed [mph],Engine Coolant Temperature "
                             "[\u00B0F],Air Flow Rate [lb/min]"));
    const QRegularExpression line(QStringLiteral(
        "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3},\\d+,\\d+,-?\\d+,\\d+\\.\\d\\d$"));
    for (const QString& l : lines.mid(1)) EXPECT_TRUE(line.match(l).hasMatch()) << l.toStdString();
}

// A cancelled dialog records nothing; a file that cannot be made or written
// (a missing folder, a full disk) gives its line, and polling goes on.
TEST_F(SensorRecordingTest, AFileThatCannotBeWrittenSaysSoAndPollingGoesOn) {
    ASSERT_NO_FATAL_FAILURE(OpenOnSimulator());
    const QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("no-such-folder/drive.csv"));
    TSaveDialogRecorder dialogs({std::nullopt, missing});
    page_->btnSensorsRecord->click();
    EXPECT_FALSE(page_->Recording());
    EXPECT_TRUE(page_->labRecording->text().isEmpty());
    page_->btnSensorsRecord->click();
    EXPECT_FALSE(page_->Recording());
    EXPECT_TRUE(
        page_->labRecording->toolTip().startsWith(QStringLiteral("Cannot record to ") + missing + ": "))
        << page_->labRecording->toolTip().toStdString();
    EXPECT_TRUE(page_->labRecording->text().startsWith(QStringLiteral("Cannot record to drive.csv: ")));
    EXPECT_FALSE(QFile::exists(missing));

    // A full disk: a name of the test's folder for /dev/full.
    const QString full = dir.filePath(QStringLiteral("full.csv"));
    if (!QFile::link(QStringLiteral("/dev/full"), full))
        GTEST_SKIP() << "no /dev/full to stand for a full disk";
    dialogs.AddAnswer(full);
    page_->btnSensorsRecord->click();
    // Whether the header or the first line meets the full disk, the
    // recording ends with its line and polling goes on.
    StartPolling();
    ASSERT_TRUE(WaitCycles(2, 30000));
    EXPECT_FALSE(page_->Recording());
    const QString text = page_->labRecording->toolTip();
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("Cannot record to ") + full + ": ") ||
        text.startsWith(QStringLiteral("Recording stopped after 0 line(s): cannot write ") + full + " ("))
        << text.toStdString();
    EXPECT_TRUE(page_->SensorThread->Running());
    page_->btnSensorsStop->click();
    ASSERT_TRUE(WaitStopped());
}

// "Error" alone says nothing: the grid's cell and the Real Time Data panel
// give the reason in their tooltips, and lose it once the value is read again.
TEST_F(SensorRecordingTest, AValueThatFailedGivesItsReason) {
    ASSERT_NO_FATAL_FAILURE(OpenOnSimulator());
    page_->tcSensordata->setCurrentIndex(0);
    elmsim::FaultRule refused;
    refused.kind = elmsim::FaultKind::Status;
    refused.command = "0105*";
    refused.word = "NO DATA";
    sim_.injectFault(refused);
    StartPolling();
    QTableWidget& grid = *page_->SensorDataGrid;
    int coolant = -1;
    for (int r = 0; r < grid.rowCount(); ++r)
        if (grid.item(r, 2)->text() == QLatin1String("05"))
            coolant = r;
    ASSERT_GE(coolant, 0);
    ASSERT_TRUE(WaitUntil([&] { return grid.item(coolant, 4)->text() == QLatin1String("Error"); }, 30000));
    const QString tip = grid.item(coolant, 4)->toolTip();
    EXPECT_TRUE(tip.contains(QLatin1String("NO DATA"))) << tip.toStdString();
    // A value read has no such tooltip.
    EXPECT_TRUE(grid.item(coolant == 0 ? 1 : 0, 4)->toolTip().isEmpty());

    page_->tcSensordata->setCurrentIndex(1);
    TRealTimeView& view = *page_->RealTimeView;
    view.cbSD1->setCurrentIndex(view.cbSD1->findData(QStringLiteral("05")));
    ASSERT_TRUE(WaitUntil([&] { return view.FlatPanel23->text() == QLatin1String("Error"); }, 30000));
    EXPECT_TRUE(view.FlatPanel23->toolTip().startsWith(QLatin1String("Error: ")));
    EXPECT_TRUE(view.FlatPanel23->toolTip().contains(QLatin1String("NO DATA")))
        << view.FlatPanel23->toolTip().toStdString();
    EXPECT_TRUE(view.FlatPanel29->toolTip().isEmpty());

    sim_.clearFaults();
    ASSERT_TRUE(WaitUntil([&] { return view.FlatPanel23->text() != QLatin1String("Error"); }, 30000));
    EXPECT_TRUE(view.FlatPanel23->toolTip().isEmpty());
    page_->btnSensorsStop->click();
    ASSERT_TRUE(WaitStopped());
}

// A third and fourth sensor on the Real Time Data view: polled with the two,
// their values beside their lists, their lines on the chart; the recording
// takes all four.
TEST_F(SensorRecordingTest, TheRealTimeViewShowsUpToFourValues) {
    ASSERT_NO_FATAL_FAILURE(OpenOnSimulator());
    TRealTimeView& view = *page_->RealTimeView;
    EXPECT_EQ(view.cbSD3->currentText(), QStringLiteral("(none)"));
    EXPECT_EQ(view.ShownPids(), (QStringList{"0C", "0D"}));
    view.cbSD3->setCurrentIndex(view.cbSD3->findData(QStringLiteral("05")));
    view.cbSD4->setCurrentIndex(view.cbSD4->findData(QStringLiteral("04")));
    EXPECT_EQ(view.ShownPids(), (QStringList{"0C", "0D", "05", "04"}));
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("four.csv"));
    TSaveDialogRecorder dialogs({path});
    page_->btnSensorsRecord->click();
    ASSERT_TRUE(page_->Recording());
    StartPolling();
    ASSERT_TRUE(WaitCycles(3, 30000));
    EXPECT_TRUE(view.labSD3Value->text().endsWith(QStringLiteral(" \u00B0C")))
        << view.labSD3Value->text().toStdString();
    EXPECT_TRUE(view.labSD4Value->text().endsWith(QStringLiteral(" %")))
        << view.labSD4Value->text().toStdString();
    EXPECT_GT(view.chtRealTime->SampleCount(2), 0);
    EXPECT_GT(view.chtRealTime->SampleCount(3), 0);
    if (const QByteArray shots = qgetenv("TORQLYN_SCREENSHOT_DIR"); !shots.isEmpty()) {
        ASSERT_TRUE(WaitCycles(20, 30000));
        QCoreApplication::processEvents();
        EXPECT_TRUE(
            window_->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/real-time-four.png")));
    }
    page_->btnSensorsRecord->click();
    page_->btnSensorsStop->click();
    ASSERT_TRUE(WaitStopped());
    const QStringList lines = FileLines(path);
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0].count(QLatin1Char(',')), 4) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("time,Engine RPM [U/min],Vehicle Speed [km/h],")))
        << lines[0].toStdString();

    // None again: the chart and the polling drop it.
    view.cbSD4->setCurrentIndex(0);
    EXPECT_EQ(view.ShownPids(), (QStringList{"0C", "0D", "05"}));
    EXPECT_EQ(view.chtRealTime->SeriesName(3), QString());
}
