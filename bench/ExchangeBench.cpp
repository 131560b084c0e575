// What one exchange costs the program itself: over a pseudo-terminal whose
// peer answers at once, against the simulator beside a bare client's round
// trip, and from the demo responder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

#include "BareClient.h"
#include "PtyPeer.h"
#include "link/ActivityLog.h"
#include "link/DemoResponder.h"
#include "link/OBD_ComPort.h"

namespace {

constexpr char kReply[] = "41 00 BE 1F E8 11\r\r>";
constexpr int kRequestBytes = 5;  // "0100" and CR

// The time the same bytes need on the ELM323's 9600-baud line (ten bits a byte).
double lineMicroseconds(int bytes) {
    return bytes * 10.0 / 9600.0 * 1e6;
}

void BM_ExchangeOverPty(benchmark::State& state) {
    QTemporaryDir dir;
    OpenLogFile(dir.path());
    TPtyPeer peer(kReply);
    CreateComPort();
    ComPort->SetPort(QString::fromStdString(peer.path()));
    ComPort->Open();
    DemoMode = false;
    for (auto _ : state) benchmark::DoNotOptimize(Exchange(QStringLiteral("0100")));
    state.counters["line_us"] = lineMicroseconds(kRequestBytes + static_cast<int>(sizeof kReply) - 1);
    CloseComPort();
    CloseLogFile();
}
BENCHMARK(BM_ExchangeOverPty)->Unit(benchmark::kMicrosecond)->UseRealTime();

#ifdef TORQLYN_SIM_PATH
// The simulator as a process of its own, without a line's pace (its CPU is
// not the program's), on a pseudo-terminal in dir.
class TSimulator {
  public:
    explicit TSimulator(const QTemporaryDir& dir) : link_(dir.filePath(QStringLiteral("pty"))) {
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start(QStringLiteral(TORQLYN_SIM_PATH),
                       {QStringLiteral("--fast"), QStringLiteral("--chip"), QStringLiteral("elm327"),
                        QStringLiteral("--link"), link_});
        process_.waitForStarted();
        for (int i = 0; i < 200 && !QFileInfo::exists(link_); ++i) QThread::msleep(10);
    }
    ~TSimulator() {
        process_.terminate();
        process_.waitForFinished();
    }
    const QString& link() const { return link_; }

  private:
    QString link_;
    QProcess process_;
};

// One Exchange("010C1") against the simulator, set up as the companion sets
// up an ELM327 for polling: the figure to hold beside the bare client's.
// CPU time: the whole process's (the port's thread included) per exchange.
void BM_ExchangeWithSimulator(benchmark::State& state) {
    QTemporaryDir dir;
    OpenLogFile(dir.path());
    TSimulator sim(dir);
    CreateComPort();
    ComPort->SetPort(sim.link());
    ComPort->Open();
    DemoMode = false;
    for (const char* command : {"ATZ", "ATE0", "ATL0", "ATSP0", "0100", "ATH1"})
        Exchange(QString::fromLatin1(command));
    for (auto _ : state) benchmark::DoNotOptimize(Exchange(QStringLiteral("010C1")));
    CloseComPort();
    CloseLogFile();
}
BENCHMARK(BM_ExchangeWithSimulator)->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime();

// The yardstick: the same request by a bare client (write, poll, read up to
// the prompt, the value parsed), no thread, no log.
void BM_BareClientWithSimulator(benchmark::State& state) {
    QTemporaryDir dir;
    TSimulator sim(dir);
    const int fd = bare_open(sim.link().toLocal8Bit().constData());
    if (fd < 0 || bare_set_up(fd) < 0) {
        state.SkipWithError("the simulator does not answer");
        return;
    }
    char reply[4096];
    for (auto _ : state) {
        if (bare_exchange(fd, "010C1", reply, sizeof reply) < 0) {
            state.SkipWithError("no answer");
            break;
        }
        benchmark::DoNotOptimize(bare_parse_rpm(reply));
    }
    ::close(fd);
}
BENCHMARK(BM_BareClientWithSimulator)->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime();
#endif

void BM_CleanReply(benchmark::State& state) {
    const QByteArray raw = "41 00 BE 1F E8 11\r41 00 80 00 00 01\r\r>";
    for (auto _ : state) benchmark::DoNotOptimize(CleanReply(raw));
}
BENCHMARK(BM_CleanReply)->Unit(benchmark::kNanosecond);

void BM_DemoExchange(benchmark::State& state) {
    QTemporaryDir dir;
    OpenLogFile(dir.path());
    DemoMode = true;
    DemoDelayMs = static_cast<int>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(Exchange(QStringLiteral("0105")));
    DemoMode = false;
    DemoDelayMs = 50;
    CloseLogFile();
}
BENCHMARK(BM_DemoExchange)->Arg(50)->Arg(0)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
