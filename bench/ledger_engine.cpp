// The agent's reads of realistic books of 100,000 vouchers: the voucher entities of the ledger query
// tool (list, count, sum) as an agent step runs them, through the ledger's worker, and the seven
// voucher checks of one month as the runner runs them on the worker, beside the month's voucher
// list they stand on. The floor (the year's debit and credit per code) is taken in the same run on
// the same file; the ratios to it and the peak memory are printed last.
#include "local/agent_query/local_agent_ledger_query.h"
#include "local/checks/check_context.h"
#include "local/checks/ledger_check_table.h"
#include "local/db/ledger_schema.h"
#include "local/db/sqlite_database.h"
#include "local/local_ledger.h"
#include "local/vouchers/voucher_reads.h"
#include "support/floor.h"
#include "support/realistic_books.h"
#include "util/period_util.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int engineVouchers = 100000;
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
            made->company.taxId = made->books.taxId;
            made->ledger = std::make_unique<LocalLedger>(made->dir.path());
            QCoro::waitFor(made->ledger->bindOwner(1));
            auto writing = made->ledger->withDb([books = made->books](SqliteDatabase &db) { return books.writeInto(db); });
            QCoro::waitFor(std::move(writing));
            made->db = openLedgerDatabase(made->ledger->databaseFilePath());
        }
        return *made;
    }
};

void Floor(benchmark::State &state)
{
    EngineBooks &b = EngineBooks::shared();
    const QStringList months = PeriodUtil::monthsOfYear(b.books.year);
    for (auto _ : state)
        benchmark::DoNotOptimize(floorAggregate(*b.db, b.books.taxId, months));
}

// The read the voucher entities and checks stand on.
void ListVouchersMonth(benchmark::State &state)
{
    EngineBooks &b = EngineBooks::shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(Vouchers::listVouchers(*b.db, b.books.taxId, std::nullopt, engineMonth));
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

// The check as the runner calls it on the worker.
void Check(benchmark::State &state, const char *id)
{
    EngineBooks &b = EngineBooks::shared();
    const LedgerCheckEntry *entry = findLedgerCheck(QString::fromLatin1(id));
    for (auto _ : state) {
        const AgentStepLocalResult result = entry->check(LedgerCheckContext(*b.db, {}, b.company, engineMonth));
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

BENCHMARK(Floor)->Apply(engineSize);
BENCHMARK(ListVouchersMonth)->Apply(engineSize);
BENCHMARK_CAPTURE(Query, voucher_list, R"({"entity": "voucher"})")->Apply(engineSizeAllThreads);
BENCHMARK_CAPTURE(Query, voucher_count, R"({"entity": "voucher", "agg": "count"})")->Apply(engineSizeAllThreads);
BENCHMARK_CAPTURE(Query, entry_sum, R"({"entity": "voucher_entry", "agg": "sum", "filters": {"class_id_prefix": "1002"}})")
    ->Apply(engineSizeAllThreads);
BENCHMARK_CAPTURE(Check, voucher_balance, "voucher_balance")->Apply(engineSize);
BENCHMARK_CAPTURE(Check, duplicate_voucher, "duplicate_voucher")->Apply(engineSize);
BENCHMARK_CAPTURE(Check, red_voucher, "red_voucher")->Apply(engineSize);
BENCHMARK_CAPTURE(Check, same_day_reverse, "same_day_reverse")->Apply(engineSize);
BENCHMARK_CAPTURE(Check, voided_voucher, "voided_voucher")->Apply(engineSize);
BENCHMARK_CAPTURE(Check, unaudited_voucher, "unaudited_voucher")->Apply(engineSize);
BENCHMARK_CAPTURE(Check, missing_attachment, "missing_attachment")->Apply(engineSize);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    FloorRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios({"100000"});
    std::printf("peak memory: %.1f MB\n", double(peakResidentKb()) / 1024.0);
    benchmark::Shutdown();
    return 0;
}
