/*
 * Checks which error the three statement builders report, then their figures. The second test
 * binds an owner, books one sale of 250 through withDb and expects that same amount back from all
 * three reports.
 */
#include "local/local_ledger.h"

#include "support/async.h"
#include "support/ledger_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(LocalLedgerStatements, PeriodIsCheckedFirstThenTheOpenLedger)
{
    QTemporaryDir dir;
    LocalLedger ledger(dir.path());
    const auto month = ReportGranularity::month;
    // No owner is bound in this test, so a valid period fails too; getting the period message here
    // shows that the period is checked before the ledger.
    EXPECT_EQ(errorOf(ledger.buildIncomeStatement("2024-13", month, "T")), "请选择有效的会计期间");
    EXPECT_EQ(errorOf(ledger.buildBalanceSheet("", month, "T")), "请选择有效的会计期间");
    EXPECT_EQ(errorOf(ledger.buildCashFlowStatement("abc", month, "T")), "请选择有效的会计期间");
    EXPECT_EQ(errorOf(ledger.buildIncomeStatement("2024-03", month, "T")), "LocalLedger 未初始化");
    EXPECT_EQ(errorOf(ledger.buildBalanceSheet("2024-03", month, "T")), "LocalLedger 未初始化");
    EXPECT_EQ(errorOf(ledger.buildCashFlowStatement("2024-03", month, "T")), "LocalLedger 未初始化");
}

TEST(LocalLedgerStatements, BuildOnTheWorkerFromTheOpenBooks)
{
    QTemporaryDir dir;
    LocalLedger ledger(dir.path());
    await(ledger.bindOwner(7));
    auto seeding = ledger.withDb([](SqliteDatabase &db) {
        LedgerFixture books(db, "T");
        books.voucher("2024-03", "销售", {dr("1002", "银行存款", "250"), cr("5001", "主营业务收入", "250")});
    });
    await(std::move(seeding));

    // The period may also be written as 2024年3月. at() counts from 0, so at(31) is the
    // thirty-second line.
    const IncomeStatementReport income = await(ledger.buildIncomeStatement("2024年3月", ReportGranularity::month, "T"));
    EXPECT_DOUBLE_EQ(income.lines.at(31).periodAmount, 250);
    const BalanceSheetReport balance = await(ledger.buildBalanceSheet("2024-03", ReportGranularity::month, "T"));
    EXPECT_DOUBLE_EQ(balance.rows.at(1).assetEnding, 250);
    // No closing voucher is booked, yet the revenue must already balance the bank money.
    EXPECT_DOUBLE_EQ(balance.rows.at(31).liabilityEnding, 250);
    const CashFlowStatementReport cash = await(ledger.buildCashFlowStatement("2024-03", ReportGranularity::month, "T"));
    EXPECT_DOUBLE_EQ(cash.lines.at(1).periodAmount, 250);
}
