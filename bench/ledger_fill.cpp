// The first open of books an older build wrote (file format step 20), which fills the flow bookings
// and the import ids inside the upgrade, and of the same books as the first build of step 21 left them
// (step 22 completes its fill), against opening the same books already upgraded: time and the peak of
// resident memory above what the process held before. The books: 500,000 vouchers of
// two lines (ORVANE_BENCH_VOUCHERS changes the number), 240,000 of them write-offs with their audit
// rows (one in ten in the recycle bin), a flow for each, linked as the older build kept them; 20,000
// flows of imported tasks linked to their group's voucher, each with the voucher of a first import
// in the bin; an audit row for every voucher besides. The fill steps through its rows, so its
// memory stays that of the open books whatever their size.
#include "local/db/ledger_schema.h"
#include "local/db/sql_transaction.h"
#include "local/db/sqlite_database.h"
#include "support/bench_ledger.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>

namespace {

const QString fillTaxId = QStringLiteral("91330100FILL00001");
constexpr qint64 fillWriteOffs = 240000;
constexpr qint64 fillGroupFlows = 20000;

struct FillBooks {
    QTemporaryDir dir;
    QString previous; // step 20
    QString upgraded; // the same books opened once
    QString firstBuildOfStep21; // the same books with the gaps of that build's fill, at step 21
    qint64 vouchers = 0;
};

void writePreviousFormat(SqliteDatabase &db, qint64 vouchers)
{
    const QString numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
    const QString month = QStringLiteral("printf('2024-%02d', (i % 12) + 1)");
    const qint64 groupFirst = fillWriteOffs + 1;       // the task vouchers flows are linked to
    const qint64 binnedFirst = groupFirst + fillGroupFlows; // the first imports', in the bin
    SqlTransaction transaction(db);
    // Write-offs 1 to 240,000 (every tenth in the bin), then the task vouchers, then the first
    // imports' vouchers of the same groups in the bin, then vouchers written by hand.
    const QString binned = QStringLiteral("((i <= %1 AND i % 10 = 0) OR (i >= %2 AND i < %2 + %3))")
                               .arg(fillWriteOffs)
                               .arg(binnedFirst)
                               .arg(fillGroupFlows);
    const QString ofTask = QStringLiteral("(i >= %1 AND i < %2 + %3)").arg(groupFirst).arg(binnedFirst).arg(fillGroupFlows);
    db.execute(numbers.arg(vouchers)
                   + QStringLiteral("INSERT INTO local_vouchers (id, tax_id, period, voucher_word, voucher_no, date_record, resume,"
                                    " posting_id, audit_status, voided, deleted_at, created_at) SELECT i, ?, %1, '记', i,"
                                    " %1 || '-15', '付款', CASE WHEN %2 THEN 'P-' || ((i - %4) % %5) || '#A' ELSE '' END, 0,"
                                    " %3, CASE WHEN %3 THEN '2024-06-01T00:00:00.000' ELSE '' END,"
                                    " CASE WHEN i >= %6 THEN '2024-01-01T00:00:00.000' ELSE '2024-02-01T00:00:00.000' END FROM n")
                         .arg(month, ofTask, binned, QString::number(groupFirst), QString::number(fillGroupFlows),
                              QString::number(binnedFirst)),
               {fillTaxId});
    for (const QString &line : {QStringLiteral("1, '2221002', '应交税费-未交增值税', 0"), QStringLiteral("2, '1002001', '银行存款-工商银行', 1")})
        db.execute(numbers.arg(vouchers)
                       + QStringLiteral("INSERT INTO local_voucher_entries (voucher_id, tax_id, line_no, class_id, class_name,"
                                        " class_side, amount, resume) SELECT i, ?, %1, '100.00', '付款' FROM n")
                             .arg(line),
                   {fillTaxId});
    db.execute(numbers.arg(vouchers)
                   + QStringLiteral("INSERT INTO local_audit_logs (tax_id, action, target_type, target_id, summary, created_at)"
                                    " SELECT ?, 'voucher_create', 'voucher', i, '新增凭证 记-' || i, '2024-01-01T00:00:00.000' FROM n"),
               {fillTaxId});
    db.execute(numbers.arg(fillWriteOffs + fillGroupFlows)
                   + QStringLiteral("INSERT INTO local_bank_flows (id, tax_id, trade_date, direction, amount, voucher_id,"
                                    " source_posting_id, created_at) SELECT i, ?, %1 || '-15', 2, 100.0, i,"
                                    " CASE WHEN i > %2 THEN 'P-' || (i - %2 - 1) ELSE '' END, '2024-01-01T00:00:00.000' FROM n")
                         .arg(month, QString::number(fillWriteOffs)),
               {fillTaxId});
    db.execute(numbers.arg(fillWriteOffs)
                   + QStringLiteral("INSERT INTO local_open_items (id, tax_id, item_type, class_id, class_name, amount, remaining,"
                                    " period, status, created_at, updated_at) SELECT i, ?, 'vat', '2221002', '应交税费-未交增值税',"
                                    " 100, 0, %1, 2, '2024-01-01T00:00:00.000', '2024-01-01T00:00:00.000' FROM n")
                         .arg(month),
               {fillTaxId});
    db.execute(numbers.arg(fillWriteOffs)
                   + QStringLiteral("INSERT INTO local_audit_logs (tax_id, action, target_type, target_id, summary, created_at)"
                                    " SELECT ?, 'bank_flow_writeoff', 'open_item', i, '流水#' || i || ' 核销 增值税 100.00 → 凭证#' || i,"
                                    " '2024-01-01T00:00:00.000' FROM n"),
               {fillTaxId});
    transaction.commit();
}

// What the first build of step 21's fill left of the same books: the binned write-offs' rows counted
// and their items paid, the binned first imports' vouchers without rows.
void leaveAsTheFirstBuildOfStep21(const QString &path)
{
    const std::unique_ptr<SqliteDatabase> db = SqliteDatabase::open(path);
    SqlTransaction transaction(*db);
    db->exec(QStringLiteral("UPDATE local_open_items SET remaining = 0, status = 2 WHERE id IN (SELECT b.item_id FROM local_flow_bookings b"
                            " JOIN local_vouchers v ON v.id = b.voucher_id WHERE v.voided != 0)"));
    db->exec(QStringLiteral("UPDATE local_flow_bookings SET counted = 1 WHERE item_id IS NOT NULL"));
    db->exec(QStringLiteral("DELETE FROM local_flow_bookings WHERE item_id IS NULL AND voucher_id IN"
                            " (SELECT id FROM local_vouchers WHERE voided != 0 AND posting_id != '')"));
    db->setUserVersion(21);
    transaction.commit();
}

FillBooks &fillBooks()
{
    static std::unique_ptr<FillBooks> books;
    if (!books) {
        books = std::make_unique<FillBooks>();
        books->vouchers = benchVouchers(500000);
        if (books->vouchers < fillWriteOffs + 2 * fillGroupFlows)
            throw std::runtime_error("the books need more vouchers than write-offs and task vouchers");
        books->previous = books->dir.filePath(QStringLiteral("previous.db"));
        books->upgraded = books->dir.filePath(QStringLiteral("upgraded.db"));
        {
            auto db = SqliteDatabase::open(books->previous);
            for (int step = 1; step <= 20; ++step)
                LedgerSchema::runStep(*db, step);
            writePreviousFormat(*db, books->vouchers);
            db->setUserVersion(20);
        }
        books->firstBuildOfStep21 = books->dir.filePath(QStringLiteral("step21.db"));
        QFile::copy(books->previous, books->upgraded);
        openLedgerDatabase(books->upgraded).reset();
        QFile::copy(books->upgraded, books->firstBuildOfStep21);
        leaveAsTheFirstBuildOfStep21(books->firstBuildOfStep21);
        const std::unique_ptr<SqliteDatabase> upgraded = SqliteDatabase::open(books->upgraded);
        // The older build kept the query indexes beside the steps too.
        const std::unique_ptr<SqliteDatabase> previous = SqliteDatabase::open(books->previous);
        for (const SqlRow &index : upgraded->query(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND name IN"
                                                                  " ('idx_voucher_entries_tax_class', 'idx_vouchers_tax_posting',"
                                                                  " 'idx_bank_flows_tax_posting', 'idx_bank_flows_waiting',"
                                                                  " 'idx_vouchers_live_list')")))
            previous->exec(index.text(QStringLiteral("sql")));
    }
    return *books;
}

// Each iteration opens a fresh copy of the file, so that each runs the whole upgrade (or none).
void openCopies(benchmark::State &state, const QString &source)
{
    FillBooks &books = fillBooks();
    const QString copy = books.dir.filePath(QStringLiteral("copy.db"));
    double growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(copy);
        QFile::remove(copy + QStringLiteral("-wal"));
        QFile::remove(copy + QStringLiteral("-shm"));
        QFile::copy(source, copy);
        malloc_trim(0);
        state.ResumeTiming();
        growth = std::max(growth, peakGrowthMb([&] { openLedgerDatabase(copy).reset(); }));
    }
    state.counters["peak_growth_MB"] = growth;
    state.counters["vouchers"] = double(books.vouchers);
}

void OpenPreviousFormat(benchmark::State &state)
{
    openCopies(state, fillBooks().previous);
}

void OpenUpgraded(benchmark::State &state)
{
    openCopies(state, fillBooks().upgraded);
}

void OpenFirstBuildOfStep21(benchmark::State &state)
{
    openCopies(state, fillBooks().firstBuildOfStep21);
}

} // namespace

BENCHMARK(OpenUpgraded)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenPreviousFormat)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenFirstBuildOfStep21)->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
