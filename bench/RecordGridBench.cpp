// The trouble code table as the DTC's page shows it: opening the delivered
// table of about two thousand rows, and reading one screenful of cells the way
// the grid paints them while it scrolls.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QString>

#include "records/DbfTable.h"
#include "records/DbfTableModel.h"

namespace {

const QString kTable = QStringLiteral(TORQLYN_DBF_DIR "/dtcmain.dbf");
constexpr int kVisibleRows = 25;

void BM_OpenDeliveredTable(benchmark::State& state) {
    for (auto _ : state) {
        TDbfTable table(kTable);
        table.open();
        benchmark::DoNotOptimize(table.recordCount());
    }
}
BENCHMARK(BM_OpenDeliveredTable)->Unit(benchmark::kMillisecond);

// One repaint of the visible rows at a position spread over the table.
void BM_PaintOneScreen(benchmark::State& state) {
    TDbfTable table(kTable);
    table.open();
    const TDbfTableModel model(table, {QStringLiteral("CODE"), QStringLiteral("DESCRIPTIO")});
    const int rows = model.rowCount();
    int top = 0;
    for (auto _ : state) {
        for (int r = top; r < top + kVisibleRows && r < rows; ++r)
            for (int c = 0; c < 2; ++c) benchmark::DoNotOptimize(model.data(model.index(r, c)));
        top = (top + 397) % qMax(1, rows - kVisibleRows);
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_PaintOneScreen)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
