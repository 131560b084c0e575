// What one exchange costs the program itself: over a pseudo-terminal whose
// peer answers at once, and from the demo responder.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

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
