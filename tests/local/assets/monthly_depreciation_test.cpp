/*
 * Checks monthly straight-line depreciation, from a single charge to booking and undoing a whole
 * month. A run takes the assets that are due, books one voucher for them, writes one row per
 * asset, raises their accumulated totals and logs the result; a revert takes those totals back and
 * voids the voucher. The tests create assets through the register, force special states with SQL,
 * and compare preview, run result and stored rows, which must agree. Values are chosen so that the
 * charges can be worked out by hand.
 */
#include "local/assets/fixed_asset_register.h"
#include "local/assets/monthly_depreciation.h"
#include "local/db/sql_error.h"
#include "local/vouchers/voucher_reads.h"

#include "support/temp_ledger.h"

#include "util/period_util.h"
#include "util/user_error.h"

class MonthlyDepreciationTest : public TempLedgerTest {
protected:
    // Years and rate are always passed, so the charge does not hang on category defaults. Without
    // an expense subject the asset falls under the default, 5602.
    qint64 addAsset(double value, double rate, qint64 years, const QString &start, const QString &category = "machine",
                    std::optional<QString> expenseId = std::nullopt, std::optional<QString> expenseName = std::nullopt)
    {
        return FixedAssets::upsert(*db, {.taxId = "T1",
                                         .categoryId = category,
                                         .name = "资产",
                                         .originalValue = value,
                                         .usefulYears = years,
                                         .startUseDate = start,
                                         .expenseClassId = expenseId,
                                         .expenseClassName = expenseName,
                                         .residualRate = rate});
    }

    // Reads the asset afresh, so a call sees the latest total and status. The id must exist, as
    // the optional is not checked.
    LocalFixedAsset asset(qint64 id) { return *FixedAssets::get(*db, id); }

    qint64 count(const QString &sql, const QVariantList &params = {}) { return db->scalar(sql, params).toLongLong(); }

    // Replaces the row the month may already have, so it can be called for a month that is on
    // record.
    void closeMonth(const QString &period)
    {
        db->insert("local_periods", {{"tax_id", "T1"}, {"period", period}, {"closed", 1}, {"closed_at", "x"}},
                   SqlConflict::replace);
    }
};

TEST_F(MonthlyDepreciationTest, SchedulesChargeStraightLineAndTheRestInTheLastMonth)
{
    struct Case {
        double value;
        double rate;
        qint64 years;
        QString start;
        QString firstMonth;    // first charged
        double monthly;        // every month but the last
        int months;            // charged months in all
        double last;           // the last month's charge
    };
    // 10000 less 5% leaves 9500, and a 36th of it rounds up to 263.89; 35 charges make 9236.15, so
    // 263.85 is left for the last. 100 over 12 months rounds down to 8.33; 12 charges make 99.96,
    // and the remaining 0.04 takes a 13th month. The third case divides evenly and starts across
    // the turn of the year.
    const std::vector<Case> cases = {
        {10000, 0.05, 3, "2024-03-15", "2024-04", 263.89, 36, 263.85},
        {100, 0, 1, "2024-03-15", "2024-04", 8.33, 13, 0.04},
        {1200, 0, 1, "2024-12-31", "2025-01", 100, 12, 100},
    };
    for (const Case &c : cases) {
        db->exec("DELETE FROM local_fixed_assets; DELETE FROM local_asset_depreciations");
        const qint64 id = addAsset(c.value, c.rate, c.years, c.start);
        const QString startMonth = c.start.left(7);
        EXPECT_EQ(Depreciation::monthCharge(asset(id), startMonth), 0) << "the start month is never charged";

        QString month = c.firstMonth;
        // The month also moves on after the last round, so after the loop it names the first month
        // with nothing left to charge.
        for (int n = 1; n <= c.months; ++n, month = PeriodUtil::shift(month, 1)) {
            // Has to come before the run: once the month is booked, the preview reads the booked
            // rows instead of working out the charge.
            const DepreciationPreview preview = Depreciation::preview(*db, "T1", month);
            const double expected = n == c.months ? c.last : c.monthly;
            EXPECT_NEAR(preview.dueAmount, expected, 1e-9) << month.toStdString();
            const DepreciationRunResult result = Depreciation::run(*db, month, "T1");
            ASSERT_TRUE(result.created) << month.toStdString();
            EXPECT_NEAR(result.total, expected, 1e-9) << month.toStdString();
            // The status changes in the very run that charges the rest, not a month later.
            EXPECT_EQ(asset(id).status, QString(n == c.months ? "fully_depreciated" : "active")) << month.toStdString();
        }
        EXPECT_NEAR(asset(id).accumulatedDepreciation, asset(id).depreciableAmount(), 1e-9);
        const DepreciationRunResult after = Depreciation::run(*db, month, "T1");
        EXPECT_FALSE(after.created);
        EXPECT_EQ(after.message, "本期无应计提折旧的资产（次月起提，或已提足）");
    }
}

