/*
 * Opens or writes the books that benchmarks run on, and drives the run itself. The environment can
 * set their size and the folder they are kept in. Each size is built on first request and its open
 * database shared with later callers, so rows one benchmark adds are there for the next. Ratios
 * are printed after the benchmarks have run, from the times the reporter collected.
 */
#include "support/bench_ledger.h"

#include "local/db/ledger_schema.h"
#include "local/db/sqlite_database.h"
#include "support/floor.h"
#include "util/period_util.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <map>

BenchLedger::BenchLedger(RealisticBooks written) : books(std::move(written))
{
    const QString path = benchBooksFile(dir, books);
    const QString writing = path + QStringLiteral(".writing");
    if (QFile::exists(path)) {
        // Opened as it stands, with any rows earlier runs added to it.
        db = openLedgerDatabase(path);
        return;
    }
    // Written under another name first: a run stopped while writing leaves no half-written books.
    QFile::remove(writing);
    db = openLedgerDatabase(writing);
    books.writeInto(*db);
    // Closed before the rename, so that no connection is still open under the old name.
    db.reset();
    QFile::rename(writing, path);
    db = openLedgerDatabase(path);
}

int benchVouchers(int usual)
{
    // An unset or non-numeric variable reads as 0, which like a negative value gives the usual
    // size.
    const int set = qEnvironmentVariableIntValue("ORVANE_BENCH_VOUCHERS");
    return set > 0 ? set : usual;
}

QString benchBooksFile(const QTemporaryDir &runDir, const RealisticBooks &books)
{
    const QString kept = qEnvironmentVariable("ORVANE_BENCH_BOOKS_DIR");
    if (kept.isEmpty())
        return runDir.filePath(QStringLiteral("bench.db"));
    QDir().mkpath(kept);
    const QString name = QStringLiteral("books-%1-%2-%3-%4-%5-%6-%7.db")
                             .arg(books.taxId)
                             .arg(books.year)
                             .arg(books.vouchers)
                             .arg(books.seed)
                             .arg(int(books.monthEndCarry))
                             .arg(books.fixedAssets)
                             .arg(int(books.fullBooks));
    return QDir(kept).filePath(name);
}

// Defaulted here because the header only forward-declares SqliteDatabase, and unique_ptr needs the
// complete type to delete it.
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
