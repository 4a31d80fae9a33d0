/*
 * Drives the ledger's asynchronous interface through depreciation, a month close, a reopening and
 * the refusals of the year close, on files in a temporary directory. The steps share one ledger,
 * so later ones rely on the state the earlier ones left, and the closes tried before bindOwner end
 * in LedgerStateError.
 */
#include "local/local_ledger.h"

#include "support/async.h"

#include "util/user_error.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(LocalLedgerClose, TheCloseRunsOnTheOpenBooks)
{
    QTemporaryDir dir;
    LocalLedger ledger(dir.path());
    EXPECT_THROW(await(ledger.previewMonthClose("T1", "2024-03")), LedgerStateError);
    EXPECT_THROW(await(ledger.runYearClose("2024-12", "T1")), LedgerStateError);
    await(ledger.bindOwner(4));
    await(ledger.upsertFixedAsset({.taxId = "T1", .categoryId = "machine", .name = "车床", .originalValue = 1200,
                                   .usefulYears = 1, .startUseDate = "2024-01-10", .residualRate = 0}));
    // 1200 over one year with no residual value is 1200 / 12 = 100 a month.
    EXPECT_EQ(await(ledger.previewDepreciation("T1", "2024-02")).dueAmount, 100);
    EXPECT_EQ(await(ledger.runMonthClose("2024-02", "T1", true)).message, "已计提折旧 100.00；已生成结转凭证并完成月结");
    EXPECT_TRUE(await(ledger.hasDepreciationForPeriod("T1", "2024-02")));
    EXPECT_EQ(await(ledger.listAssetDepreciationSummaries("", 10, "", "T1")).size(), 1u);
    EXPECT_EQ(await(ledger.listClosedPeriods("T1")).size(), 1u);
    EXPECT_EQ(await(ledger.listPeriodSummaries(true, 10, "T1", std::nullopt)).size(), 1u);
    await(ledger.reopenPeriods("T1", {"2024/2"}));
    EXPECT_FALSE(await(ledger.previewMonthClose("T1", "2024-02")).closed);
    await(ledger.reopenPeriod("T1", "2024-02"));
    // The 100 can be booked again because the first reopening undid February's depreciation; the
    // second, of a month already open, did not throw.
    EXPECT_EQ(await(ledger.runMonthlyDepreciation("2024-02", "T1")).total, 100);
    EXPECT_EQ(await(ledger.runYearClose("2024-12", "T1")).message, "请先完成 2024-12 月末结转并结账");
    EXPECT_FALSE(await(ledger.previewYearClose("T1", "2024-12")).yearClosed);
    EXPECT_FALSE(await(ledger.getYearClose("T1", 2024)).closed);
    EXPECT_THROW(await(ledger.reopenYearClose("T1", 2024)), UserError);
}
