// Month close on realistic books of 100,000 vouchers whose months stand open (no carry vouchers
// written) with a register of 300 fixed assets: the preview and the close of one month, with its
// depreciation, forced audit and carry voucher. Held against the floor aggregate of the books
// benchmark on the same file in the same run; the ratio is printed last. The reopen between
// iterations is not timed.
#include "local/close/month_close.h"
#include "local/close/period_reopening.h"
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

const QString closeMonth = QStringLiteral("2024-06");

struct OpenBooks {
    QTemporaryDir dir;
    std::unique_ptr<SqliteDatabase> db;
    RealisticBooks books;

    OpenBooks()
    {
        db = openLedgerDatabase(dir.filePath(QStringLiteral("bench.db")));
        books.vouchers = 100000;
        books.monthEndCarry = false;
        books.fixedAssets = 300;
        books.writeInto(*db);
    }

    static OpenBooks &shared()
    {
        static OpenBooks made;
        return made;
    }
};

void Floor(benchmark::State &state)
{
    OpenBooks &b = OpenBooks::shared();
    const QStringList months = PeriodUtil::monthsOfYear(b.books.year);
    for (auto _ : state)
        benchmark::DoNotOptimize(floorAggregate(*b.db, b.books.taxId, months));
}

void MonthClosePreviewAndRun(benchmark::State &state)
{
    OpenBooks &b = OpenBooks::shared();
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

BENCHMARK(Floor)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(MonthClosePreviewAndRun)->Arg(100000)->Unit(benchmark::kMillisecond);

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
