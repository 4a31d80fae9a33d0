// Month close on realistic books of 100,000 vouchers (ORVANE_BENCH_VOUCHERS sets another size) whose months stand open (no carry vouchers
// written) with a register of 300 fixed assets: the preview and the close of one month, with its
// depreciation, forced audit and carry voucher. Held against the floor aggregate of the books
// benchmark on the same file in the same run; the ratio is printed last. The reopen between
// iterations is not timed.
#include "local/close/month_close.h"
#include "local/close/period_reopening.h"
#include "support/bench_ledger.h"

namespace {

const QString closeMonth = QStringLiteral("2024-06");

BenchLedger &openBooks()
{
    static BenchLedger made(RealisticBooks{.vouchers = benchVouchers(100000), .monthEndCarry = false, .fixedAssets = 300});
    return made;
}

void Floor(benchmark::State &state)
{
    runFloor(state, openBooks());
}

void MonthClosePreviewAndRun(benchmark::State &state)
{
    BenchLedger &b = openBooks();
    for (auto _ : state) {
        benchmark::DoNotOptimize(MonthClose::preview(*b.db, b.books.taxId, closeMonth));
        const ImportPostingResult result = MonthClose::run(*b.db, closeMonth, b.books.taxId, true);
        if (!result.created || !result.message.startsWith(QStringLiteral("已计提折旧")))
            state.SkipWithError(result.message.toStdString().c_str());
        state.PauseTiming();
        PeriodReopening::reopenPeriod(*b.db, b.books.taxId, closeMonth);
        state.ResumeTiming();
    }
}

// The preview alone, with the growth of the peak memory it costs above the open books.
void MonthClosePreview(benchmark::State &state)
{
    BenchLedger &b = openBooks();
    const double growth = peakGrowthMb([&] {
        for (auto _ : state)
            benchmark::DoNotOptimize(MonthClose::preview(*b.db, b.books.taxId, closeMonth));
    });
    state.counters["peak_growth_MB"] = growth;
}

BENCHMARK(Floor)->Arg(benchVouchers(100000))->Unit(benchmark::kMillisecond);
BENCHMARK(MonthClosePreview)->Arg(benchVouchers(100000))->Unit(benchmark::kMillisecond);
BENCHMARK(MonthClosePreviewAndRun)->Arg(benchVouchers(100000))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarksAgainstFloor(argc, argv, {std::to_string(benchVouchers(100000))});
}