TEST_F(MonthlyDepreciationTest, ARunBooksOneVoucherByExpenseSubjectWithItsRowsAndAuditRow)
{
    const qint64 office = addAsset(12000, 0, 1, "2024-01-05", "machine");                       // JQ-0001, 1000
    const qint64 shop = addAsset(2400, 0, 1, "2024-01-05", "vehicle", "5601", "销售费用");        // YS-0001, 200
    const qint64 printer = addAsset(1200, 0, 1, "2024-01-05", "electronics");                   // DZ-0001, 100
    const qint64 disposed = addAsset(9999, 0, 1, "2024-01-05", "furniture");
    const qint64 full = addAsset(5000, 0, 1, "2024-01-05", "other");
    // First used in February, so its first charge falls in March and this run must pass it over.
    const qint64 late = addAsset(7000, 0, 1, "2024-02-01", "machine");
    FixedAssets::setStatus(*db, disposed, "disposed");
    db->execute("UPDATE local_fixed_assets SET accumulated_depreciation = 5000, status = 'fully_depreciated' WHERE id = ?", {full});

    // Four assets are active, as the disposed and the full one drop out. Three of them are due
    // this month, with 1000 + 200 + 100 = 1300.
    EXPECT_EQ(Depreciation::preview(*db, "T1", "2024-02"), (DepreciationPreview{4, false, 1300, 3}));
    const DepreciationRunResult result = Depreciation::run(*db, "2024-02", "T1");
    EXPECT_TRUE(result.created);
    EXPECT_DOUBLE_EQ(result.total, 1300);
    EXPECT_EQ(result.message, "已生成折旧凭证（转字），共 3 项资产，合计 1300.00");

    const std::vector<LocalVoucher> vouchers = Vouchers::listVouchers(*db, "T1");
    ASSERT_EQ(vouchers.size(), 1u);
    const LocalVoucher &voucher = vouchers[0];
    EXPECT_EQ(voucher.resume, "计提固定资产折旧");
    // The voucher is dated the last day of the month, the 29th in the leap year 2024.
    EXPECT_EQ(voucher.date, "2024-02-29");
    EXPECT_EQ(voucher.auditStatus, 0);
    EXPECT_EQ(voucher.voucherNo, 1);
    // Charges are summed by expense subject: 5602 takes 1000 + 100 and 5601 takes 200. The single
    // line on side 1 balances them with 1300.
    QStringList lines;
    for (const LocalVoucherEntry &line : voucher.entries)
        lines << QString("%1 %2 %3 %4 %5").arg(line.classSide).arg(line.classId, line.className, line.amount, line.resume);
    // By asset number DZ-0001 leads, so its subject's line comes first.
    EXPECT_EQ(lines, QStringList({"0 5602 管理费用 1100.00 计提固定资产折旧", "0 5601 销售费用 200.00 计提固定资产折旧",
                                  "1 1602 累计折旧 1300.00 计提固定资产折旧"}));

    EXPECT_EQ(count("SELECT COUNT(*) FROM local_asset_depreciations WHERE voucher_id = ? AND period = '2024-02'", {voucher.id}), 3);
    EXPECT_DOUBLE_EQ(asset(office).accumulatedDepreciation, 1000);
    EXPECT_DOUBLE_EQ(asset(shop).accumulatedDepreciation, 200);
    EXPECT_DOUBLE_EQ(asset(printer).accumulatedDepreciation, 100);
    // Assets left out of the run must keep their totals unchanged.
    EXPECT_DOUBLE_EQ(asset(disposed).accumulatedDepreciation, 0);
    EXPECT_DOUBLE_EQ(asset(late).accumulatedDepreciation, 0);

    const SqlRow log = *db->queryOne("SELECT * FROM local_audit_logs WHERE action = 'asset_depreciation'");
    EXPECT_EQ(log.text("summary"), "计提 2024-02 折旧 3 项，合计 1300.00");
    EXPECT_EQ(log.text("target_id"), QString::number(voucher.id));
    EXPECT_EQ(log.text("target_type"), "voucher");
    EXPECT_EQ(log.text("operator_name"), "");
    // The assets are listed by number, so the ids are filled in as printer, office, shop and not
    // in the order of creation.
    EXPECT_EQ(log.text("detail_json"),
              QString(R"({"period":"2024-02","asset_count":3,"total":1300.0,"assets":[)"
                      R"({"id":%1,"no":"DZ-0001","amount":100.0},{"id":%2,"no":"JQ-0001","amount":1000.0},)"
                      R"({"id":%3,"no":"YS-0001","amount":200.0}]})")
                  .arg(printer)
                  .arg(office)
                  .arg(shop));

    // Booked: the preview reads the booked rows, a second run writes nothing.
    db->execute("UPDATE local_fixed_assets SET original_value = 99999 WHERE id = ?", {office});
    // Worked out anew, the office asset would be charged 99999 / 12 = 8333.25 and the sum would be
    // 8633.25, so 1300 can only come from the booked rows.
    EXPECT_EQ(Depreciation::preview(*db, "T1", "2024-02"), (DepreciationPreview{4, true, 1300, 3}));
    const DepreciationRunResult again = Depreciation::run(*db, "2024-02", "T1");
    EXPECT_EQ(again.created, false);
    // A run that books nothing still reports the total already booked for the month.
    EXPECT_DOUBLE_EQ(again.total, 1300);
    EXPECT_EQ(again.message, "本期折旧已计提，无需重复生成");
    EXPECT_EQ(count("SELECT COUNT(*) FROM local_vouchers"), 1);
    EXPECT_TRUE(Depreciation::hasDepreciationForPeriod(*db, "T1", "2024-02"));
    EXPECT_FALSE(Depreciation::hasDepreciationForPeriod(*db, "T2", "2024-02"));
}

