/*
 * Checks that MonthReads hands out the same data as a direct read of the ledger, and that it
 * reuses a kept answer for exactly as long as that answer still holds. Reuse is judged by
 * comparing the returned handles with one another, correctness by comparing what they point to
 * with the voucher list or with a freshly built table or sheet. Each test begins with a temporary
 * ledger in which SetUp has written one voucher for March 2024, so that voucher is part of the
 * counts expected later.
 */
#include "local/reads/month_reads.h"

#include "local/reads/month_vouchers.h"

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
#include "util/amount.h"

#include <functional>

namespace {

const QString monthReadsTaxId = QStringLiteral("91330100READS0001");

// The kept month holds what the voucher list reads, voucher by voucher and line by line, each line's
// amount as the amount reader reads its text.
void expectSameAsListed(const MonthVouchers &month, const std::vector<LocalVoucher> &listed)
{
    // A differing count has to stop the comparison here, because the loop advances expected
    // without checking for the end of listed. The assertion leaves only this helper; the calling
    // test goes on.
    ASSERT_EQ(month.size(), listed.size());
    auto expected = listed.begin();
    for (const MonthVoucher &voucher : month) {
        EXPECT_EQ(voucher.id, expected->id);
        EXPECT_EQ(voucher.period, expected->period);
        EXPECT_EQ(voucher.voucherWord, expected->voucherWord);
        EXPECT_EQ(voucher.voucherNo, expected->voucherNo);
        EXPECT_EQ(voucher.date, expected->date);
        EXPECT_EQ(voucher.resume, expected->resume);
        EXPECT_EQ(voucher.auditStatus, expected->auditStatus);
        EXPECT_EQ(voucher.attachmentPath, expected->attachmentPath);
        // Guards the indexing of expected->entries below in the same way.
        ASSERT_EQ(voucher.entries.size(), expected->entries.size()) << expected->id;
        for (size_t i = 0; i < voucher.entries.size(); ++i) {
            const MonthVoucherLine &line = voucher.entries[i];
            const LocalVoucherEntry &listedLine = expected->entries[i];
            EXPECT_EQ(line.classId, listedLine.classId);
            EXPECT_EQ(line.className, listedLine.className);
            EXPECT_EQ(line.classSide, listedLine.classSide);
            // The listed line carries its amount as text and the kept line as a parsed value, so
            // the text goes through parseAmount first. Whatever that reader makes of "abc" or "
            // 130 " is therefore the expected value, and the text is printed when the two differ.
            EXPECT_EQ(line.amount, parseAmount(listedLine.amount)) << listedLine.amount.toStdString();
            EXPECT_EQ(line.resume, listedLine.resume);
        }
        // Both sequences are walked in step, so a difference in order fails as well as a
        // difference in content.
        ++expected;
    }
}

class MonthReadsTest : public TempLedgerTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, since the next line dereferences db.
        TempLedgerTest::SetUp();
        LedgerFixture(*db, monthReadsTaxId).voucher("2024-03", "销售", {dr("1002", "银行存款", "100"), cr("5001", "主营业务收入", "100")});
    }

    // GoogleTest builds a new fixture object for each test, so no test begins with reads kept by
    // another.
    MonthReads reads;
};

