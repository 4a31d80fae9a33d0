// A restore from the recycle bin refused because the open item its write-off paid is settled by
// others, with 10 and with 100,000 live write-off bookings on that one item. The refusal names a few
// of the item's payers, read on the bookings' index by item, so its cost is the same at both sizes.
// The ratio of the two is printed last.
#include "local/db/ledger_schema.h"
#include "local/db/sql_transaction.h"
#include "local/db/sqlite_database.h"
#include "local/trash/voucher_trash.h"
#include "support/cpu_time_reporter.h"
#include "util/user_error.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

namespace {

const QString refusalTaxId = QStringLiteral("91330100REFUSE001");
constexpr qint64 refusedVoucher = 1; // in the bin; its write-off paid item 1, now settled by the others
constexpr qint64 itemId = 1;

struct RefusalBooks {
    QTemporaryDir dir;
    std::unique_ptr<SqliteDatabase> db;
};

// The binned write-off (voucher 1, flow 1) and the item's other payers (vouchers 2.., flows 2..),
// each booking its own flow of 1.00 in full and paying 1.00 of the item, which they settle.
void writeRefusalBooks(SqliteDatabase &db, qint64 payers)
{
    const QString numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
    SqlTransaction transaction(db);
    db.execute(numbers.arg(payers + 1)
                   + QStringLiteral("INSERT INTO local_vouchers (id, tax_id, period, voucher_word, voucher_no, date_record, resume,"
                                    " posting_id, audit_status, voided, deleted_at, created_at) SELECT i, ?, '2024-06', '记', i,"
                                    " '2024-06-15', '核销增值税', '', 0, i = 1, CASE WHEN i = 1 THEN '2024-07-01T00:00:00.000'"
                                    " ELSE '' END, '2024-06-15T00:00:00.000' FROM n"),
               {refusalTaxId});
    db.execute(numbers.arg(payers + 1)
                   + QStringLiteral("INSERT INTO local_bank_flows (id, tax_id, trade_date, direction, amount, voucher_id,"
                                    " source_posting_id, created_at) SELECT i, ?, '2024-06-15', 2, 1.0,"
                                    " CASE WHEN i > 1 THEN i END, '', '2024-06-15T00:00:00.000' FROM n"),
               {refusalTaxId});
    db.execute(numbers.arg(payers + 1)
                   + QStringLiteral("INSERT INTO local_flow_bookings (tax_id, flow_id, voucher_id, item_id, amount, counted)"
                                    " SELECT ?, i, i, ?, 1.0, i > 1 FROM n"),
               {refusalTaxId, itemId});
    db.execute(QStringLiteral("INSERT INTO local_open_items (id, tax_id, item_type, class_id, class_name, amount, remaining,"
                              " period, status, created_at, updated_at) VALUES (?, ?, 'vat', '2221002', '应交税费-未交增值税',"
                              " ?, 0, '2024-05', 2, '2024-06-01T00:00:00.000', '2024-06-01T00:00:00.000')"),
               {itemId, refusalTaxId, double(payers)});
    db.execute(QStringLiteral("INSERT INTO local_open_item_payments (item_id, tax_id, paid_cents) VALUES (?, ?, ?)"),
               {itemId, refusalTaxId, payers * 100});
    transaction.commit();
}

RefusalBooks &refusalBooksOf(qint64 payers)
{
    static std::map<qint64, std::unique_ptr<RefusalBooks>> written;
    std::unique_ptr<RefusalBooks> &books = written[payers];
    if (!books) {
        books = std::make_unique<RefusalBooks>();
        books->db = openLedgerDatabase(books->dir.filePath(QStringLiteral("books.db")));
        writeRefusalBooks(*books->db, payers);
    }
    return *books;
}

void RefusedRestore(benchmark::State &state)
{
    RefusalBooks &books = refusalBooksOf(state.range(0));
    for (auto _ : state) {
        try {
            VoucherTrash::restore(*books.db, QStringLiteral("会计"), refusedVoucher);
            throw std::logic_error("the restore was not refused");
        } catch (const UserError &refusal) {
            benchmark::DoNotOptimize(refusal.message());
        }
    }
}

void printRefusalRatio(const CpuTimeReporter &reporter)
{
    const double few = reporter.perIteration("RefusedRestore/10");
    const double many = reporter.perIteration("RefusedRestore/100000");
    if (few > 0 && many > 0)
        std::printf("refusal with 100,000 payers / with 10: %.2f\n", many / few);
}

} // namespace

int main(int argc, char **argv)
{
    for (const qint64 payers : {10, 100000}) {
        // Both books written first: the heap then stands as high for both, and neither run's figure
        // holds the allocator handing memory back and faulting it in again on every refusal.
        refusalBooksOf(payers);
        benchmark::RegisterBenchmark("RefusedRestore", RefusedRestore)->Arg(payers)->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    CpuTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRefusalRatio(reporter);
    benchmark::Shutdown();
    return 0;
}