TEST_F(MonthlyDepreciationTest, AClosedMonthOrAFailedRowLeavesNothingBehind)
{
    const qint64 id = addAsset(1200, 0, 1, "2024-01-05");
    closeMonth("2024-02");
    // EXPECT_THROW would check just the type; the catch block also compares the message, which
    // must name the month.
    try {
        Depreciation::run(*db, "2024-02", "T1");
        ADD_FAILURE() << "a closed month was booked";
    } catch (const UserError &error) {
        EXPECT_EQ(error.message(), "期间 2024-02 已结账，不可增改凭证");
    }

    db->exec("CREATE TRIGGER no_rows BEFORE INSERT ON local_asset_depreciations BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    // March is open, so this run gets past the check for a closed month and fails on writing its
    // rows.
    EXPECT_THROW(Depreciation::run(*db, "2024-03", "T1"), SqlError);
    // These counts cover the closed month too, as nothing was deleted in between.
    EXPECT_EQ(count("SELECT COUNT(*) FROM local_vouchers"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM local_asset_depreciations"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM local_audit_logs WHERE action = 'asset_depreciation'"), 0);
    EXPECT_DOUBLE_EQ(asset(id).accumulatedDepreciation, 0);

    // A failed audit row takes the voucher and the rows with it.
    db->exec("DROP TRIGGER no_rows; CREATE TRIGGER no_log BEFORE INSERT ON local_audit_logs BEGIN SELECT RAISE(ABORT, 'x'); END");
    // The first trigger had to be dropped, or the run could fail on its rows again instead of on
    // the audit row.
    EXPECT_THROW(Depreciation::run(*db, "2024-03", "T1"), SqlError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM local_vouchers"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM local_asset_depreciations"), 0);
}

