// What an open item owes, read where a payment of it is judged: a write-off of 1.00 against it, the
// bin of one of its write-offs and the restore of another, in books of 100,000 and 1,000,000
// vouchers where 10 or 100,000 live write-offs pay that one item. Each iteration is rolled back, so
// the books stay as written. The cost stays that of one item's row, whatever the size of the books
// and the number of payers; the ratios to the smallest case are printed last.
#include "local/bank_flows/bank_flow_records.h"
#include "local/bank_flows/bank_flow_write_off.h"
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
#include <utility>

namespace {

const QString paymentsTaxId = QStringLiteral("91330100PAYMENT01");
constexpr qint64 itemId = 1;
constexpr qint64 binnedPayer = 1; // a write-off of the item in the bin; vouchers 2 to payers + 1 pay it live
constexpr double owedBesides = 1000; // what the item still owes beside its payers' 1.00 each

struct PaymentBooks {
    QTemporaryDir dir;
    std::unique_ptr<SqliteDatabase> db;
    qint64 waitingFlow = 0; // an outflow of 1.00 nothing books
};

// Vouchers 1 to vouchers of two lines over the year; the first payers + 1 are write-offs of the
// item in June, each booking its own flow of 1.00, the first of them in the bin. Written in the
// previous file format and opened, so that each build records the item its own way.
void writePaymentBooks(SqliteDatabase &db, qint64 vouchers, qint64 payers)
{
    const QString numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
    const QString writeOff = QStringLiteral("i <= %1").arg(payers + 1);
    // The other vouchers in the other eleven months: the bin and the restore count the to-dos of the
    // voucher's month, which then holds the item's write-offs alone at every size of the books.
    const QString month = QStringLiteral("CASE WHEN %1 THEN '2024-06' ELSE printf('2024-%02d', CASE WHEN i % 11 < 5 THEN i % 11 + 1"
                                         " ELSE i % 11 + 2 END) END")
                              .arg(writeOff);
    SqlTransaction transaction(db);
    db.execute(numbers.arg(vouchers)
                   + QStringLiteral("INSERT INTO local_vouchers (id, tax_id, period, voucher_word, voucher_no, date_record, resume,"
                                    " posting_id, audit_status, voided, deleted_at, created_at) SELECT i, ?, %1, '记', i,"
                                    " %1 || '-15', CASE WHEN %2 THEN '核销增值税' ELSE '付款' END, '', 0, i = 1,"
                                    " CASE WHEN i = 1 THEN '2024-07-01T00:00:00.000' ELSE '' END, '2024-06-15T00:00:00.000' FROM n")
                         .arg(month, writeOff),
               {paymentsTaxId});
    for (const QString &line : {QStringLiteral("1, '2221002', '应交税费-未交增值税', 0"), QStringLiteral("2, '1002001', '银行存款-工商银行', 1")})
        db.execute(numbers.arg(vouchers)
                       + QStringLiteral("INSERT INTO local_voucher_entries (voucher_id, tax_id, line_no, class_id, class_name,"
                                        " class_side, amount, resume) SELECT i, ?, %1, CASE WHEN %2 THEN '1.00' ELSE '100.00' END,"
                                        " '付款' FROM n")
                             .arg(line, writeOff),
                   {paymentsTaxId});
    db.execute(numbers.arg(payers + 2)
                   + QStringLiteral("INSERT INTO local_bank_flows (id, tax_id, trade_date, direction, amount, voucher_id,"
                                    " source_posting_id, created_at) SELECT i, ?, '2024-06-15', 2, 1.0,"
                                    " CASE WHEN i > 1 AND i <= %1 THEN i END, '', '2024-06-15T00:00:00.000' FROM n")
                         .arg(payers + 1),
               {paymentsTaxId});
    db.execute(numbers.arg(payers + 1)
                   + QStringLiteral("INSERT INTO local_flow_bookings (tax_id, flow_id, voucher_id, item_id, amount, counted)"
                                    " SELECT ?, i, i, ?, 1.0, i > 1 FROM n"),
               {paymentsTaxId, itemId});
    // One bank subject in the chart: the write-off credits it without counting the books' bank lines.
    db.execute(QStringLiteral("INSERT INTO local_company_subjects (tax_id, class_id, class_level, class_name_one, class_name_two)"
                              " VALUES (?, '1002001', 2, '银行存款', '工商银行')"),
               {paymentsTaxId});
    db.execute(QStringLiteral("INSERT INTO local_open_items (id, tax_id, item_type, class_id, class_name, amount, remaining,"
                              " period, status, created_at, updated_at) VALUES (?, ?, 'vat', '2221002', '应交税费-未交增值税',"
                              " ?, ?, '2024-05', 1, '2024-06-01T00:00:00.000', '2024-06-01T00:00:00.000')"),
               {itemId, paymentsTaxId, double(payers) + owedBesides, owedBesides});
    transaction.commit();
}

PaymentBooks &paymentBooksOf(qint64 vouchers, qint64 payers)
{
    static std::map<std::pair<qint64, qint64>, std::unique_ptr<PaymentBooks>> written;
    std::unique_ptr<PaymentBooks> &books = written[{vouchers, payers}];
    if (!books) {
        books = std::make_unique<PaymentBooks>();
        const QString path = books->dir.filePath(QStringLiteral("books.db"));
        {
            const std::unique_ptr<SqliteDatabase> previous = SqliteDatabase::open(path);
            for (int step = 1; step <= LedgerSchema::completedFillStep; ++step)
                LedgerSchema::runStep(*previous, step);
            previous->setUserVersion(LedgerSchema::completedFillStep);
            writePaymentBooks(*previous, vouchers, payers);
        }
        books->db = openLedgerDatabase(path);
        books->waitingFlow = payers + 2;
    }
    return *books;
}

// Runs the step inside a transaction that is rolled back, so that every iteration meets the same books.
template <class F> void rolledBack(SqliteDatabase &db, F &&step)
{
    SqlTransaction transaction(db);
    step();
}

void WriteOff(benchmark::State &state)
{
    PaymentBooks &books = paymentBooksOf(state.range(0), state.range(1));
    const BankFlowItem flow = *BankFlows::getBankFlow(*books.db, books.waitingFlow);
    const OpenItem item = *BankFlows::getOpenItem(*books.db, itemId);
    for (auto _ : state)
        rolledBack(*books.db, [&] { benchmark::DoNotOptimize(BankFlows::writeOffBankFlow(*books.db, flow, item, 1.0)); });
}

void Bin(benchmark::State &state)
{
    PaymentBooks &books = paymentBooksOf(state.range(0), state.range(1));
    for (auto _ : state)
        rolledBack(*books.db, [&] { VoucherTrash::moveToTrash(*books.db, QStringLiteral("会计"), binnedPayer + 1); });
}

void Restore(benchmark::State &state)
{
    PaymentBooks &books = paymentBooksOf(state.range(0), state.range(1));
    for (auto _ : state)
        rolledBack(*books.db, [&] { VoucherTrash::restore(*books.db, QStringLiteral("会计"), binnedPayer); });
}

constexpr std::pair<qint64, qint64> sizes[] = {{100000, 10}, {100000, 100000}, {1000000, 10}, {1000000, 100000}};

void printRatios(const CpuTimeReporter &reporter)
{
    for (const char *name : {"WriteOff", "Bin", "Restore"}) {
        const std::string base = std::string(name) + "/100000/10";
        const double smallest = reporter.perIteration(base);
        for (const auto &[vouchers, payers] : sizes) {
            const std::string run = std::string(name) + "/" + std::to_string(vouchers) + "/" + std::to_string(payers);
            const double each = reporter.perIteration(run);
            if (smallest > 0 && each > 0)
                std::printf("%s / %s: %.2f\n", run.c_str(), base.c_str(), each / smallest);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // The books are written on first use, so that a filtered run writes only its own.
    for (const auto &[vouchers, payers] : sizes) {
        for (const auto &[name, run] : {std::pair{"WriteOff", &WriteOff}, std::pair{"Bin", &Bin}, std::pair{"Restore", &Restore}})
            benchmark::RegisterBenchmark(name, run)->Args({vouchers, payers})->Unit(benchmark::kMicrosecond);
    }
    CpuTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
