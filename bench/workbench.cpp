// What the workbench reads from the books on every load, on 100,000 vouchers of one company over a
// year among 50 client companies: the to-do table rebuilt for a month (pending postings and
// unaudited vouchers of every company), the companies and the to-dos. Held against the floor
// aggregate of the books benchmark in the same run; the ratio is printed last.
#include "local/companies/company_rows.h"
#include "local/companies/company_upsert.h"
#include "local/db/ledger_schema.h"
#include "local/db/sqlite_database.h"
#include "local/todos/workbench_todos.h"
#include "support/floor.h"
#include "support/realistic_books.h"
#include "util/period_util.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kWorkbenchCompanies = 50;

struct WorkbenchBooks {
    QTemporaryDir dir;
    std::unique_ptr<SqliteDatabase> db;
    RealisticBooks books;

    WorkbenchBooks()
    {
        db = openLedgerDatabase(dir.filePath(QStringLiteral("bench.db")));
        books.vouchers = 100000;
        books.writeInto(*db);
        for (int n = 0; n < kWorkbenchCompanies; ++n) {
            CompanyUpsert company;
            company.taxId = n == 0 ? books.taxId : QStringLiteral("91330100BENCH%1").arg(n, 4, 10, QLatin1Char('0'));
            company.companyName = QStringLiteral("客户企业%1号").arg(n, 2, 10, QLatin1Char('0'));
            company.taxType = QStringLiteral("小规模纳税人");
            CompanyRows::upsert(*db, company, std::nullopt);
            // Every third company has a posting task still waiting.
            if (n % 3 == 0)
                db->insert(QStringLiteral("local_posting_tasks"), {{"posting_id", QStringLiteral("P-%1").arg(n)},
                                                                   {"tax_id", company.taxId},
                                                                   {"status", 0},
                                                                   {"updated_at", "2024-06-01T09:00:00.000"}});
        }
    }

    static WorkbenchBooks &shared()
    {
        static WorkbenchBooks made;
        return made;
    }
};

void Floor(benchmark::State &state)
{
    WorkbenchBooks &b = WorkbenchBooks::shared();
    const QStringList months = PeriodUtil::monthsOfYear(b.books.year);
    for (auto _ : state)
        benchmark::DoNotOptimize(floorAggregate(*b.db, b.books.taxId, months));
}

// One load of the workbench from the books; the declaration states come from the server.
void WorkbenchLocalLoad(benchmark::State &state)
{
    WorkbenchBooks &b = WorkbenchBooks::shared();
    const QString period = QStringLiteral("%1-06").arg(b.books.year);
    std::size_t shown = 0;
    for (auto _ : state) {
        WorkbenchTodos::refresh(*b.db, period);
        shown = CompanyRows::list(*b.db).size() + WorkbenchTodos::list(*b.db).size();
        benchmark::DoNotOptimize(shown);
    }
    state.counters["rows"] = double(shown);
}

BENCHMARK(Floor)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(WorkbenchLocalLoad)->Arg(100000)->Unit(benchmark::kMillisecond);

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
