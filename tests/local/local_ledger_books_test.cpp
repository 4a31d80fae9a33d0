/*
 * Checks the balance sheet, the ledgers and the income report as LocalLedger serves them. A
 * request with no periods or a blank subject code gives an empty result even with no ledger open,
 * while a real one throws until an owner is bound. The second test then seeds a single voucher and
 * reads it back through each of the four calls.
 */
#include "local/local_ledger.h"

#include "support/async.h"
#include "support/ledger_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(LocalLedgerBooks, EmptyAsksNeedNoOpenLedger)
{
    QTemporaryDir dir;
    LocalLedger ledger(dir.path());
    EXPECT_TRUE(await(ledger.subjectBalanceSheet({}, "T")).empty());
    EXPECT_TRUE(await(ledger.generalLedgerSheet({}, "T")).empty());
    EXPECT_TRUE(await(ledger.detailLedger(" ", {"2024-01"}, "T")).empty());
    EXPECT_THROW(await(ledger.subjectBalanceSheet({"2024-01"}, "T")), LedgerStateError);
    EXPECT_THROW(await(ledger.generalLedgerSheet({"2024-01"}, "T")), LedgerStateError);
    EXPECT_THROW(await(ledger.detailLedger("1001", {"2024-01"}, "T")), LedgerStateError);
    EXPECT_THROW(await(ledger.buildFinancialReport("2024-01", "T", FinancialReportType::income)), LedgerStateError);
}

TEST(LocalLedgerBooks, BuildOnTheWorkerFromTheOpenBooks)
{
    QTemporaryDir dir;
    LocalLedger ledger(dir.path());
    await(ledger.bindOwner(5));
    // The task is kept in a named variable and has to be moved into await.
    auto seeding = ledger.withDb([](SqliteDatabase &db) {
        LedgerFixture books(db, "T");
        // Debit and credit are both 250, so the voucher balances and touches two subjects, which
        // gives the two balance rows below.
        books.voucher("2024-03", "销售", {dr("1002", "银行存款", "250"), cr("5001", "主营业务收入", "250")});
    });
    await(std::move(seeding));
    EXPECT_EQ(await(ledger.subjectBalanceSheet({"2024-03"}, "T")).size(), 2u);
    EXPECT_EQ(await(ledger.generalLedgerSheet({"2024-03"}, "T")).size(), 6u);
    EXPECT_EQ(await(ledger.detailLedger("1002", {"2024-03"}, "T")).size(), 4u);
    EXPECT_DOUBLE_EQ(await(ledger.buildFinancialReport("2024-03", "T", FinancialReportType::income)).front().amount, 250);
}
