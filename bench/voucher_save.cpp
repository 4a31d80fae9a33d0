// Saving manual vouchers of four lines one by one into a ledger that already holds 100,000
// vouchers, and listing one company's month. The books hold 40 companies over two years, about
// 100 vouchers per company and month, as a bookkeeping office keeps them.
#include "local/db/ledger_schema.h"
#include "local/db/sqlite_database.h"
#include "local/db/sql_transaction.h"
#include "local/vouchers/voucher_reads.h"
#include "local/vouchers/voucher_writes.h"
#include "util/local_timestamp.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// 100,000 vouchers over 40 x 24 = 960 company months give 104 each and 160 left over, so the first
// four months of 2023 hold 105 for each company.
constexpr int existingVouchers = 100000;
constexpr int companies = 40;
constexpr int months = 24;

// Padding to three digits keeps the ids equally long: 7 gives 9133010000BENCH007.
QString companyId(int index)
{
    return QStringLiteral("9133010000BENCH%1").arg(index, 3, 10, QLatin1Char('0'));
}

// Counts months from January 2023, zero based: 0 gives 2023-01, and 14 gives year 2023 + 1 and
// month 2 + 1, so 2024-03.
QString periodOf(int month)
{
    return QStringLiteral("%1-%2").arg(2023 + month / 12).arg(month % 12 + 1, 2, 10, QLatin1Char('0'));
}

// Builds a balanced voucher whose amount varies with the seed: the two lines on side 0 add up to
// the one on side 1, and the last line is zero. Seed 1 gives 101.50 against two halves of 101 / 2
// + 0.25 = 50.75.
std::vector<LocalVoucherEntry> fourLines(int seed)
{
    const QString amount = QString::number(100 + seed % 9000) + QStringLiteral(".50");
    const QString half = QString::number((100 + seed % 9000) / 2.0 + 0.25, 'f', 2);
    return {
        {.classId = QStringLiteral("5602001"), .className = QStringLiteral("管理费用-办公费"), .classSide = 0, .amount = half},
        {.classId = QStringLiteral("2221001001"), .className = QStringLiteral("应交税费-应交增值税-进项税额"), .classSide = 0,
         .amount = half},
        {.classId = QStringLiteral("1002001"), .className = QStringLiteral("银行存款-工商银行"), .classSide = 1,
         .amount = amount},
        {.classId = QStringLiteral("2202"), .className = QStringLiteral("应付账款"), .classSide = 1, .amount = QStringLiteral("0")},
    };
}

// The books are written once, straight into the tables, and shared by every benchmark.
struct Books {
    // Declared before db so that it is destroyed after it: the database closes before its folder
    // is removed.
    QTemporaryDir dir;
    std::unique_ptr<SqliteDatabase> db;

    Books()
    {
        db = openLedgerDatabase(dir.filePath(QStringLiteral("bench.db")));
        const QString now = localTimestampNow();
        // One transaction around all inserts; otherwise SQLite would commit each row by itself and
        // the setup would take far longer.
        inTransaction(*db, [&] {
            for (int i = 0; i < existingVouchers; ++i) {
                // The index runs through companies first, then months, then numbers, so company,
                // month and number never repeat together. Index 1000 gives company 0, month 25 %
                // 24 = 1 (2023-02) and number 1000 / 960 + 1 = 2.
                const int company = i % companies;
                const int month = (i / companies) % months;
                const int number = i / (companies * months) + 1;
                const QString period = periodOf(month);
                const qint64 id = db->insert(QStringLiteral("local_vouchers"), {
                    {QStringLiteral("tax_id"), companyId(company)},
                    {QStringLiteral("period"), period},
                    {QStringLiteral("voucher_word"), QStringLiteral("记")},
                    {QStringLiteral("voucher_no"), number},
                    {QStringLiteral("date_record"), QString(period + QStringLiteral("-15"))},
                    {QStringLiteral("resume"), QStringLiteral("采购办公用品")},
                    {QStringLiteral("created_at"), now},
                });
                // fourLines sets no lineNo; the number stored below is read from the ordered
                // lines.
                for (const LocalVoucherEntry &line : Vouchers::orderDebitThenCredit(fourLines(i))) {
                    db->insert(QStringLiteral("local_voucher_entries"), {
                        {QStringLiteral("voucher_id"), id},
                        {QStringLiteral("tax_id"), companyId(company)},
                        {QStringLiteral("line_no"), line.lineNo},
                        {QStringLiteral("class_id"), line.classId},
                        {QStringLiteral("class_name"), line.className},
                        {QStringLiteral("class_side"), line.classSide},
                        {QStringLiteral("amount"), line.amount},
                        {QStringLiteral("resume"), QStringLiteral("采购办公用品")},
                    });
                }
            }
        });
        // Moves the setup's write-ahead log into the database file and empties it, so that the
        // first measured saves do not carry that work.
        db->scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }

    // Built by the first benchmark that asks, ahead of its timed loop, so the setup is not
    // measured.
    static Books &shared()
    {
        static Books books;
        return books;
    }
};

// Each iteration leaves its voucher in the shared books, so they grow during the run. Saves go to
// company 7 and the listing reads company 3, which keeps the listed count independent of them.
void BM_SaveFourLineVoucher(benchmark::State &state)
{
    SqliteDatabase &db = *Books::shared().db;
    int seed = 0;
    for (auto _ : state) {
        const qint64 id = Vouchers::createManualVoucher(db, QStringLiteral("2024-06-20"), fourLines(++seed),
                                                        QStringLiteral("会计"), QStringLiteral("2024-06"),
                                                        QStringLiteral("采购办公用品"), companyId(7));
        benchmark::DoNotOptimize(id);
    }
    state.counters["vouchers_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
// Real time counts the waiting on the disk, which processor time would leave out.
BENCHMARK(BM_SaveFourLineVoucher)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListVouchersOneMonth(benchmark::State &state)
{
    SqliteDatabase &db = *Books::shared().db;
    size_t listed = 0;
    for (auto _ : state) {
        // Month index 14 of company 3 lies past the leftover vouchers, so the setup put 104 here.
        const std::vector<LocalVoucher> vouchers = Vouchers::listVouchers(db, companyId(3), std::nullopt, QStringLiteral("2024-03"));
        listed = vouchers.size();
        benchmark::DoNotOptimize(listed);
    }
    state.counters["vouchers_listed"] = double(listed);
}
BENCHMARK(BM_ListVouchersOneMonth)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
