// Live polling against the simulator (a process of its own, so that its CPU
// is not counted), through the real sensor page, the polling thread and the
// real QSerialPort: cycles per second as a ratio to what the line and the
// chip allow for the same bytes, the program's CPU use while polling, and with
// --fast the exchanges per second (the program's own cost per exchange), the
// page's updates a second and how fast the activity log grows.
//
// Usage: bench_polling [--fast] [--cycles N] [--seconds S] [--chip elm327] [--rows N]
//   --chip elm327: an ELM327 on a CAN car (learnt, grouped requests)
//   --rows N: only the first N supported rows enabled (default: all)
//   --disappear-after N: the simulator's device goes away after N requests;
//     once polling has stopped, the program's CPU over --seconds S (default 3)
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "j1979/ChipFamily.h"
#include "j1979/DashBoard.h"
#include "j1979/EcuMessages.h"
#include "j1979/OBD_J1979.h"
#include "j1979/SensorThread.h"
#include "link/ActivityLog.h"
#include "link/OBD_ComPort.h"
#include "link/OBD_ELM.h"
#include "pages/LcdReadout.h"
#include "pages/PageBitmaps.h"
#include "pages/SensorDataPage.h"

namespace {

constexpr double kBaud = 9600;
// The simulated chip's own waits: the ECU's response delay before each of its
// messages, and the chip's timeout for further ECUs before the prompt.
constexpr double kEcuDelayS = 0.030;
constexpr double kChipTimeoutS = 0.200;

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

// One exchange as the simulator logged it ("  0.5178 > 010C", "  0.5178 < 41 0C 11 CF\r\n\r\n>").
struct TExchangeCost {
    int requests = 0;
    double lineSeconds = 0;  // bytes both ways at 9600 baud, ten bits a byte
    double waitSeconds = 0;  // the ECU's and the chip's waits
};

void AddSimulatorLine(const QString& line, TExchangeCost& cost) {
    QString text = line.trimmed();
    // The simulator puts the line's time in front of it.
    if (!text.isEmpty() && text.front().isDigit())
        text = text.section(QLatin1Char(' '), 1).trimmed();
    if (text.startsWith(QLatin1String("> "))) {
        ++cost.requests;
        cost.lineSeconds += (text.size() - 2 + 1) * 10 / kBaud;  // with its CR
    } else if (text.startsWith(QLatin1String("< "))) {
        QString reply = text.mid(2);
        const int escapes = reply.count(QLatin1String("\\r")) + reply.count(QLatin1String("\\n"));
        cost.lineSeconds += (reply.size() - escapes) * 10 / kBaud;
        reply.replace(QLatin1String("\\n"), QString());
        int messages = 0;
        for (const QString& part : reply.split(QLatin1String("\\r"), Qt::SkipEmptyParts))
            if (part != QLatin1String(">") && !part.startsWith(QLatin1String("NO DATA")))
                ++messages;
        cost.waitSeconds += messages * kEcuDelayS + kChipTimeoutS;
    }
}

qint64 LogBytes() {
    return QFileInfo(LogFilePath()).size();
}

// The requests the log has said were sent so far.
qint64 LoggedRequests() {
    QFile log(LogFilePath());
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    return log.readAll().count(" - S: ");
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool fast = args.contains(QStringLiteral("--fast"));
    int cycles = fast ? 0 : 3;
    double seconds = fast ? 3 : 0;
    if (const qsizetype i = args.indexOf(QStringLiteral("--cycles")); i > 0 && i + 1 < args.size())
        cycles = args[i + 1].toInt();
    if (const qsizetype i = args.indexOf(QStringLiteral("--seconds")); i > 0 && i + 1 < args.size())
        seconds = args[i + 1].toDouble();
    const bool elm327 = args.contains(QStringLiteral("--chip")) &&
                        args.value(args.indexOf(QStringLiteral("--chip")) + 1) == QLatin1String("elm327");
    int disappearAfter = 0;
    if (const qsizetype i = args.indexOf(QStringLiteral("--disappear-after")); i > 0 && i + 1 < args.size())
        disappearAfter = args[i + 1].toInt();
    if (disappearAfter > 0 && seconds <= 0)
        seconds = 3;
    int rowsWanted = 0;
    if (const qsizetype i = args.indexOf(QStringLiteral("--rows")); i > 0 && i + 1 < args.size())
        rowsWanted = args[i + 1].toInt();

    QProcess sim;
    QStringList simArgs = fast ? QStringList{"--fast"} : QStringList{"-v", "--drive-time", "120"};
    if (elm327)
        simArgs << QStringLiteral("--chip") << QStringLiteral("elm327");
    if (disappearAfter > 0)
        simArgs << QStringLiteral("--disappear-after") << QString::number(disappearAfter);
    sim.start(QStringLiteral(TORQLYN_SIM_PATH), simArgs);
    if (!sim.waitForStarted() || !sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "bench_polling: the simulator did not start\n");
        return 1;
    }
    const QString pty = QString::fromLocal8Bit(sim.readLine()).trimmed();

