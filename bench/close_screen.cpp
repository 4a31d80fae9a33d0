// The period close screen's load on realistic books of 100,000 vouchers: the month preview, the
// year preview with the earlier year's, and the closed months, as the screen asks for them when it
// opens on a month of an open year. Held against the floor aggregate of the books benchmark on the
// same file in the same run; the ratio is printed last.
#include "local/close/month_close.h"
#include "local/close/period_states.h"
#include "local/close/year_close.h"
#include "local/db/ledger_schema.h"
#include "local/db/sqlite_database.h"
#include "support/floor.h"
#include "support/realistic_books.h"
#include "util/period_util.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

struct CloseScreenBooks {
    QTemporaryDir dir;
    std::unique_ptr<SqliteDatabase> db;
    RealisticBooks books;

    CloseScreenBooks()
    {
        db = openLedgerDatabase(dir.filePath(QStringLiteral("bench.db")));
        books.vouchers = 100000;
        books.writeInto(*db);
    }

    static CloseScreenBooks &shared()
    {
        static CloseScreenBooks made;
        return made;
    }
};

void Floor(benchmark::State &state)
{
    CloseScreenBooks &b = CloseScreenBooks::shared();
    const QStringList months = PeriodUtil::monthsOfYear(b.books.year);
    for (auto _ : state)
        benchmark::DoNotOptimize(floorAggregate(*b.db, b.books.taxId, months));
}

void CloseScreenLoad(benchmark::State &state)
{
    CloseScreenBooks &b = CloseScreenBooks::shared();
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
    benchmark::Initialize(&argc, argv);
    FloorRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios({"100000"});
    std::printf("peak memory: %.1f MB\n", double(peakResidentKb()) / 1024.0);
    benchmark::Shutdown();
    return 0;
}
