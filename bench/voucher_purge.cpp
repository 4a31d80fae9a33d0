// Deleting a voucher for good that booked a bank flow and paid an open item, against moving such a
// voucher to the recycle bin, in books of 100,000 and 1,000,000 vouchers: with a flow for one voucher
// in ten, half of them written off against an item (as a small firm's statement lines go), and with
// ten times as many (a flow for every voucher). What a purge reads goes through indexes, so its cost
// stays that of the bin's whatever the size of the books. The books are written with bulk inserts in
// one transaction, so even the largest take seconds, not minutes. Prints the ratios last.
#include "local/db/ledger_schema.h"
#include "local/db/sql_transaction.h"
#include "local/db/sqlite_database.h"
#include "local/trash/voucher_trash.h"
#include "support/cpu_time_reporter.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>

namespace {

const QString benchTaxId = QStringLiteral("91330100PURGE0001");

struct PurgeBooks {
    QTemporaryDir dir;
    std::unique_ptr<SqliteDatabase> db;
    qint64 flows = 0;
    qint64 vouchersPerFlow = 0;
    qint64 nextBinned = 0; // the next write-off of the bin's pool
    qint64 nextPurged = 0; // the next write-off of the purge's pool
};

// Every voucher two lines on the bank; each flow booked by one voucher, every second flow by a
// write-off of its own item with its audit row; one audit row besides for every voucher.
void writeBooks(SqliteDatabase &db, qint64 vouchers, qint64 flows)
{
    const qint64 step = vouchers / flows;
    const QString numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
    const QString month = QStringLiteral("printf('2024-%02d', (i % 12) + 1)");
    SqlTransaction transaction(db);
    db.execute(numbers.arg(vouchers)
                   + QStringLiteral("INSERT INTO local_vouchers (id, tax_id, period, voucher_word, voucher_no, date_record, resume,"
                                    " posting_id, audit_status, voided, deleted_at, created_at) SELECT i, ?, %1, '记', i,"
                                    " %1 || '-15', '付款', '', 0, 0, '', '2024-01-01T00:00:00.000' FROM n")
                         .arg(month),
               {benchTaxId});
    for (const QString &line : {QStringLiteral("1, '5602', '管理费用', 0"), QStringLiteral("2, '1002001', '银行存款-工商银行', 1")})
        db.execute(numbers.arg(vouchers)
                       + QStringLiteral("INSERT INTO local_voucher_entries (voucher_id, tax_id, line_no, class_id, class_name,"
                                        " class_side, amount, resume) SELECT i, ?, %1, '100.00', '付款' FROM n")
                             .arg(line),
                   {benchTaxId});
    db.execute(numbers.arg(vouchers)
                   + QStringLiteral("INSERT INTO local_audit_logs (tax_id, action, target_type, target_id, summary, created_at)"
                                    " SELECT ?, 'voucher_create', 'voucher', i, '新增凭证 记-' || i, '2024-01-01T00:00:00.000' FROM n"),
               {benchTaxId});
    db.execute(numbers.arg(flows)
                   + QStringLiteral("INSERT INTO local_bank_flows (id, tax_id, trade_date, direction, amount, voucher_id,"
                                    " source_posting_id, created_at) SELECT i, ?, %1 || '-15', 2, 100.0, i * ?, '',"
                                    " '2024-01-01T00:00:00.000' FROM n")
                         .arg(month),
               {benchTaxId, step});
    db.execute(numbers.arg(flows)
                   + QStringLiteral("INSERT INTO local_open_items (id, tax_id, item_type, class_id, class_name, amount, remaining,"
                                    " period, status, created_at, updated_at) SELECT i, ?, 'vat', '2221002', '应交税费-未交增值税',"
                                    " 100, 0, %1, 2, '2024-01-01T00:00:00.000', '2024-01-01T00:00:00.000' FROM n WHERE i % 2 = 1")
                         .arg(month),
               {benchTaxId});
    db.execute(numbers.arg(flows)
                   + QStringLiteral("INSERT INTO local_flow_bookings (tax_id, flow_id, voucher_id, item_id, amount, counted)"
                                    " SELECT ?, i, i * ?, CASE WHEN i % 2 = 1 THEN i END, 100, 1 FROM n"),
               {benchTaxId, step});
    db.execute(numbers.arg(flows)
                   + QStringLiteral("INSERT INTO local_audit_logs (tax_id, action, target_type, target_id, summary, created_at)"
                                    " SELECT ?, 'bank_flow_writeoff', 'open_item', i, '流水#' || i || ' 核销 增值税 100.00 → 凭证#'"
                                    " || (i * ?), '2024-01-01T00:00:00.000' FROM n WHERE i % 2 = 1"),
               {benchTaxId, step});
    transaction.commit();
}

PurgeBooks &booksOf(qint64 vouchers, qint64 flowsPerTenVouchers)
{
    static std::map<std::pair<qint64, qint64>, std::unique_ptr<PurgeBooks>> written;
    std::unique_ptr<PurgeBooks> &books = written[{vouchers, flowsPerTenVouchers}];
    if (!books) {
        books = std::make_unique<PurgeBooks>();
        books->db = openLedgerDatabase(books->dir.filePath(QStringLiteral("books.db")));
        books->flows = vouchers * flowsPerTenVouchers / 10;
        books->vouchersPerFlow = vouchers / books->flows;
        writeBooks(*books->db, vouchers, books->flows);
    }
    return *books;
}

// The write-offs, flows 1, 5, 9, … for the bin and 3, 7, 11, … for the purge: each voucher once.
qint64 takeWriteOff(PurgeBooks &books, qint64 &next, qint64 first)
{
    const qint64 flow = first + 4 * next++;
    if (flow > books.flows)
        throw std::runtime_error("the books have no write-off left for another iteration");
    return flow * books.vouchersPerFlow;
}

void MoveToBin(benchmark::State &state)
{
    PurgeBooks &books = booksOf(state.range(0), state.range(1));
    for (auto _ : state)
        VoucherTrash::moveToTrash(*books.db, QStringLiteral("会计"), takeWriteOff(books, books.nextBinned, 1));
}

void Purge(benchmark::State &state)
{
    PurgeBooks &books = booksOf(state.range(0), state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        const qint64 voucher = takeWriteOff(books, books.nextPurged, 3);
        VoucherTrash::moveToTrash(*books.db, QStringLiteral("会计"), voucher);
        state.ResumeTiming();
        VoucherTrash::purge(*books.db, QStringLiteral("会计"), voucher);
    }
}

void printPurgeRatios(const CpuTimeReporter &reporter)
{
    const auto perIteration = [&](const char *name, const char *vouchers, const char *flows) {
        return reporter.perIteration(std::string(name) + "/" + vouchers + "/" + flows + "/iterations:200");
    };
    for (const char *flows : {"1", "10"}) {
        const double bin100k = perIteration("MoveToBin", "100000", flows);
        const double purge100k = perIteration("Purge", "100000", flows);
        const double bin1m = perIteration("MoveToBin", "1000000", flows);
        const double purge1m = perIteration("Purge", "1000000", flows);
        if (bin100k > 0 && purge100k > 0 && bin1m > 0 && purge1m > 0)
            std::printf("%s flow(s) per ten vouchers: purge 1M/100k %.2f (bin %.2f); purge/bin at 100k %.2f, at 1M %.2f\n",
                        flows, purge1m / purge100k, bin1m / bin100k, purge100k / bin100k, purge1m / bin1m);
    }
}

} // namespace

int main(int argc, char **argv)
{
    for (const qint64 vouchers : {100000, 1000000}) {
        for (const qint64 flowsPerTen : {1, 10}) {
            benchmark::RegisterBenchmark("MoveToBin", MoveToBin)->Args({vouchers, flowsPerTen})->Iterations(200)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("Purge", Purge)->Args({vouchers, flowsPerTen})->Iterations(200)->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    CpuTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printPurgeRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
