#include "local/reads/month_reads.h"

#include "local/books/subject_balance_table.h"
#include "local/db/ledger_schema.h"
#include "local/statements/balance_sheet.h"
#include "local/statements/statement_period.h"
#include "local/vouchers/voucher_reads.h"
#include "models/financial_statements.h"
#include "models/local_voucher.h"
#include "models/subject_balance_row.h"
#include "support/ledger_fixture.h"
#include "support/temp_ledger.h"

#include <functional>

namespace {

const QString monthReadsTaxId = QStringLiteral("91330100READS0001");

class MonthReadsTest : public TempLedgerTest {
protected:
    void SetUp() override
    {
        TempLedgerTest::SetUp();
        LedgerFixture(*db, monthReadsTaxId).voucher("2024-03", "销售", {dr("1002", "银行存款", "100"), cr("5001", "主营业务收入", "100")});
    }

    MonthReads reads;
};

// A kept read answers until something may have changed the file; then it is read afresh.
TEST_F(MonthReadsTest, KeptUntilTheFileMayHaveChanged)
{
    const struct {
        const char *between;
        std::function<void(SqliteDatabase &db, MonthReads &reads, std::unique_ptr<SqliteDatabase> &other)> act;
        bool fresh;
        qsizetype vouchers;
    } steps[] = {
        {"nothing", [](SqliteDatabase &, MonthReads &, std::unique_ptr<SqliteDatabase> &) {}, false, 1},
        {"a read of another month", [](SqliteDatabase &db, MonthReads &r, std::unique_ptr<SqliteDatabase> &) { r.vouchers(db, monthReadsTaxId, "2024-04"); }, false, 1},
        {"a commit on the connection",
         [](SqliteDatabase &db, MonthReads &, std::unique_ptr<SqliteDatabase> &) {
             LedgerFixture(db, monthReadsTaxId).voucher("2024-03", "房租", {dr("5602", "管理费用", "30"), cr("1002", "银行存款", "30")});
         },
         true, 2},
        {"a commit of another connection",
         [](SqliteDatabase &, MonthReads &, std::unique_ptr<SqliteDatabase> &other) {
             LedgerFixture(*other, monthReadsTaxId).voucher("2024-03", "水费", {dr("5602", "管理费用", "10"), cr("1002", "银行存款", "10")});
         },
         true, 3},
        {"a rolled-back write", [](SqliteDatabase &db, MonthReads &, std::unique_ptr<SqliteDatabase> &) {
             db.exec("BEGIN");
             LedgerFixture(db, monthReadsTaxId).voucher("2024-03", "作罢", {dr("5602", "管理费用", "1"), cr("1002", "银行存款", "1")});
             db.exec("ROLLBACK");
         },
         false, 3},
        {"clear", [](SqliteDatabase &, MonthReads &r, std::unique_ptr<SqliteDatabase> &) { r.clear(); }, true, 3},
    };
    std::unique_ptr<SqliteDatabase> other = openLedgerDatabase(db->path());
    MonthReads::VoucherList before = reads.vouchers(*db, monthReadsTaxId, "2024-03");
    for (const auto &step : steps) {
        step.act(*db, reads, other);
        const MonthReads::VoucherList after = reads.vouchers(*db, monthReadsTaxId, "2024-03");
        EXPECT_EQ(after != before, step.fresh) << step.between;
        EXPECT_EQ(qsizetype(after->size()), step.vouchers) << step.between;
        EXPECT_EQ(*after, Vouchers::listVouchers(*db, monthReadsTaxId, std::nullopt, "2024-03")) << step.between;
        before = after;
    }
}

TEST_F(MonthReadsTest, EachReadKeptByItsArguments)
{
    const auto table = reads.balances(*db, monthReadsTaxId, {"2024-03"});
    EXPECT_EQ(reads.balances(*db, monthReadsTaxId, {"2024-03"}), table);
    EXPECT_NE(reads.balances(*db, monthReadsTaxId, {"2024-03", "2024-04"}), table);
    EXPECT_EQ(*table, subjectBalanceSheet(*db, {"2024-03"}, monthReadsTaxId));
    EXPECT_TRUE(reads.vouchers(*db, "OTHER", "2024-03")->empty());

    const auto sheet = reads.balanceSheet(*db, monthReadsTaxId, "2024-03", ReportGranularity::month);
    EXPECT_EQ(reads.balanceSheet(*db, monthReadsTaxId, "2024/3", ReportGranularity::month), sheet); // one month, two spellings
    EXPECT_NE(reads.balanceSheet(*db, monthReadsTaxId, "2024-03", ReportGranularity::year), sheet);
    EXPECT_EQ(sheet->rows, buildBalanceSheet(*db, "2024-03", ReportGranularity::month, monthReadsTaxId).rows);
    EXPECT_THROW(reads.incomeStatement(*db, monthReadsTaxId, "2024-13", ReportGranularity::month), InvalidPeriodError);

    // Another file is never answered from this one's reads.
    auto second = openLedgerDatabase(dir.filePath("second.db"));
    EXPECT_TRUE(reads.vouchers(*second, monthReadsTaxId, "2024-03")->empty());
}

} // namespace