TEST_F(MonthlyDepreciationTest, RevertRestoresTotalsAndStatusesAndVoidsTheVoucher)
{
    const qint64 reachesFull = addAsset(1200, 0, 1, "2024-01-05"); // 100 a month
    const qint64 disposed = addAsset(2400, 0, 1, "2024-01-05");
    const qint64 deleted = addAsset(3600, 0, 1, "2024-01-05");
    const qint64 other = addAsset(600, 0, 1, "2024-01-05"); // 50 a month
    // One charge short of its 1200, so the March run makes it full.
    db->execute("UPDATE local_fixed_assets SET accumulated_depreciation = 1100 WHERE id = ?", {reachesFull});
    Depreciation::run(*db, "2024-03", "T1");
    ASSERT_EQ(asset(reachesFull).status, "fully_depreciated");
    // Read while March is the one month booked, so there is a single voucher to find.
    const qint64 voucherId = db->scalar("SELECT id FROM local_vouchers").toLongLong();
    FixedAssets::setStatus(*db, disposed, "disposed");
    // Goes around the register, which refuses to remove an asset with booked depreciation. The
    // revert below has to cope with a booked row whose asset is gone.
    db->execute("DELETE FROM local_fixed_assets WHERE id = ?", {deleted});
    // Charges the 600 asset alone, since the others are full, disposed or deleted by now.
    Depreciation::run(*db, "2024-04", "T1"); // another month stays booked

    Depreciation::revertForPeriod(*db, "T1", "2024-03");

    // A full asset becomes active again as its total falls back to 1100. A disposed one keeps its
    // status, though its 200 is still taken off.
    EXPECT_EQ(asset(reachesFull).status, "active");
    EXPECT_DOUBLE_EQ(asset(reachesFull).accumulatedDepreciation, 1100);
    EXPECT_EQ(asset(disposed).status, "disposed");
    EXPECT_DOUBLE_EQ(asset(disposed).accumulatedDepreciation, 0);
    EXPECT_FALSE(Depreciation::hasDepreciationForPeriod(*db, "T1", "2024-03"));
    EXPECT_TRUE(Depreciation::hasDepreciationForPeriod(*db, "T1", "2024-04"));
    const LocalVoucher voided = *Vouchers::getVoucherById(*db, voucherId);
    // The voucher stays on record as voided and is not moved to the recycle bin.
    EXPECT_TRUE(voided.voided);
    EXPECT_FALSE(voided.isInRecycleBin());

    // The month can be booked again, under the next number.
    const DepreciationRunResult rerun = Depreciation::run(*db, "2024-03", "T1");
    EXPECT_TRUE(rerun.created);
    // The voided voucher keeps number 1, so the new one gets 2. The April voucher does not raise
    // it, as numbers run per month.
    EXPECT_EQ(count("SELECT MAX(voucher_no) FROM local_vouchers WHERE period = '2024-03'"), 2);

    // Held between 0 and the original value.
    EXPECT_DOUBLE_EQ(asset(other).accumulatedDepreciation, 100);
    // Taking 5000 off a total of 100 would give -4900, so the revert must stop at 0.
    db->execute("UPDATE local_asset_depreciations SET amount = 5000 WHERE period = '2024-04' AND asset_id = ?", {other});
    Depreciation::revertForPeriod(*db, "T1", "2024-04");
    EXPECT_DOUBLE_EQ(asset(other).accumulatedDepreciation, 0);
    Depreciation::revertForPeriod(*db, "T1", "2023-01"); // nothing booked: nothing happens
}

TEST_F(MonthlyDepreciationTest, BookedRowsForTheAgent)
{
    // In use since December 2023, both assets are charged in all twelve months of 2024, at 100 and
    // 200 a month, which makes 24 rows.
    const qint64 kept = addAsset(1200, 0, 1, "2023-12-05", "electronics");
    const qint64 gone = addAsset(2400, 0, 1, "2023-12-05", "machine");
    for (const QString &month : PeriodUtil::monthsOfYear(2024))
        Depreciation::run(*db, month, "T1");
    // The register would refuse this removal, so SQL is used. The twelve booked rows of the
    // machine stay behind without their asset.
    db->execute("DELETE FROM local_fixed_assets WHERE id = ?", {gone});

    // A limit of 0 still gives one row, and blanks around the tax id are ignored.
    EXPECT_EQ(Depreciation::listSummaries(*db, "", 0, "", " T1 ").size(), 1u);
    EXPECT_EQ(Depreciation::listSummaries(*db, "", 80, "", "T1").size(), 24u);
    // The keyword matches the category label, so it finds the twelve rows of the electronics asset
    // and none of the deleted machine.
    EXPECT_EQ(Depreciation::listSummaries(*db, "电子", 50, "", "T1").size(), 12u);

    const std::vector<QVariantMap> march = Depreciation::listSummaries(*db, "", 10, " 2024-03 ", "T1");
    ASSERT_EQ(march.size(), 2u);
    // A run books DZ before JQ, so the machine's row is the later of the two. Its amount of 2400 /
    // 12 = 200 is still there, while the fields read from the asset come back empty and not as an
    // error.
    const QVariantMap &newest = march[0]; // the later row first: the deleted machine
    EXPECT_EQ(newest.value("asset_no"), "");
    EXPECT_EQ(newest.value("asset_name"), "");
    EXPECT_DOUBLE_EQ(newest.value("amount").toDouble(), 200);
    const QVariantMap &laptop = march[1];
    EXPECT_EQ(laptop.value("period"), "2024-03");
    EXPECT_EQ(laptop.value("asset_no"), "DZ-0001");
    EXPECT_EQ(laptop.value("category_label"), "电子设备");
    EXPECT_EQ(laptop.value("has_voucher"), true);
    EXPECT_GT(laptop.value("voucher_id").toLongLong(), 0);
    EXPECT_FALSE(laptop.value("created_at").toString().isEmpty());
    // With no month given, the rows of the newest period lead.
    EXPECT_EQ(Depreciation::listSummaries(*db, "", 50, "", "T1").front().value("period"), "2024-12");
    (void)kept;
}
