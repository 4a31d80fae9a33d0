// The agent's reads of realistic books of 100,000 vouchers (ORVANE_BENCH_VOUCHERS sets another size): the entities of the ledger query tool that
// read volume (vouchers, ledgers, balances, statement lines, invoices, bank flows, open items, assets,
// the roster) as an agent step runs them, through the ledger's worker, and the checks of
// one month as the runner runs them on the worker, beside the month's voucher list they stand on.
// The books also hold a year of bank flows, open items, invoices, fixed assets and a roster, and
// other companies beside this one, so that no check finds nothing to read. Every built check of the
// table runs one after another through the runner, and the risk overview alone, each cold (nothing
// kept from the round before) and warm (with the ledger's kept month reads); so do the thirty checks
// of a review before the close. Single checks run cold and warm too; the month reads they share are
// timed alone. The floor (the year's debit and credit per code) is taken in the same run on the same
// file; the ratios to it and the peak memory are printed last.
#include "agent/queries/local_agent_ledger_query.h"
#include "local/books/subject_balance_table.h"
#include "agent/checks/check_context.h"
#include "agent/checks/ledger_check_table.h"
#include "agent/checks/local_agent_ledger_check.h"
#include "local/db/ledger_schema.h"
#include "local/reads/month_reads.h"
#include "local/reads/month_vouchers.h"
#include "local/db/sqlite_database.h"
#include "local/local_ledger.h"
#include "local/statements/balance_sheet.h"
#include "local/statements/cash_flow_statement.h"
#include "local/statements/income_statement.h"
#include "local/vouchers/voucher_reads.h"
#include "support/bench_ledger.h"
#include "support/realistic_books.h"
#include "util/agent_answer_text.h"
#include "util/period_util.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <malloc.h>
#include <memory>

namespace {

const int engineVouchers = benchVouchers(100000);
const QString engineMonth = QStringLiteral("2024-06");

// The books behind a LocalLedger (for the query tool) and a connection of our own to the same file
// (for the synchronous reads and checks).
struct EngineBooks {
    QTemporaryDir dir;
    std::unique_ptr<LocalLedger> ledger;
    std::unique_ptr<SqliteDatabase> db;
    RealisticBooks books;
    CompanyItem company;

