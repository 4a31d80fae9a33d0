// A posting task of 50 vouchers imported into realistic books, against the floor of a bare insert
// of the same rows into the same file in one transaction, measured in the same run. The ratio is
// printed last; it uses CPU time, since on a shared, loaded machine wall time mostly measures the
// waiting. The books hold 100,000 vouchers; ORVANE_BENCH_VOUCHERS sets another size (1000000 by
// hand: writing those books takes minutes), so that the cost of a task at both sizes can be set
// side by side.
#include "local/db/sql_transaction.h"
#include "local/db/sqlite_database.h"
#include "local/posting/posting_import.h"
#include "support/bench_ledger.h"

namespace {

constexpr int taskVouchers = 50;

QString amountOf(int i)
{
    return QString::number(1000 + i * 37.5, 'f', 2);
}

QString dateOf(int i)
{
    return QStringLiteral("2024-06-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
}

// A month of bank statement lines as the server reads them: 50 vouchers of two lines, each booking
// one flow, wages accrued on the way, and their payment left for the write-off, which settles them.
PostingTaskDetail fiftyVoucherTask(const QString &postingId, const QString &taxId)
{
    PostingTaskDetail task;
    task.postingId = postingId;
    task.taxId = taxId;
    task.status = 2;
    task.summary = QStringLiteral("六月银行流水");
    double wagesAccrued = 0;
    for (int i = 0; i < taskVouchers; ++i) {
        const QString group = QStringLiteral("BF%1").arg(i);
        const QString amount = amountOf(i);
        task.entries.push_back({QStringLiteral("5602"), QStringLiteral("管理费用"), 0, amount, QStringLiteral("费用报销"), dateOf(i), group});
        if (i % 5 == 0) {
            wagesAccrued += amount.toDouble();
            task.entries.push_back({QStringLiteral("2211001"), QStringLiteral("应付职工薪酬-工资"), 1, amount,
                                    QStringLiteral("计提工资"), dateOf(i), group});
        } else {
            task.entries.push_back({QStringLiteral("1002001"), QStringLiteral("银行存款-工商银行"), 1, amount,
                                    QStringLiteral("付款"), dateOf(i), group});
        }
        BankFlowTxHint flow;
        flow.group = group;
        flow.tradeDate = dateOf(i);
        flow.amount = amount.toDouble();
        flow.resume = QStringLiteral("付款");
        task.bankFlows.push_back(flow);
    }
    BankFlowTxHint wages;
    wages.tradeDate = QStringLiteral("2024-06-28");
    wages.amount = wagesAccrued;
    wages.resume = QStringLiteral("代发工资");
    wages.matchType = QStringLiteral("payroll_net");
    wages.skipPosting = true;
    task.bankFlows.push_back(wages);
    return task;
}

// The same vouchers, lines and flows written with nothing but bound inserts in one transaction,
// under a company of their own: the month of the imports stays as the imports leave it.
void insertBareRows(SqliteDatabase &db, const QString &taxId, int round)
{
    const QString postingId = QStringLiteral("FLOOR-%1").arg(round);
    SqlTransaction transaction(db);
    for (int i = 0; i < taskVouchers; ++i) {
        db.execute(QStringLiteral("INSERT INTO local_vouchers (tax_id, period, voucher_word, voucher_no, date_record, resume,"
                                  " posting_id, created_at) VALUES (?, '2024-06', '记', ?, ?, '费用报销', ?, '2024-06-30T00:00:00')"),
                   {taxId, qint64(1000000 + round * taskVouchers + i), dateOf(i), QString(postingId + QStringLiteral("#BF%1").arg(i))});
        const qint64 id = db.lastInsertId();
        const QString line = QStringLiteral("INSERT INTO local_voucher_entries (voucher_id, tax_id, line_no, class_id, class_name,"
                                            " class_side, amount, resume) VALUES (?, ?, ?, ?, ?, ?, ?, '付款')");
        db.execute(line, {id, taxId, qint64(1), QStringLiteral("5602"), QStringLiteral("管理费用"), qint64(0), amountOf(i)});
        db.execute(line, {id, taxId, qint64(2), QStringLiteral("1002001"), QStringLiteral("银行存款-工商银行"), qint64(1), amountOf(i)});
        db.execute(QStringLiteral("INSERT INTO local_bank_flows (tax_id, trade_date, direction, amount, voucher_id,"
                                  " source_posting_id, created_at) VALUES (?, ?, 2, ?, ?, ?, '2024-06-30T00:00:00')"),
                   {taxId, dateOf(i), amountOf(i).toDouble(), id, postingId});
    }
    transaction.commit();
}

// Books kept from an earlier run (ORVANE_BENCH_BOOKS_DIR) hold its rounds: each run goes on after them.
int roundsAlreadyIn(SqliteDatabase &db, const QString &condition, const QVariant &value)
{
    return int(db.scalar(QStringLiteral("SELECT COUNT(*) FROM local_vouchers WHERE ") + condition, {value}).toLongLong()
               / taskVouchers);
}

void Floor(benchmark::State &state)
{
    BenchLedger &b = benchLedgerOf(int(state.range(0)));
    const QString floorTaxId = QStringLiteral("91330100FLOOR0001");
    static int next = roundsAlreadyIn(*b.db, QStringLiteral("tax_id = ?"), floorTaxId);
    for (auto _ : state)
        insertBareRows(*b.db, floorTaxId, next++);
    state.counters["lines/s"] = benchmark::Counter(2.0 * taskVouchers, benchmark::Counter::kIsIterationInvariantRate);
}

void ImportFiftyVouchers(benchmark::State &state)
{
    BenchLedger &b = benchLedgerOf(int(state.range(0)));
    static int next = roundsAlreadyIn(*b.db, QStringLiteral("posting_id LIKE ?"), QStringLiteral("BENCH-%"));
    for (auto _ : state) {
        state.PauseTiming();
        const PostingTaskDetail task = fiftyVoucherTask(QStringLiteral("BENCH-%1").arg(next++), b.books.taxId);
        state.ResumeTiming();
        benchmark::DoNotOptimize(PostingImport::syncPostingTask(*b.db, task, std::nullopt, QStringLiteral("2024-06")));
    }
    state.counters["lines/s"] = benchmark::Counter(2.0 * taskVouchers, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

int main(int argc, char **argv)
{
    // The argument names the size of the books, for the ratio to the floor of the same size.
    const int size = benchVouchers(100000);
    benchmark::RegisterBenchmark("Floor", Floor)->Arg(size)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ImportFiftyVouchers", ImportFiftyVouchers)->Arg(size)->Unit(benchmark::kMillisecond);
    return runBenchmarksAgainstFloor(argc, argv, {std::to_string(size)});
}
