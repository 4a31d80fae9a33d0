// What the vouchers screen reads on 100,000 vouchers of one company over a year (about 8,300 a
// month, the heaviest month a bookkeeper will open; ORVANE_BENCH_VOUCHERS sets another size): the
// live vouchers of one month with their lines and the audit log of the first, a search inside that
// month, and a whole-year range, each read whole as the batch actions read them. The screen itself
// opens a range with its count and first page and reads further pages as the user scrolls
// (OpenWholeYearFirstPage, with the growth of the peak memory it costs; a page halfway down the
// year, which should cost the same at any size of the books; every page of the year, beside the
// whole year read at once). The list paints only the rows in view, so these reads are the screen's cost.
#include "local/audit/audit_log.h"
#include "local/db/sqlite_database.h"
#include "local/vouchers/voucher_list_pages.h"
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
    BenchLedger &b = benchLedgerOf(benchVouchers(100000));
    std::size_t listed = 0;
    for (auto _ : state)
        listed = loadScreen(b, keyword, months);
    state.counters["vouchers_listed"] = double(listed);
}

// The screen's own opening of a year: the count, the first page, and the ids of the whole list as
// "全选" reads them; then pages to the tenth as a user scrolling down reads them.
void BM_OpenWholeYearFirstPage(benchmark::State &state)
{
    BenchLedger &b = benchLedgerOf(benchVouchers(100000));
    const VoucherListFilter year{b.books.taxId, std::nullopt, PeriodUtil::monthsOfYear(b.books.year)};
    constexpr int pageSize = 200;
    VoucherListOpening opening;
    const double growth = peakGrowthMb([&] {
        for (auto _ : state) {
            opening = VoucherListPages::open(*b.db, year, pageSize, std::nullopt, {});
            benchmark::DoNotOptimize(opening.first.vouchers.size());
        }
        std::optional<VoucherListPosition> next = opening.first.next;
        for (int page = 1; page < 10 && next; ++page)
            next = VoucherListPages::readPage(*b.db, year, next, pageSize).next;
        benchmark::DoNotOptimize(VoucherListPages::listIds(*b.db, year).size());
    });
    state.counters["vouchers_listed"] = double(opening.count);
    state.counters["peak_growth_MB"] = growth;
}
BENCHMARK(BM_OpenWholeYearFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// Where the list stands halfway down the year: the position after its middle voucher.
VoucherListPosition midwayOfYear(BenchLedger &b, const VoucherListFilter &year)
{
    const qint64 count = VoucherListPages::countVouchers(*b.db, year);
    const std::optional<SqlRow> middle = b.db->queryOne(
        QStringLiteral("SELECT period, voucher_no, id FROM local_vouchers WHERE tax_id = ? AND voided = 0 AND period LIKE ?"
                       " ORDER BY period DESC, voucher_no DESC, id DESC LIMIT 1 OFFSET ?"),
        {b.books.taxId, QString(QString::number(b.books.year) + QStringLiteral("-%")), count / 2});
    return {middle->text(QStringLiteral("period")), middle->integer(QStringLiteral("voucher_no")),
            middle->integer(QStringLiteral("id"))};
}

// One page read halfway down the year, as a user scrolling far reads it: its cost should not grow
// with the books.
void BM_YearPageMidway(benchmark::State &state)
{
    BenchLedger &b = benchLedgerOf(benchVouchers(100000));
    const VoucherListFilter year{b.books.taxId, std::nullopt, PeriodUtil::monthsOfYear(b.books.year)};
    const VoucherListPosition midway = midwayOfYear(b, year);
    for (auto _ : state)
        benchmark::DoNotOptimize(VoucherListPages::readPage(*b.db, year, midway, 200).vouchers.size());
}
BENCHMARK(BM_YearPageMidway)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every page of the year from the first to the last, as a user scrolling to the end reads them:
// beside BM_OpenWholeYear, which reads the same vouchers at once.
void BM_YearEveryPage(benchmark::State &state)
{
    BenchLedger &b = benchLedgerOf(benchVouchers(100000));
    const VoucherListFilter year{b.books.taxId, std::nullopt, PeriodUtil::monthsOfYear(b.books.year)};
    std::size_t listed = 0;
    for (auto _ : state) {
        listed = 0;
        std::optional<VoucherListPosition> next;
        do {
            const VoucherListPage page = VoucherListPages::readPage(*b.db, year, next, 200);
            listed += page.vouchers.size();
            next = page.next;
        } while (next);
    }
    state.counters["vouchers_listed"] = double(listed);
}
BENCHMARK(BM_YearEveryPage)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    run(state, QString(), PeriodUtil::monthsOfYear(benchLedgerOf(benchVouchers(100000)).books.year));
}
BENCHMARK(BM_OpenWholeYear)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