    static EngineBooks &shared()
    {
        static std::unique_ptr<EngineBooks> made;
        if (!made) {
            made = std::make_unique<EngineBooks>();
            made->books.vouchers = engineVouchers;
            made->books.fixedAssets = 60;
            made->books.fullBooks = true;
            made->company.taxId = made->books.taxId;
            made->ledger = std::make_unique<LocalLedger>(made->dir.path());
            QCoro::waitFor(made->ledger->bindOwner(1));
            auto writing = made->ledger->withDb([books = made->books](SqliteDatabase &db) { books.writeInto(db); });
            QCoro::waitFor(std::move(writing));
            made->db = openLedgerDatabase(made->ledger->databaseFilePath());
        }
        return *made;
    }
};

void Floor(benchmark::State &state)
{
    EngineBooks &b = EngineBooks::shared();
    runFloor(state, *b.db, b.books);
}

// The read the voucher entities stand on.
void ListVouchersMonth(benchmark::State &state)
{
    EngineBooks &b = EngineBooks::shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(Vouchers::listVouchers(*b.db, b.books.taxId, std::nullopt, engineMonth));
}

// The same month as the checks keep it, with the peak memory it costs above the open books.
void MonthVouchersRead(benchmark::State &state)
{
    EngineBooks &b = EngineBooks::shared();
    malloc_trim(0);
    const double growth = peakGrowthMb([&] {
        for (auto _ : state)
            benchmark::DoNotOptimize(MonthVouchers::read(*b.db, b.books.taxId, engineMonth));
    });
    state.counters["peak_growth_MB"] = growth;
}

// The other month reads the checks share: the balance table and the three statements.
void BalanceTableMonth(benchmark::State &state)
{
    EngineBooks &b = EngineBooks::shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(subjectBalanceSheet(*b.db, {engineMonth}, b.books.taxId));
}

void StatementMonth(benchmark::State &state, int which)
{
    EngineBooks &b = EngineBooks::shared();
    for (auto _ : state) {
        if (which == 0)
            benchmark::DoNotOptimize(buildIncomeStatement(*b.db, engineMonth, ReportGranularity::month, b.books.taxId));
        else if (which == 1)
            benchmark::DoNotOptimize(buildBalanceSheet(*b.db, engineMonth, ReportGranularity::month, b.books.taxId));
        else
            benchmark::DoNotOptimize(buildCashFlowStatement(*b.db, engineMonth, ReportGranularity::month, b.books.taxId));
    }
}

void dropKeptReads(LocalLedger &ledger)
{
    auto dropping = ledger.withMonthReads([](SqliteDatabase &, MonthReads &reads) { reads.clear(); });
    QCoro::waitFor(std::move(dropping));
}

// Drops the ledger's kept month reads, untimed: what runs next reads the books afresh.
void dropKeptReads(benchmark::State &state, LocalLedger &ledger)
{
    state.PauseTiming();
    dropKeptReads(ledger);
    state.ResumeTiming();
}

AgentStepLocalResult runThroughRunner(EngineBooks &b, const QString &id)
{
    LocalAgentLedgerCheck tool(*b.ledger, {});
    return QCoro::waitFor(tool.run({{"check", id}}, b.company, engineMonth));
}

// The ids of the table whose check is built, in dispatch order: an id not built yet is left out.
QStringList builtCheckIds()
{
    QStringList ids;
    for (const LedgerCheckEntry &entry : ledgerCheckEntries())
        if (entry.check)
            ids << entry.id;
    return ids;
}

// Checks as agent steps through the runner and the ledger's worker, one after another (CPU time of
// the whole process). Cold drops the kept month reads before each round; warm keeps them from an
// untimed first round. A check that answers with the no-data text fails the run: the books are
// meant to give every check something to read.
void ChecksInTurn(benchmark::State &state, const QStringList &ids, bool keepReads)
{
    EngineBooks &b = EngineBooks::shared();
    if (ids.isEmpty()) {
        state.SkipWithError("no check of these is built yet");
        return;
    }
    QStringList noData;
    dropKeptReads(*b.ledger);
    malloc_trim(0);
    // From the open books on: the first round reads what the warm rounds keep.
    const double growth = peakGrowthMb([&] {
        for (const QString &id : ids) {
            const AgentStepLocalResult result = runThroughRunner(b, id);
            if (!result.ok || result.message.startsWith(AgentAnswerText::noDataPhrase))
                noData << id + QStringLiteral(": ") + result.message.left(60);
        }
        if (!noData.isEmpty())
            return;
        for (auto _ : state) {
            if (!keepReads)
                dropKeptReads(state, *b.ledger);
            for (const QString &id : ids)
                benchmark::DoNotOptimize(runThroughRunner(b, id));
        }
    });
    if (!noData.isEmpty()) {
        state.SkipWithError(QString(QStringLiteral("without data or failed: ") + noData.join(QStringLiteral("; "))).toStdString().c_str());
        return;
    }
    state.counters["checks"] = double(ids.size());
    state.counters["peak_growth_MB"] = growth;
}

void AllChecks(benchmark::State &state, bool keepReads)
{
    ChecksInTurn(state, builtCheckIds(), keepReads);
}

void RiskOverview(benchmark::State &state, bool keepReads)
{
    const QStringList ids = builtCheckIds().contains(QStringLiteral("risk_overview")) ? QStringList{QStringLiteral("risk_overview")} : QStringList{};
    ChecksInTurn(state, ids, keepReads);
}

// The checks of a review before the close, in the order of the runner's table.
const char *const monthReviewChecks[] = {
    "voucher_balance",  "pl_zero",          "bs_tie",            "cash_bank",         "unpaid_salary",    "red_voucher",
    "abnormal_balance", "fixed_asset",      "missing_attachment", "summary_norm",     "three_reports",    "duplicate_voucher",
    "inventory_out",    "cross_period",     "large_amount",      "depreciation_miss", "voided_voucher",   "unaudited_voucher",
    "weekend_voucher",  "si_unpaid",        "same_day_reverse",  "roster_payroll",    "round_amount",     "revenue_cutoff",
    "fixed_asset_tie",  "empty_period",     "deferred_amort",    "payroll_complete",  "inv_impair",       "pl_carry",
};

// The thirty checks as thirty agent steps.
void MonthReview(benchmark::State &state, bool keepReads)
{
    QStringList ids;
    for (const char *id : monthReviewChecks)
        ids << QString::fromLatin1(id);
    ChecksInTurn(state, ids, keepReads);
}

// Through the tool and the ledger's worker: CPU time is counted over the whole process.
void Query(benchmark::State &state, const char *json)
{
    EngineBooks &b = EngineBooks::shared();
    const QJsonObject args = QJsonDocument::fromJson(json).object();
    for (auto _ : state) {
        LocalAgentLedgerQuery tool(*b.ledger, {});
        const AgentStepLocalResult result = QCoro::waitFor(tool.run(args, b.company, engineMonth));
        if (!result.ok)
            state.SkipWithError(result.message.toStdString().c_str());
        benchmark::DoNotOptimize(result);
    }
}

// The check as the runner calls it on the worker, on the connection every run shares, with the
// growth of the peak memory it costs above the open books.
void Check(benchmark::State &state, const char *id)
{
    EngineBooks &b = EngineBooks::shared();
    const LedgerCheckEntry *entry = findLedgerCheck(QString::fromLatin1(id));
    // The heap freed by the checks before goes back first, so that the growth is this check's.
    malloc_trim(0);
    const double growth = peakGrowthMb([&] {
        for (auto _ : state) {
            const AgentStepLocalResult result = entry->check(LedgerCheckContext(*b.db, {}, b.company, engineMonth));
            if (!result.ok)
                state.SkipWithError(result.message.toStdString().c_str());
            benchmark::DoNotOptimize(result);
        }
    });
    state.counters["peak_growth_MB"] = growth;
}

// The same with the ledger's kept month reads, as a burst of agent steps on one month finds them:
// one untimed run reads, the timed runs answer from what was kept (a check slower than the minimum
// time would otherwise be timed on its first, reading run alone).
void CheckWarm(benchmark::State &state, const char *id)
{
    EngineBooks &b = EngineBooks::shared();
    const LedgerCheckEntry *entry = findLedgerCheck(QString::fromLatin1(id));
    MonthReads reads;
    entry->check(LedgerCheckContext(*b.db, {}, b.company, engineMonth, {}, &reads));
    for (auto _ : state) {
        const AgentStepLocalResult result = entry->check(LedgerCheckContext(*b.db, {}, b.company, engineMonth, {}, &reads));
        if (!result.ok)
            state.SkipWithError(result.message.toStdString().c_str());
        benchmark::DoNotOptimize(result);
    }
}

void engineSize(benchmark::internal::Benchmark *b)
{
    b->Arg(engineVouchers)->Unit(benchmark::kMillisecond);
}

void engineSizeAllThreads(benchmark::internal::Benchmark *b)
{
    engineSize(b);
    b->MeasureProcessCPUTime();
}

// A round of all the checks takes seconds: the median of three rounds stands for it.
void engineSizeAllThreadsThrice(benchmark::internal::Benchmark *b)
{
    engineSizeAllThreads(b);
    b->Repetitions(3);
}

// The figure every ratio divides by: the median of three runs too.
BENCHMARK(Floor)->Apply(engineSize)->Repetitions(3);
BENCHMARK(ListVouchersMonth)->Apply(engineSize);
BENCHMARK(MonthVouchersRead)->Apply(engineSize);
BENCHMARK(BalanceTableMonth)->Apply(engineSize);
BENCHMARK_CAPTURE(StatementMonth, income, 0)->Apply(engineSize);
BENCHMARK_CAPTURE(StatementMonth, balance_sheet, 1)->Apply(engineSize);
BENCHMARK_CAPTURE(StatementMonth, cash_flow, 2)->Apply(engineSize);
BENCHMARK_CAPTURE(AllChecks, cold, false)->Apply(engineSizeAllThreadsThrice);
BENCHMARK_CAPTURE(AllChecks, warm, true)->Apply(engineSizeAllThreadsThrice);
BENCHMARK_CAPTURE(RiskOverview, cold, false)->Apply(engineSizeAllThreadsThrice);
BENCHMARK_CAPTURE(RiskOverview, warm, true)->Apply(engineSizeAllThreadsThrice);
BENCHMARK_CAPTURE(MonthReview, cold, false)->Apply(engineSizeAllThreads);
BENCHMARK_CAPTURE(MonthReview, warm, true)->Apply(engineSizeAllThreads);
BENCHMARK_CAPTURE(Query, voucher_list, R"({"entity": "voucher"})")->Apply(engineSizeAllThreads);
BENCHMARK_CAPTURE(Query, voucher_count, R"({"entity": "voucher", "agg": "count"})")->Apply(engineSizeAllThreads);
BENCHMARK_CAPTURE(Query, entry_sum, R"({"entity": "voucher_entry", "agg": "sum", "filters": {"class_id_prefix": "1002"}})")
    ->Apply(engineSizeAllThreads);
BENCHMARK_CAPTURE(Query, general_ledger, R"({"entity": "general_ledger"})")->Apply(engineSizeAllThreads);
BENCHMARK_CAPTURE(Query, detail_ledger, R"({"entity": "detail_ledger", "filters": {"class_id": "1002"}})")
    ->Apply(engineSizeAllThreads);
BENCHMARK_CAPTURE(Query, subject_balance, R"({"entity": "subject_balance"})")->Apply(engineSizeAllThreads);
BENCHMARK_CAPTURE(Query, opening_balance, R"({"entity": "opening_balance"})")->Apply(engineSizeAllThreads);
BENCHMARK_CAPTURE(Query, report_line, R"({"entity": "report_line", "filters": {"report_type": "bs"}})")
    ->Apply(engineSizeAllThreads);
BENCHMARK_CAPTURE(Query, invoice_sum, R"({"entity": "invoice", "agg": "sum"})")->Apply(engineSizeAllThreads);
BENCHMARK_CAPTURE(Query, bank_flow_keyword_miss, R"({"entity": "bank_flow", "filters": {"keyword": "房租"}})")
    ->Apply(engineSizeAllThreads);
BENCHMARK_CAPTURE(Query, bank_flow_private_sum, R"({"entity": "bank_flow", "agg": "sum", "filters": {"private_like": true}})")
    ->Apply(engineSizeAllThreads);
BENCHMARK_CAPTURE(Query, open_item_count, R"({"entity": "open_item", "agg": "count", "filters": {"age_months_min": 0}})")
    ->Apply(engineSizeAllThreads);
BENCHMARK_CAPTURE(Query, fixed_asset_sum, R"({"entity": "fixed_asset", "agg": "sum"})")->Apply(engineSizeAllThreads);
BENCHMARK_CAPTURE(Query, roster_sum, R"({"entity": "iit_employee", "agg": "sum"})")->Apply(engineSizeAllThreads);
BENCHMARK_CAPTURE(Check, voucher_balance, "voucher_balance")->Apply(engineSize);
BENCHMARK_CAPTURE(Check, duplicate_voucher, "duplicate_voucher")->Apply(engineSize);
BENCHMARK_CAPTURE(Check, red_voucher, "red_voucher")->Apply(engineSize);
BENCHMARK_CAPTURE(Check, same_day_reverse, "same_day_reverse")->Apply(engineSize);
BENCHMARK_CAPTURE(Check, voided_voucher, "voided_voucher")->Apply(engineSize);
BENCHMARK_CAPTURE(Check, unaudited_voucher, "unaudited_voucher")->Apply(engineSize);
BENCHMARK_CAPTURE(Check, missing_attachment, "missing_attachment")->Apply(engineSize);
#define ORVANE_BENCH_CHECK_COLD_AND_WARM(id)                                                                                  \
    BENCHMARK_CAPTURE(Check, id, #id)->Apply(engineSize);                                                                     \
    BENCHMARK_CAPTURE(CheckWarm, id, #id)->Apply(engineSize)
ORVANE_BENCH_CHECK_COLD_AND_WARM(bank_in_out);
ORVANE_BENCH_CHECK_COLD_AND_WARM(bank_unmatched);
ORVANE_BENCH_CHECK_COLD_AND_WARM(bank_overdraft);
ORVANE_BENCH_CHECK_COLD_AND_WARM(bank_recon);
ORVANE_BENCH_CHECK_COLD_AND_WARM(cash_on_hand);
ORVANE_BENCH_CHECK_COLD_AND_WARM(private_transfer);
ORVANE_BENCH_CHECK_COLD_AND_WARM(related_party);
ORVANE_BENCH_CHECK_COLD_AND_WARM(cross_company);
ORVANE_BENCH_CHECK_COLD_AND_WARM(aging);
ORVANE_BENCH_CHECK_COLD_AND_WARM(dual_hang);
ORVANE_BENCH_CHECK_COLD_AND_WARM(ar_concentration);
ORVANE_BENCH_CHECK_COLD_AND_WARM(advance_stuck);
ORVANE_BENCH_CHECK_COLD_AND_WARM(suspense_stuck);
ORVANE_BENCH_CHECK_COLD_AND_WARM(employee_loan);
ORVANE_BENCH_CHECK_COLD_AND_WARM(tax_payable);
ORVANE_BENCH_CHECK_COLD_AND_WARM(tax_burden);
ORVANE_BENCH_CHECK_COLD_AND_WARM(vat_estimate);
ORVANE_BENCH_CHECK_COLD_AND_WARM(tax_policy);
ORVANE_BENCH_CHECK_COLD_AND_WARM(input_cert);
ORVANE_BENCH_CHECK_COLD_AND_WARM(unbilled_revenue);
ORVANE_BENCH_CHECK_COLD_AND_WARM(cost_no_invoice);
ORVANE_BENCH_CHECK_COLD_AND_WARM(tax_rate_anomaly);
ORVANE_BENCH_CHECK_COLD_AND_WARM(tax_identity_rate);
ORVANE_BENCH_CHECK_COLD_AND_WARM(cit_estimate);
ORVANE_BENCH_CHECK_COLD_AND_WARM(entertainment_adjust);
ORVANE_BENCH_CHECK_COLD_AND_WARM(tax_accrual);
ORVANE_BENCH_CHECK_COLD_AND_WARM(profit_plain);
ORVANE_BENCH_CHECK_COLD_AND_WARM(gross_margin);
ORVANE_BENCH_CHECK_COLD_AND_WARM(cash_earned);
ORVANE_BENCH_CHECK_COLD_AND_WARM(profit_cash_gap);
ORVANE_BENCH_CHECK_COLD_AND_WARM(non_operating);
ORVANE_BENCH_CHECK_COLD_AND_WARM(revenue_cost);
ORVANE_BENCH_CHECK_COLD_AND_WARM(margin_breakdown);
ORVANE_BENCH_CHECK_COLD_AND_WARM(period_compare);
ORVANE_BENCH_CHECK_COLD_AND_WARM(consecutive_loss);
ORVANE_BENCH_CHECK_COLD_AND_WARM(expense_yoy);
ORVANE_BENCH_CHECK_COLD_AND_WARM(expense_ratio);
ORVANE_BENCH_CHECK_COLD_AND_WARM(expense_share);
ORVANE_BENCH_CHECK_COLD_AND_WARM(dept_expense);
ORVANE_BENCH_CHECK_COLD_AND_WARM(rev_cost_vol);
ORVANE_BENCH_CHECK_COLD_AND_WARM(note_due);
ORVANE_BENCH_CHECK_COLD_AND_WARM(bad_debt);
ORVANE_BENCH_CHECK_COLD_AND_WARM(prepaid_stuck);
ORVANE_BENCH_CHECK_COLD_AND_WARM(advance_progress);
ORVANE_BENCH_CHECK_COLD_AND_WARM(collection_days);
ORVANE_BENCH_CHECK_COLD_AND_WARM(payment_days);
ORVANE_BENCH_CHECK_COLD_AND_WARM(cash_cycle);
ORVANE_BENCH_CHECK_COLD_AND_WARM(inventory_turnover);
ORVANE_BENCH_CHECK_COLD_AND_WARM(close_blockers);
#undef ORVANE_BENCH_CHECK_COLD_AND_WARM
// Each review check alone, reading its months afresh.
BENCHMARK_CAPTURE(Check, pl_zero, "pl_zero")->Apply(engineSize);
BENCHMARK_CAPTURE(Check, bs_tie, "bs_tie")->Apply(engineSize);
BENCHMARK_CAPTURE(Check, cash_bank, "cash_bank")->Apply(engineSize);
BENCHMARK_CAPTURE(Check, unpaid_salary, "unpaid_salary")->Apply(engineSize);
BENCHMARK_CAPTURE(Check, abnormal_balance, "abnormal_balance")->Apply(engineSize);
BENCHMARK_CAPTURE(Check, fixed_asset, "fixed_asset")->Apply(engineSize);
BENCHMARK_CAPTURE(Check, summary_norm, "summary_norm")->Apply(engineSize);
BENCHMARK_CAPTURE(Check, three_reports, "three_reports")->Apply(engineSize);
BENCHMARK_CAPTURE(Check, inventory_out, "inventory_out")->Apply(engineSize);
BENCHMARK_CAPTURE(Check, cross_period, "cross_period")->Apply(engineSize);
BENCHMARK_CAPTURE(Check, large_amount, "large_amount")->Apply(engineSize);
BENCHMARK_CAPTURE(Check, depreciation_miss, "depreciation_miss")->Apply(engineSize);
BENCHMARK_CAPTURE(Check, weekend_voucher, "weekend_voucher")->Apply(engineSize);
BENCHMARK_CAPTURE(Check, si_unpaid, "si_unpaid")->Apply(engineSize);
BENCHMARK_CAPTURE(Check, roster_payroll, "roster_payroll")->Apply(engineSize);
BENCHMARK_CAPTURE(Check, round_amount, "round_amount")->Apply(engineSize);
BENCHMARK_CAPTURE(Check, revenue_cutoff, "revenue_cutoff")->Apply(engineSize);
BENCHMARK_CAPTURE(Check, fixed_asset_tie, "fixed_asset_tie")->Apply(engineSize);
BENCHMARK_CAPTURE(Check, empty_period, "empty_period")->Apply(engineSize);
BENCHMARK_CAPTURE(Check, deferred_amort, "deferred_amort")->Apply(engineSize);
BENCHMARK_CAPTURE(Check, payroll_complete, "payroll_complete")->Apply(engineSize);
BENCHMARK_CAPTURE(Check, inv_impair, "inv_impair")->Apply(engineSize);
BENCHMARK_CAPTURE(Check, pl_carry, "pl_carry")->Apply(engineSize);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return runBenchmarksAgainstFloor(argc, argv, {std::to_string(engineVouchers)});
}
