// What the vouchers screen reads on 100,000 vouchers of one company over a year (about 8,300 a
// month, the heaviest month a bookkeeper will open): the live vouchers of one month with their lines
// and the audit log of the first, a search inside that month, and a whole-year range. The list itself
// paints only the rows in view, so these reads are the screen's cost.
#include "local/audit/audit_log.h"
#include "local/db/sqlite_database.h"
#include "local/vouchers/voucher_reads.h"
#include "support/bench_ledger.h"
#include "util/period_util.h"

#include <benchmark/benchmark.h>

namespace {

// One load of the screen: the list of the range (keyword as typed) and the first voucher's log.
std::size_t loadScreen(BenchLedger &b, const QString &keyword, const QStringList &months)
{
    const std::vector<LocalVoucher> vouchers = Vouchers::listVouchers(*b.db, b.books.taxId, keyword, std::nullopt, months);
    if (!vouchers.empty()) {
        const std::vector<AuditLogItem> logs = listAuditLogs(*b.db, 30, QStringLiteral("voucher"), b.books.taxId,
                                                             QString::number(vouchers.front().id));
        benchmark::DoNotOptimize(logs.size());
    }
    return vouchers.size();
}

void run(benchmark::State &state, const QString &keyword, const QStringList &months)
{
    BenchLedger &b = benchLedgerOf(100000);
    std::size_t listed = 0;
    for (auto _ : state)
        listed = loadScreen(b, keyword, months);
    state.counters["vouchers_listed"] = double(listed);
}

void BM_OpenOneMonth(benchmark::State &state)
{
    run(state, QString(), {QStringLiteral("2024-06")});
}
BENCHMARK(BM_OpenOneMonth)->Unit(benchmark::kMillisecond)->UseRealTime();

// A summary found once a month: every voucher of the month is looked at, few are read.
void BM_SearchOneMonthRareText(benchmark::State &state)
{
    run(state, QStringLiteral("损益"), {QStringLiteral("2024-06")});
}
BENCHMARK(BM_SearchOneMonthRareText)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SearchOneMonthByNumber(benchmark::State &state)
{
    run(state, QStringLiteral("记-120"), {QStringLiteral("2024-06")});
}
BENCHMARK(BM_SearchOneMonthByNumber)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenWholeYear(benchmark::State &state)
{
    run(state, QString(), PeriodUtil::monthsOfYear(2024));
}
BENCHMARK(BM_OpenWholeYear)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