// A kept read answers until something may have changed the file; then it is read afresh.
TEST_F(MonthReadsTest, KeptUntilTheFileMayHaveChanged)
{
    // The steps run in order on one ledger and one MonthReads, so their effects add up: March
    // holds 1 voucher, then 2 after the commit on the connection, then 3 after the commit of the
    // other one. A step moved or inserted changes the counts of those after it. The flag fresh
    // tells whether the read after the step must return another handle than the read before it.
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
             // Written through the same connection that the reads use; March goes from 1 voucher
             // to 2.
             LedgerFixture(db, monthReadsTaxId).voucher("2024-03", "房租", {dr("5602", "管理费用", "30"), cr("1002", "银行存款", "30")});
         },
         true, 2},
        {"a commit of another connection",
         [](SqliteDatabase &, MonthReads &, std::unique_ptr<SqliteDatabase> &other) {
             // Written through the second connection, so the reads on db must notice a change that
             // db did not make itself; March goes from 2 vouchers to 3.
             LedgerFixture(*other, monthReadsTaxId).voucher("2024-03", "水费", {dr("5602", "管理费用", "10"), cr("1002", "银行存款", "10")});
         },
         true, 3},
        {"a rolled-back write", [](SqliteDatabase &db, MonthReads &, std::unique_ptr<SqliteDatabase> &) {
             // The explicit transaction lets the voucher be written and then undone before the
             // next read. The file ends as it was, so the kept list has to survive: the same
             // handle, still 3 vouchers.
             db.exec("BEGIN");
             LedgerFixture(db, monthReadsTaxId).voucher("2024-03", "作罢", {dr("5602", "管理费用", "1"), cr("1002", "银行存款", "1")});
             db.exec("ROLLBACK");
         },
         false, 3},
        {"clear", [](SqliteDatabase &, MonthReads &r, std::unique_ptr<SqliteDatabase> &) { r.clear(); }, true, 3},
    };
    // Opened on the same file before the first read, so that the later step consists of nothing
    // but the commit.
    std::unique_ptr<SqliteDatabase> other = openLedgerDatabase(db->path());
    // Fills the cache and gives the first step a handle to compare with.
    MonthReads::VoucherList before = reads.vouchers(*db, monthReadsTaxId, "2024-03");
    for (const auto &step : steps) {
        step.act(*db, reads, other);
        const MonthReads::VoucherList after = reads.vouchers(*db, monthReadsTaxId, "2024-03");
        // Compares handles, not contents: after clear the month still holds the same 3 vouchers,
        // yet the list must be a new one.
        EXPECT_EQ(after != before, step.fresh) << step.between;
        EXPECT_EQ(qsizetype(after->size()), step.vouchers) << step.between;
        SCOPED_TRACE(step.between);
        // Runs for kept answers too, so a list that was reused although the file had changed would
        // show up here.
        expectSameAsListed(*after, Vouchers::listVouchers(*db, monthReadsTaxId, std::nullopt, "2024-03"));
        // Each step is measured against the read just before it, not against the first one.
        before = after;
    }
}

// A month of vouchers out of number order, one without lines, amounts the reader reads as written,
// as 0 or with separators, sides other than 0 and 1, audited and attached, beside vouchers that are
// voided, in the recycle bin, of another month and of another company.
TEST_F(MonthReadsTest, VouchersHoldWhatTheListReads)
{
    LedgerFixture books(*db, monthReadsTaxId);
    // Number 9 is written before 4 and 5, so the order of writing differs from the order of the
    // numbers.
    const qint64 late = books.voucherNumbered("2024-03", 9, "冲红 上月运费", {dr("5601", "销售费用", "-120.50", "运费"), cr("1002", "银行存款", "-120.50")});
    books.voucherNumbered("2024-03", 4, "空凭证", {});
    // The third line is spelled out as a FixtureLine to give it side 2 and an amount with blanks
    // around it.
    const qint64 odd = books.voucherNumbered("2024-03", 5, "调整",
                                             {dr("1122", "应收账款", "1,000.00", "客户甲"), cr("6001", "主营业务收入", "abc"),
                                              FixtureLine{"2221", "应交税费", 2, " 130 ", "销项"}},
                                             LedgerFixture::State::live, "2024-03-31");
    books.audit(late);
    books.attach(odd);
    books.voucher("2024-03", "作废", {dr("5602", "管理费用", "7"), cr("1002", "银行存款", "7")}, LedgerFixture::State::voided);
    books.voucher("2024-03", "回收站", {dr("5602", "管理费用", "8"), cr("1002", "银行存款", "8")}, LedgerFixture::State::trashed);
    books.voucher("2024-04", "下月", {dr("5602", "管理费用", "9"), cr("1002", "银行存款", "9")});
    LedgerFixture(*db, "OTHER").voucher("2024-03", "别家", {dr("5602", "管理费用", "10"), cr("1002", "银行存款", "10")});

    const std::vector<LocalVoucher> listed = Vouchers::listVouchers(*db, monthReadsTaxId, std::nullopt, "2024-03");
    // The four are the voucher from SetUp and numbers 9, 4 and 5. Checking the list itself first
    // keeps the comparison below from passing on two lists that both lack or both include the
    // wrong vouchers.
    ASSERT_EQ(listed.size(), 4u);
    expectSameAsListed(*reads.vouchers(*db, monthReadsTaxId, "2024-03"), listed);
}

// Company, months, period, granularity and ledger file each have to tell one kept answer from
// another. Equal handles show reuse, and the dereferenced comparisons show that the content is
// right.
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
    // March to December would be valid months; an impossible one must raise the error through the
    // cache just as it does for a direct build.
    EXPECT_THROW(reads.incomeStatement(*db, monthReadsTaxId, "2024-13", ReportGranularity::month), InvalidPeriodError);

    // Another file is never answered from this one's reads.
    auto second = openLedgerDatabase(dir.filePath("second.db"));
    // The new file has no vouchers, while the first file has one for this very company and month,
    // so an answer taken from the first would not be empty.
    EXPECT_TRUE(reads.vouchers(*second, monthReadsTaxId, "2024-03")->empty());
}

} // namespace
