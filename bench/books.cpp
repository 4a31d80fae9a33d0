// The account books and the three statements on realistic books of 10,000 and 100,000 vouchers
// (ORVANE_BENCH_VOUCHERS runs one other size instead),
// against the floor of the bare SQLite aggregate over the same rows (debit and credit per code for
// the year). The ratios to that floor, taken in the same run, and the peak memory are printed last.
// Ratios use CPU time: on a shared, loaded machine wall time mostly measures the waiting.
#include "local/books/detail_ledger.h"
#include "local/books/general_ledger.h"
#include "local/books/subject_balance_table.h"
#include "local/db/sqlite_database.h"
#include "local/statements/balance_sheet.h"
#include "local/statements/cash_flow_statement.h"
#include "local/statements/income_statement.h"
#include "local/statements/statement_reads.h"
#include "support/bench_ledger.h"
#include "util/period_util.h"

#include <benchmark/benchmark.h>

namespace {

const QStringList yearMonths = PeriodUtil::monthsOfYear(2024);

void Floor(benchmark::State &state)
{
    runFloor(state, benchLedgerOf(int(state.range(0))));
}

void SubjectBalanceMonth(benchmark::State &state)
{
    BenchLedger &b = benchLedgerOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(subjectBalanceSheet(*b.db, {QStringLiteral("2024-06")}, b.books.taxId));
}

void SubjectBalanceYear(benchmark::State &state)
{
    BenchLedger &b = benchLedgerOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(subjectBalanceSheet(*b.db, yearMonths, b.books.taxId));
}

void GeneralLedgerYear(benchmark::State &state)
{
    BenchLedger &b = benchLedgerOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(generalLedgerSheet(*b.db, yearMonths, b.books.taxId));
}

// The bank deposits with all their accounts: the busiest code of the books.
void DetailLedgerYear(benchmark::State &state)
{
    BenchLedger &b = benchLedgerOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(detailLedger(*b.db, QStringLiteral("1002"), yearMonths, b.books.taxId));
}

void threeStatements(benchmark::State &state, const QString &period, ReportGranularity granularity)
{
    BenchLedger &b = benchLedgerOf(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(buildIncomeStatement(*b.db, period, granularity, b.books.taxId));
        benchmark::DoNotOptimize(buildBalanceSheet(*b.db, period, granularity, b.books.taxId));
        benchmark::DoNotOptimize(buildCashFlowStatement(*b.db, period, granularity, b.books.taxId));
    }
}

// December: the month whose statements read the most.
void StatementsMonth(benchmark::State &state)
{
    threeStatements(state, QStringLiteral("2024-12"), ReportGranularity::month);
}

// The same three of December as a month's statements are read together: the year once for all.
void StatementsMonthOnePass(benchmark::State &state)
{
    BenchLedger &b = benchLedgerOf(int(state.range(0)));
    const QString december = QStringLiteral("2024-12");
    const ReportGranularity month = ReportGranularity::month;
    for (auto _ : state)
        benchmark::DoNotOptimize(readStatements(*b.db, b.books.taxId,
                                                {.incomeStatements = {{december, month}},
                                                 .balanceSheets = {{december, month}},
                                                 .incomeMonthColumns = {},
                                                 .cashFlowStatements = {{december, month}}}));
}

void StatementsQuarter(benchmark::State &state)
{
    threeStatements(state, QStringLiteral("2024-12"), ReportGranularity::quarter);
}

void StatementsYear(benchmark::State &state)
{
    threeStatements(state, QStringLiteral("2024-12"), ReportGranularity::year);
}

// Each statement of December alone, to see where the month's time goes.
void IncomeMonth(benchmark::State &state)
{
    BenchLedger &b = benchLedgerOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(buildIncomeStatement(*b.db, QStringLiteral("2024-12"), ReportGranularity::month, b.books.taxId));
}

void BalanceSheetMonth(benchmark::State &state)
{
    BenchLedger &b = benchLedgerOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(buildBalanceSheet(*b.db, QStringLiteral("2024-12"), ReportGranularity::month, b.books.taxId));
}

void CashFlowMonth(benchmark::State &state)
{
    BenchLedger &b = benchLedgerOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(buildCashFlowStatement(*b.db, QStringLiteral("2024-12"), ReportGranularity::month, b.books.taxId));
}

std::vector<std::string> sizeNames()
{
    if (benchVouchers(0) > 0)
        return {std::to_string(benchVouchers(0))};
    return {"10000", "100000"};
}

void sizes(benchmark::internal::Benchmark *b)
{
    for (const std::string &size : sizeNames())
        b->Arg(std::stoi(size));
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(Floor)->Apply(sizes);
BENCHMARK(SubjectBalanceMonth)->Apply(sizes);
BENCHMARK(SubjectBalanceYear)->Apply(sizes);
BENCHMARK(GeneralLedgerYear)->Apply(sizes);
BENCHMARK(DetailLedgerYear)->Apply(sizes);
BENCHMARK(StatementsMonth)->Apply(sizes);
BENCHMARK(StatementsMonthOnePass)->Apply(sizes);
BENCHMARK(StatementsQuarter)->Apply(sizes);
BENCHMARK(StatementsYear)->Apply(sizes);
BENCHMARK(IncomeMonth)->Apply(sizes);
BENCHMARK(BalanceSheetMonth)->Apply(sizes);
BENCHMARK(CashFlowMonth)->Apply(sizes);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarksAgainstFloor(argc, argv, sizeNames());
}
