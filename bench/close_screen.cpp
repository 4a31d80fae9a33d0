// The period close screen's load on realistic books of 100,000 vouchers: the month preview, the
// year preview with the earlier year's, and the closed months, as the screen asks for them when it
// opens on a month of an open year. Held against the floor aggregate of the books benchmark on the
// same file in the same run; the ratio is printed last.
#include "local/close/month_close.h"
#include "local/close/period_states.h"
#include "local/close/year_close.h"
#include "local/db/sqlite_database.h"
#include "support/bench_ledger.h"

namespace {

void Floor(benchmark::State &state)
{
    runFloor(state, benchLedgerOf(100000));
}

void CloseScreenLoad(benchmark::State &state)
{
    BenchLedger &b = benchLedgerOf(100000);
    const QString period = QString::number(b.books.year) + QStringLiteral("-06");
    const QString earlierDecember = QString::number(b.books.year - 1) + QStringLiteral("-12");
    for (auto _ : state) {
        benchmark::DoNotOptimize(MonthClose::preview(*b.db, b.books.taxId, period));
        const YearClosePreview year = YearClose::preview(*b.db, b.books.taxId, period);
        if (!year.yearClosed)
            benchmark::DoNotOptimize(YearClose::preview(*b.db, b.books.taxId, earlierDecember));
        benchmark::DoNotOptimize(PeriodStates::listClosedPeriods(*b.db, b.books.taxId));
    }
}

BENCHMARK(Floor)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(CloseScreenLoad)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarksAgainstFloor(argc, argv, {"100000"});
}