    QTemporaryDir logDir;
    OpenLogFile(logDir.path());
    CreateServiceObjects();
    CreateDashBoard();
    DashBoard->SwitchAllOn();
    CreateComPort();
    ComPort->SetPort(pty);
    ComPort->Open();
    ComPort->ClearBuffer();
    ElmReset();
    ElmEcho(false);
    ElmLinefeeds(false);
    IdentifyChip(ElmVersion());
    if (ChipFamily == TChipFamily::Elm327)
        SetUpProtocol();
    Mode01->Init();
    int rows = 0;
    for (std::size_t i = 0; i < SensorTable->size(); ++i) {
        TSensorData& row = (*SensorTable)[i];
        row.Supported = row.Enabled = Mode01->SupportedPids[static_cast<int>(i)] &&
                                      (rowsWanted == 0 || rows < rowsWanted || !row.Listed);
        rows += row.Listed && row.Enabled ? 1 : 0;
    }
    LinkFailed = false;

    TBitmapSet bitmaps;
    TSensorDataPage page(bitmaps);
    page.SetColumnHeads();
    page.resize(538, 440);
    page.show();

    // The measured span runs from the first shown cycle to the last one.
    TExchangeCost cost;
    bool measuring = false;
    QObject::connect(&sim, &QProcess::readyReadStandardError, [&] {
        sim.setReadChannel(QProcess::StandardError);
        while (sim.canReadLine()) {
            const QString line = QString::fromLocal8Bit(sim.readLine());
            if (measuring)
                AddSimulatorLine(line, cost);
        }
    });
    QElapsedTimer wall;
    double cpuStart = 0;
    int firstCount = 0;
    qint64 logStart = 0;
    qint64 requestsStart = 0;
    QEventLoop loop;
    QTimer watch;
    watch.setInterval(fast ? 20 : 100);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const int count = page.labCounter->Text().toInt();
        if (!measuring && count >= 1) {
            measuring = true;
            firstCount = count;
            wall.start();
            cpuStart = CpuSeconds();
            logStart = LogBytes();
            requestsStart = LoggedRequests();
        }
        if (measuring && ((cycles > 0 && count - firstCount >= cycles) ||
                          (seconds > 0 && wall.elapsed() >= seconds * 1000))) {
            watch.stop();
            loop.quit();
        }
    });
    if (disappearAfter > 0) {
        // The device goes away during polling; what counts is the time after
        // polling has stopped, until "Update" would be pressed.
        page.btnSensorsRead->click();
        while (page.SensorThread->Running())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QElapsedTimer after;
        after.start();
        const double cpuAfter = CpuSeconds();
        QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
        loop.exec();
        const double idle = after.elapsed() / 1000.0;
        const double used = CpuSeconds() - cpuAfter;
        std::printf("polling stopped (the device went away after %d requests)\n", disappearAfter);
        std::printf("program CPU after it: %.3f s of %.2f s = %.2f %% of one core\n", used, idle,
                    100 * used / idle);
        CloseComPort();
        ReleaseDashBoard();
        ReleaseServiceObjects();
        CloseLogFile();
        sim.terminate();
        sim.waitForFinished(3000);
        return 0;
    }
    watch.start();
    page.btnSensorsRead->click();
    loop.exec();
    const double elapsed = wall.elapsed() / 1000.0;
    const double cpu = CpuSeconds() - cpuStart;
    const int shown = page.labCounter->Text().toInt() - firstCount;
    const qint64 logged = LogBytes() - logStart;
    const qint64 requests = LoggedRequests() - requestsStart;
    page.SensorThread->Stop();
    while (page.SensorThread->Running()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();

    std::printf("rows polled per cycle: %d\n", rows);
    std::printf("cycles shown: %d in %.2f s: %.3f cycles/s\n", shown, elapsed, shown / elapsed);
    std::printf("program CPU while polling: %.2f s of %.2f s = %.2f %% of one core\n", cpu, elapsed,
                100 * cpu / elapsed);
    std::printf("requests (as the log says): %lld: %.1f a second\n", static_cast<long long>(requests),
                static_cast<double>(requests) / elapsed);
    std::printf("activity log: %lld bytes: %.1f kB a second\n", static_cast<long long>(logged),
                static_cast<double>(logged) / elapsed / 1000);
    if (fast) {
        const double exchanges = static_cast<double>(requests);
        std::printf("exchanges: %.0f: %.0f exchanges/s, %.1f us each\n", exchanges, exchanges / elapsed,
                    1e6 * elapsed / exchanges);
    } else if (cost.requests > 0) {
        // The requests the simulator saw in the span, scaled to the cycles shown.
        const double perRequest = (cost.lineSeconds + cost.waitSeconds) / cost.requests;
        const double idealCycle = perRequest * rows;
        const double lineOnly = cost.lineSeconds / cost.requests * rows;
        std::printf("line and chip per cycle: %.3f s (bytes %.3f s, waits %.3f s)\n", idealCycle, lineOnly,
                    idealCycle - lineOnly);
        std::printf("measured per cycle: %.3f s: ratio %.3f\n", elapsed / shown,
                    idealCycle / (elapsed / shown));
    }
    CloseComPort();
    ReleaseDashBoard();
    ReleaseServiceObjects();
    CloseLogFile();
    sim.terminate();
    sim.waitForFinished(3000);
    return 0;
}
