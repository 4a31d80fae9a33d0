// The bank flow reads that weigh every open item against a flow in whole cents: the write-off
// dialog's ranking of 100 and 10,000 open items, of amounts spread wide or every one within a yuan
// of the flow (each then scored), and the automatic run of a month with one VAT payment against
// 10,000 active VAT items (each run rolled back, so every iteration settles the same flow). Half the
// items owe a half cent as written (1.005, 999.995, …), the amounts rounding is hardest on.
#include "local/bank_flows/auto_write_off.h"
#include "local/bank_flows/open_item_matching.h"
#include "local/db/ledger_schema.h"
#include "local/db/sql_transaction.h"
#include "local/db/sqlite_database.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>

namespace {

const QString bankFlowsTaxId = QStringLiteral("91330100BANKFLOWS");

// The amount the n-th item owes: every other one ends in a half cent.
double owedByItem(qint64 n)
{
    return double(100000 + n * 137 % 900000) / 100 + (n % 2 ? 0.005 : 0);
}

// A VAT payment of June and the items it is weighed against, accrued in May.
BankFlowItem vatPayment()
{
    BankFlowItem flow;
    flow.id = 1;
    flow.tradeDate = QStringLiteral("2024-06-15");
    flow.amount = owedByItem(4001);
    flow.resume = QStringLiteral("缴纳增值税");
    return flow;
}

// Within a yuan of the payment either way, a cent apart from one item to the next.
double owedNearThePayment(qint64 n)
{
    return vatPayment().amount + double(n % 201 - 100) / 100 + (n % 2 ? 0.005 : 0);
}

std::vector<OpenItem> vatItems(qint64 count, double (*owed)(qint64) = owedByItem)
{
    std::vector<OpenItem> items;
    items.reserve(std::size_t(count));
    for (qint64 n = 1; n <= count; ++n) {
        OpenItem item;
        item.id = n;
        item.itemType = QStringLiteral("vat");
        item.classId = QStringLiteral("2221001");
        item.className = QStringLiteral("应交税费-未交增值税");
        item.amount = item.remaining = owed(n);
        item.period = QStringLiteral("2024-05");
        items.push_back(item);
    }
    return items;
}

void RankOpenItems(benchmark::State &state, double (*owed)(qint64))
{
    const BankFlowItem flow = vatPayment();
    const std::vector<OpenItem> items = vatItems(state.range(0), owed);
    std::size_t ranked = 0;
    for (auto _ : state)
        ranked = BankFlows::rankOpenItemMatches(flow, items).size();
    state.counters["ranked"] = double(ranked);
}

struct AutoRunBooks {
    QTemporaryDir dir;
    std::unique_ptr<SqliteDatabase> db;
};

AutoRunBooks &autoRunBooks(qint64 items)
{
    static std::unique_ptr<AutoRunBooks> books;
    if (!books) {
        books = std::make_unique<AutoRunBooks>();
        books->db = openLedgerDatabase(books->dir.filePath(QStringLiteral("books.db")));
        SqlTransaction transaction(*books->db);
        const BankFlowItem flow = vatPayment();
        books->db->insert(QStringLiteral("local_bank_flows"),
                          {{"tax_id", bankFlowsTaxId}, {"trade_date", flow.tradeDate}, {"direction", 2},
                           {"amount", flow.amount}, {"resume", flow.resume},
                           {"created_at", QStringLiteral("2024-06-15T00:00:00.000")}});
        for (const OpenItem &item : vatItems(items))
            books->db->insert(QStringLiteral("local_open_items"),
                              {{"tax_id", bankFlowsTaxId}, {"item_type", item.itemType}, {"class_id", item.classId},
                               {"class_name", item.className}, {"amount", item.amount}, {"remaining", item.remaining},
                               {"period", item.period}, {"status", 0},
                               {"created_at", QStringLiteral("2024-05-31T00:00:00.000")},
                               {"updated_at", QStringLiteral("2024-05-31T00:00:00.000")}});
        transaction.commit();
    }
    return *books;
}

void AutoWriteOffRun(benchmark::State &state)
{
    SqliteDatabase &db = *autoRunBooks(state.range(0)).db;
    qint64 settled = 0;
    for (auto _ : state) {
        {
            SqlTransaction undone(db);
            settled = AutoWriteOff::run(db, QStringLiteral("2024-06"), bankFlowsTaxId).count;
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    if (settled != 1)
        state.SkipWithError("the run did not settle the payment");
}

BENCHMARK_CAPTURE(RankOpenItems, spread, owedByItem)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RankOpenItems, near, owedNearThePayment)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(AutoWriteOffRun)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
