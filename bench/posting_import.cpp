// A posting task of 50 vouchers imported into realistic books of 100,000 vouchers, against the floor
// of the bare SQLite aggregate of the books' year measured in the same run. The ratio is printed
// last; it uses CPU time, since on a shared, loaded machine wall time mostly measures the waiting.
#include "local/db/sqlite_database.h"
#include "local/posting/posting_import.h"
#include "support/bench_ledger.h"

namespace {

// A month of bank statement lines as the server reads them: 50 vouchers of two or three lines,
// each booking one flow, wages and taxes accrued on the way, and one payment left for the write-off.
PostingTaskDetail fiftyVoucherTask(const QString &postingId, const QString &taxId)
{
    PostingTaskDetail task;
    task.postingId = postingId;
    task.taxId = taxId;
    task.status = 2;
    task.summary = QStringLiteral("六月银行流水");
    for (int i = 0; i < 50; ++i) {
        const QString group = QStringLiteral("BF%1").arg(i);
        const QString date = QStringLiteral("2024-06-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        const QString amount = QString::number(1000 + i * 37.5, 'f', 2);
        task.entries.push_back({QStringLiteral("5602"), QStringLiteral("管理费用"), 0, amount, QStringLiteral("费用报销"), date, group});
        if (i % 5 == 0)
            task.entries.push_back({QStringLiteral("2211001"), QStringLiteral("应付职工薪酬-工资"), 1, amount,
                                    QStringLiteral("计提工资"), date, group});
        else
            task.entries.push_back({QStringLiteral("1002001"), QStringLiteral("银行存款-工商银行"), 1, amount,
                                    QStringLiteral("付款"), date, group});
        BankFlowTxHint flow;
        flow.group = group;
        flow.tradeDate = date;
        flow.amount = amount.toDouble();
        flow.resume = QStringLiteral("付款");
        task.bankFlows.push_back(flow);
    }
    BankFlowTxHint wages;
    wages.tradeDate = QStringLiteral("2024-06-28");
    wages.amount = 1000;
    wages.resume = QStringLiteral("代发工资");
    wages.matchType = QStringLiteral("payroll_net");
    wages.skipPosting = true;
    task.bankFlows.push_back(wages);
    return task;
}

void Floor(benchmark::State &state)
{
    runFloor(state, benchLedgerOf(100000));
}

void ImportFiftyVouchers(benchmark::State &state)
{
    BenchLedger &b = benchLedgerOf(100000);
    static int next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const PostingTaskDetail task = fiftyVoucherTask(QStringLiteral("BENCH-%1").arg(next++), b.books.taxId);
        state.ResumeTiming();
        benchmark::DoNotOptimize(PostingImport::syncPostingTask(*b.db, task, std::nullopt, QStringLiteral("2024-06")));
    }
}

// The argument names the size of the books, for the ratio to the floor of the same size.
BENCHMARK(Floor)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ImportFiftyVouchers)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarksAgainstFloor(argc, argv, {"100000"});
}
