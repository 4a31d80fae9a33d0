// What the workbench reads from the books on every load, on 100,000 vouchers of one company over a
// year among 50 client companies: the to-do table rebuilt for a month (pending postings and
// unaudited vouchers of every company), the companies and the to-dos. Held against the floor
// aggregate of the books benchmark in the same run; the ratio is printed last.
#include "local/companies/company_rows.h"
#include "local/companies/company_upsert.h"
#include "local/db/sqlite_database.h"
#include "local/todos/workbench_todos.h"
#include "support/bench_ledger.h"

namespace {

constexpr int kWorkbenchCompanies = 50;

// The books of the first company beside the other companies of the user, every third with a
// posting task still waiting.
struct WorkbenchBooks : BenchLedger {
    WorkbenchBooks() : BenchLedger(RealisticBooks{.vouchers = 100000})
    {
        for (int n = 0; n < kWorkbenchCompanies; ++n) {
            CompanyUpsert company;
            company.taxId = n == 0 ? books.taxId : QStringLiteral("91330100BENCH%1").arg(n, 4, 10, QLatin1Char('0'));
            company.companyName = QStringLiteral("客户企业%1号").arg(n, 2, 10, QLatin1Char('0'));
            company.taxType = QStringLiteral("小规模纳税人");
            CompanyRows::upsert(*db, company, std::nullopt);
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
    runFloor(state, WorkbenchBooks::shared());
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
    return runBenchmarksAgainstFloor(argc, argv, {"100000"});
}
