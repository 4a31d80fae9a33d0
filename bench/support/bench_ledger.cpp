#include "support/bench_ledger.h"

#include "local/db/ledger_schema.h"
#include "local/db/sqlite_database.h"
#include "support/floor.h"
#include "util/period_util.h"

#include <cstdio>
#include <map>

BenchLedger::BenchLedger(RealisticBooks written) : books(std::move(written))
{
    db = openLedgerDatabase(dir.filePath(QStringLiteral("bench.db")));
    books.writeInto(*db);
}

BenchLedger::~BenchLedger() = default;

BenchLedger &benchLedgerOf(int vouchers)
{
    static std::map<int, std::unique_ptr<BenchLedger>> made;
    std::unique_ptr<BenchLedger> &entry = made[vouchers];
    if (!entry)
        entry = std::make_unique<BenchLedger>(RealisticBooks{.vouchers = vouchers});
    return *entry;
}

void runFloor(benchmark::State &state, BenchLedger &ledger)
{
    runFloor(state, *ledger.db, ledger.books);
}

void runFloor(benchmark::State &state, SqliteDatabase &db, const RealisticBooks &books)
{
    const QStringList months = PeriodUtil::monthsOfYear(books.year);
    for (auto _ : state)
        benchmark::DoNotOptimize(floorAggregate(db, books.taxId, months));
}

int runBenchmarksAgainstFloor(int argc, char **argv, const std::vector<std::string> &sizes)
{
    benchmark::Initialize(&argc, argv);
    FloorRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios(sizes);
    std::printf("peak memory: %.1f MB\n", double(peakResidentKb()) / 1024.0);
    benchmark::Shutdown();
    return 0;
}
