// The open of books of 1,000,000 vouchers (ORVANE_BENCH_VOUCHERS changes the number) with 200,000
// open items, each paid by a write-off of its own (one in ten of them in the recycle bin), as the
// build before the kept item payments wrote them (file format step 22): the first open, which
// records what every item is paid, and the second, of the same books as the first left them.
#include "local/db/ledger_schema.h"
#include "local/db/sql_transaction.h"
#include "local/db/sqlite_database.h"
#include "support/bench_ledger.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

const QString openTaxId = QStringLiteral("91330100OPENITEM1");
// Vouchers, flows, bookings and items up to this number share their ids, so the books need at
// least this many vouchers for each item's payer to exist.
constexpr qint64 openItems = 200000;

struct OpenBooks {
    QTemporaryDir dir;
    QString previous; // step 22
    QString opened;   // the same books opened once
};

// One number links a payment across the tables: flow i is booked by voucher i against item i. For
// i = 10 the voucher is in the bin, its flow names no voucher, its booking is not counted and the
// item still owes 100 with status 0. For i = 11 the flow names voucher 11, the booking counts and
// the item owes 0 with status 2.
void writeItemBooks(SqliteDatabase &db, qint64 vouchers)
{
    const QString numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
    // i = 11 falls in 2024-12 and i = 12 in 2024-01. Voucher, flow and item all take their month
    // from this expression, so those of one number agree.
    const QString month = QStringLiteral("printf('2024-%02d', (i % 12) + 1)");
    // Without the bound, every tenth voucher past the last item would be in the bin too.
    const QString binned = QStringLiteral("(i <= %1 AND i % 10 = 0)").arg(openItems);
    SqlTransaction transaction(db);
    // Both fragments go in through one arg call, which does not scan inserted text again, so the
    // percent signs inside them reach SQLite as written.
    db.execute(numbers.arg(vouchers)
                   + QStringLiteral("INSERT INTO local_vouchers (id, tax_id, period, voucher_word, voucher_no, date_record, resume,"
                                    " posting_id, audit_status, voided, deleted_at, created_at) SELECT i, ?, %1, '记', i,"
                                    " %1 || '-15', '付款', '', 0, %2, CASE WHEN %2 THEN '2024-12-01T00:00:00.000' ELSE '' END,"
                                    " '2024-01-01T00:00:00.000' FROM n")
                         .arg(month, binned),
               {openTaxId});
    // Each text fills four columns: line number, subject code, subject name and side. Both lines
    // carry 100.00 on opposite sides, so every voucher balances.
    for (const QString &line : {QStringLiteral("1, '2221002', '应交税费-未交增值税', 0"), QStringLiteral("2, '1002001', '银行存款-工商银行', 1")})
        db.execute(numbers.arg(vouchers)
                       + QStringLiteral("INSERT INTO local_voucher_entries (voucher_id, tax_id, line_no, class_id, class_name,"
                                        " class_side, amount, resume) SELECT i, ?, %1, '100.00', '付款' FROM n")
                             .arg(line),
                   {openTaxId});
    db.execute(numbers.arg(openItems)
                   + QStringLiteral("INSERT INTO local_bank_flows (id, tax_id, trade_date, direction, amount, voucher_id,"
                                    " source_posting_id, created_at) SELECT i, ?, %1 || '-15', 2, 100.0,"
                                    " CASE WHEN %2 THEN NULL ELSE i END, '', '2024-01-01T00:00:00.000' FROM n")
                         .arg(month, binned),
               {openTaxId});
    db.execute(numbers.arg(openItems)
                   + QStringLiteral("INSERT INTO local_flow_bookings (tax_id, flow_id, voucher_id, item_id, amount, counted)"
                                    " SELECT ?, i, i, i, 100.0, NOT %1 FROM n")
                         .arg(binned),
               {openTaxId});
    db.execute(numbers.arg(openItems)
                   + QStringLiteral("INSERT INTO local_open_items (id, tax_id, item_type, class_id, class_name, amount, remaining,"
                                    " period, status, created_at, updated_at) SELECT i, ?, 'vat', '2221002', '应交税费-未交增值税',"
                                    " 100, CASE WHEN %2 THEN 100 ELSE 0 END, %1, CASE WHEN %2 THEN 0 ELSE 2 END,"
                                    " '2024-01-01T00:00:00.000', '2024-01-01T00:00:00.000' FROM n")
                         .arg(month, binned),
               {openTaxId});
    transaction.commit();
}

OpenBooks &openBooks()
{
    static std::unique_ptr<OpenBooks> books;
    if (!books) {
        books = std::make_unique<OpenBooks>();
        books->previous = books->dir.filePath(QStringLiteral("previous.db"));
        books->opened = books->dir.filePath(QStringLiteral("opened.db"));
        {
            // The inner block closes this connection before the file is copied: QFile::copy takes
            // the main file alone, not a log still beside it.
            const std::unique_ptr<SqliteDatabase> db = SqliteDatabase::open(books->previous);
            for (int step = 1; step <= LedgerSchema::completedFillStep; ++step)
                LedgerSchema::runStep(*db, step);
            writeItemBooks(*db, benchVouchers(1000000));
            db->setUserVersion(LedgerSchema::completedFillStep);
        }
        QFile::copy(books->previous, books->opened);
        openLedgerDatabase(books->opened).reset();
        // The build before kept the query indexes beside the steps too.
        const std::unique_ptr<SqliteDatabase> opened = SqliteDatabase::open(books->opened);
        const std::unique_ptr<SqliteDatabase> previous = SqliteDatabase::open(books->previous);
        // SQLite keeps no SQL text for the indexes it makes itself for keys, hence the NULL
        // filter. IF NOT EXISTS passes over those the steps have already made.
        for (const SqlRow &index : opened->query(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL")))
            previous->exec(index.text(QStringLiteral("sql")).replace(QStringLiteral("CREATE INDEX "), QStringLiteral("CREATE INDEX IF NOT EXISTS ")));
    }
    return *books;
}

// Each iteration opens a fresh copy of the file, so that each runs the whole upgrade (or none).
void openCopiesOf(benchmark::State &state, const QString &source)
{
    const QString copy = openBooks().dir.filePath(QStringLiteral("copy.db"));
    for (auto _ : state) {
        state.PauseTiming();
        // QFile::copy does not overwrite, so the last copy must go first; a leftover log must not
        // meet the fresh file either.
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(copy + suffix);
        QFile::copy(source, copy);
        state.ResumeTiming();
        // The reset closes the database at once, so the time covers the close as well as the open.
        openLedgerDatabase(copy).reset();
    }
}

void FirstOpen(benchmark::State &state)
{
    // The argument is evaluated before the timed loop starts, so writing the books is not counted
    // in whichever benchmark runs first.
    openCopiesOf(state, openBooks().previous);
}

void SecondOpen(benchmark::State &state)
{
    openCopiesOf(state, openBooks().opened);
}

} // namespace

// The fixed count keeps the library from choosing its own number of rounds, each of which copies
// the whole file.
BENCHMARK(SecondOpen)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstOpen)->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
