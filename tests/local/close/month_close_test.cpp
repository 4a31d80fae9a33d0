/*
 * Checks the month close and its undo against a real SQLite ledger seeded with small vouchers. A
 * run books the month's depreciation first, then refuses if unaudited vouchers remain and force is
 * off, then carries income and expense balances to the current-year profit subject and records the
 * month as closed. Reopening voids the generated vouchers and takes the depreciation back. The
 * tests also cover the choice of the profit subject, the month listings, and what survives when a
 * database write fails halfway.
 */
#include "local/assets/monthly_depreciation.h"
#include "local/close/close_subjects.h"
#include "local/close/month_close.h"
#include "local/close/period_reopening.h"
#include "local/close/period_states.h"
#include "local/vouchers/voucher_reads.h"
#include "local/vouchers/voucher_writes.h"

#include "close_test_books.h"

class MonthCloseTest : public CloseBooksTest {};

TEST_F(MonthCloseTest, RoundTripWithDepreciationAuditCarryAndReopen)
{
    const qint64 asset = machine();
    // The amounts are text and may hold a thousands separator: 1,000.00 counts as 1000 in the
    // preview.
    audited("2024-03", "销售", {dr("1002", "银行存款", "1,000.00"), cr("5001", "主营业务收入", "1,000.00")});
    audited("2024-03", "办公费", {dr("5602", "管理费用", "300"), cr("1002", "银行存款", "300")});

    // Nothing is booked yet, so the expense is still 300 and the 100 of depreciation due stands
    // apart from it; once booked, it raises the expense to be carried to 400.
    EXPECT_EQ(MonthClose::preview(*db, "T1", "2024-03"),
              (MonthClosePreview{2, 0, 1000, 300, false, false, 1, 1, 100, false}));

    // Without force: the depreciation is booked unaudited, then the close refuses, counting it.
    ImportPostingResult result = MonthClose::run(*db, "2024-03", "T1");
    EXPECT_EQ(result, (ImportPostingResult{false, 0, "", "已计提折旧 100.00；尚有 1 张未审核凭证（含折旧凭证），请先审核或勾选强制审核后结转", 1}));
    EXPECT_TRUE(Depreciation::hasDepreciationForPeriod(*db, "T1", "2024-03"));
    // The second run finds the depreciation already booked and does not repeat it: its message
    // drops that part, and the live vouchers stay at three, two seeded and one for depreciation.
    result = MonthClose::run(*db, "2024-03", "T1");
    EXPECT_EQ(result.message, "尚有 1 张未审核凭证（含折旧凭证），请先审核或勾选强制审核后结转");
    EXPECT_EQ(liveVouchers(), 3);

    // With force: everything audited, the balances carried, the month recorded.
    result = MonthClose::run(*db, "2024-03", "T1", true);
    EXPECT_TRUE(result.created);
    EXPECT_EQ(result.message, "已生成结转凭证并完成月结");
    EXPECT_EQ(result.postingId, "");
    EXPECT_EQ(result.count, 1);
    const qint64 carry = result.voucherId;
    // A leading 0 marks a debit and 1 a credit. Income and expense pass through 4103 separately
    // instead of as one net line: 1000 credited and 400 debited (300 office cost plus 100
    // depreciation), which leaves a profit of 600.
    EXPECT_EQ(lines(carry), QStringList({"0 5001 主营业务收入 1000.00 月末结转本期收入",
                                         "0 4103 本年利润 400.00 月末结转本期费用",
                                         "1 5602 管理费用 400.00 月末结转本期费用",
                                         "1 4103 本年利润 1000.00 月末结转本期收入"}));
    const LocalVoucher carryVoucher = *Vouchers::getVoucherById(*db, carry);
    EXPECT_EQ(carryVoucher.resume, "月末损益结转");
    EXPECT_EQ(carryVoucher.date, "2024-03-31");
    EXPECT_EQ(carryVoucher.auditStatus, 1);
    // Numbers 1 to 3 went to the two seeded vouchers and the depreciation voucher.
    EXPECT_EQ(carryVoucher.voucherNo, 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM local_vouchers WHERE audit_status = 0"), 0);
    const PeriodCloseInfo closed = Vouchers::getPeriodClose(*db, "T1", "2024-03");
    EXPECT_TRUE(closed.closed);
    EXPECT_EQ(closed.carryVoucherId, carry);
    EXPECT_FALSE(closed.closedAt.isEmpty());
    // The carry voucher is one of the month's vouchers now.
    const MonthClosePreview after = MonthClose::preview(*db, "T1", "2024-03");
    EXPECT_NEAR(after.incomeTotal, 0, 1e-9);
    EXPECT_NEAR(after.expenseTotal, 0, 1e-9);
    EXPECT_TRUE(after.closed && after.hasCarryVoucher && after.depreciationAlreadyRun);
    // Closing a closed month is not an error: the result has created unset and points to the
    // existing carry voucher, and no second one is made.
    EXPECT_EQ(MonthClose::run(*db, "2024-03", "T1", true), (ImportPostingResult{false, carry, "", "该期间已结账", 1}));

    // Reopen: both generated vouchers voided (not in the bin), the asset back, the month open.
    const qint64 depreciationVoucher = count("SELECT id FROM local_vouchers WHERE resume = '计提固定资产折旧'");
    PeriodReopening::reopenPeriod(*db, "T1", "2024-03");
    for (const qint64 id : {carry, depreciationVoucher}) {
        const LocalVoucher voucher = *Vouchers::getVoucherById(*db, id);
        EXPECT_TRUE(voucher.voided);
        EXPECT_FALSE(voucher.isInRecycleBin());
    }
    EXPECT_DOUBLE_EQ(FixedAssets::get(*db, asset)->accumulatedDepreciation, 0);
    EXPECT_FALSE(Depreciation::hasDepreciationForPeriod(*db, "T1", "2024-03"));
    EXPECT_EQ(Vouchers::getPeriodClose(*db, "T1", "2024-03"), (PeriodCloseInfo{"2024-03", false, std::nullopt, ""}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM local_vouchers WHERE audit_status = 0"), 0); // stays audited

    // Closed again: depreciation and carry afresh, under new numbers.
    result = MonthClose::run(*db, "2024-03", "T1", true);
    EXPECT_EQ(result.message, "已计提折旧 100.00；已生成结转凭证并完成月结");
    // Voided vouchers keep their numbers 3 and 4, so the new depreciation takes 5 and the new
    // carry 6. Four vouchers are live: the two seeded ones and these two.
    EXPECT_EQ(Vouchers::getVoucherById(*db, result.voucherId)->voucherNo, 6);
    EXPECT_EQ(liveVouchers(), 4);
    EXPECT_DOUBLE_EQ(FixedAssets::get(*db, asset)->accumulatedDepreciation, 100);
}

TEST_F(MonthCloseTest, CarryLinesFollowTheLeafBalances)
{
    struct Case {
        const char *what;
        // Seeding is deferred to a function because the loop empties the tables before it fills
        // them for a case.
        std::function<void()> seed;
        QStringList expected; // empty: closed without a voucher
    };
    // The side of a carry line follows the sign of the balance, not the kind of subject: 5001
    // normally gets a debit, but a debit balance of 50 is cleared by a credit of 50.
    const std::vector<Case> cases = {
        {"an income subject with a debit balance is credited",
         [&] { audited("2024-03", "退货", {dr("5001", "主营业务收入", "50"), cr("1002", "银行存款", "50")}); },
         {"0 4103 本年利润 50.00 月末结转本期费用", "1 5001 主营业务收入 50.00 月末结转本期收入"}},
        {"only leaves are carried, never their parent",
         [&] {
             // The two leaves give 70 + 30 = 100 on the profit side, and 5602 gets no line;
             // carrying the parent as well would count the same cost twice.
             audited("2024-03", "费用", {dr("560201", "管理费用-工资", "70"), dr("560202", "管理费用-房租", "30"),
                                         cr("1002", "银行存款", "100")});
         },
         {"0 4103 本年利润 100.00 月末结转本期费用", "1 560201 管理费用-工资 70.00 月末结转本期费用",
          "1 560202 管理费用-房租 30.00 月末结转本期费用"}},
        {"an open February is carried by March's cumulative balances",
         [&] { audited("2024-02", "销售", {dr("1002", "银行存款", "200"), cr("6001", "主营业务收入", "200")}); },
         {"0 6001 主营业务收入 200.00 月末结转本期收入", "1 4103 本年利润 200.00 月末结转本期收入"}},
        {"balances already carried leave nothing",
         [&] {
             // The second voucher debits 5001 by the 80 the first one credited, so its balance is
             // zero and there is nothing left to carry.
             audited("2024-03", "销售", {dr("1002", "银行存款", "80"), cr("5001", "主营业务收入", "80")});
             audited("2024-03", "结转", {dr("5001", "主营业务收入", "80"), cr("4103", "本年利润", "80")});
         },
         {}},
        {"no vouchers at all", [] {}, {}},
    };
    for (const Case &c : cases) {
        // The period rows must go too, or the second case would find March already closed and
        // return early.
        db->exec("DELETE FROM local_vouchers; DELETE FROM local_voucher_entries; DELETE FROM local_periods");
        c.seed();
        const ImportPostingResult result = MonthClose::run(*db, "2024-03", "T1");
        EXPECT_EQ(result.created, !c.expected.isEmpty()) << c.what;
        EXPECT_EQ(lines(result.voucherId), c.expected) << c.what;
        const PeriodCloseInfo state = Vouchers::getPeriodClose(*db, "T1", "2024-03");
        EXPECT_TRUE(state.closed) << c.what;
        if (c.expected.isEmpty()) {
            // With no balances the month is still closed, but created stays false, the voucher id
            // is 0 and the period row holds no carry voucher.
            EXPECT_EQ(result, (ImportPostingResult{false, 0, "", "本期损益科目已无余额，已直接结账", 1})) << c.what;
            EXPECT_EQ(state.carryVoucherId, std::nullopt) << c.what;
            EXPECT_FALSE(MonthClose::preview(*db, "T1", "2024-03").hasCarryVoucher) << c.what;
        }
    }
}

TEST_F(MonthCloseTest, ProfitSubjectComesFromTheChart)
{
    struct Case {
        std::vector<std::pair<QString, QString>> chart; // code, level-one name
        CloseSubject expected;
    };
    // 4103 wins over 3103 when the chart has both, and an empty chart gives a built-in 4103. A
    // chart entry with a blank name keeps its code and takes the default name. With neither code
    // present the name decides: 399901 is picked, not its parent 3999 or the longer detail code
    // 39990001.
    const std::vector<Case> cases = {
        {{}, {"4103", "本年利润"}},
        {{{"3103", "本年利润"}, {"4103", "本年利润（新）"}}, {"4103", "本年利润（新）"}},
        {{{"3103", "本年利润"}}, {"3103", "本年利润"}},
        {{{"4103", ""}}, {"4103", "本年利润"}},
        {{{"39990001", "本年利润明细"}, {"399901", "本年利润"}, {"3999", "未分配"}}, {"399901", "本年利润"}},
    };
    for (const Case &c : cases) {
        db->exec("DELETE FROM local_company_subjects");
        for (const auto &[code, name] : c.chart)
            books->subject(code, 1, {name});
        EXPECT_EQ(CloseSubjects::currentYearProfit(*db, "T1"), c.expected) << c.expected.classId.toStdString();
    }
}

TEST_F(MonthCloseTest, ReopeningSeveralMonthsNewestFirst)
{
    struct Case {
        QStringList given;
        QStringList reopened;
        QString error;
    };
    // Input months are trimmed, deduplicated and normalised, so 2024/3 and 2024年5月 become 2024-03
    // and 2024-05. Blank or unreadable entries alone are refused. In the last case January stays
    // reopened although December then throws, so the months do not share one transaction, and
    // November is never reached.
    const std::vector<Case> cases = {
        {{" 2024-03", "2024-03", "", "2024-05"}, {"2024-03", "2024-05"}, ""},
        {{"2024/3", "2024年5月"}, {"2024-03", "2024-05"}, ""},
        {{"2024-04"}, {}, ""}, // open already: nothing happens
        {{"", "  ", "三月"}, {}, "请选择要反结账的月份"},
        // Newest first: January is reopened before December meets the closed year.
        {{"2024-11", "2025-01", "2024-12"}, {"2025-01"}, "该年度已完成年度结账，请先在「年度结账」中反结账后再反结账 12 月"},
    };
    for (const Case &c : cases) {
        db->exec("DELETE FROM local_periods; DELETE FROM local_year_closes");
        for (const QString period : {"2024-03", "2024-05", "2024-11", "2024-12", "2025-01"})
            recordClosed(period);
        // The closed year 2024 is present in every case, yet March and May reopen: it locks
        // December and not the other months tried here.
        db->insert("local_year_closes", {{"tax_id", "T1"}, {"year", 2024}, {"closed", 1}});
        EXPECT_EQ(messageOf([&] { PeriodReopening::reopenPeriods(*db, "T1", c.given); }), c.error) << c.given.join('|').toStdString();
        QStringList open;
        for (const QString period : {"2024-03", "2024-05", "2024-11", "2024-12", "2025-01"}) {
            if (!Vouchers::getPeriodClose(*db, "T1", period).closed)
                open << period;
        }
        EXPECT_EQ(open, c.reopened) << c.given.join('|').toStdString();
    }
}

TEST_F(MonthCloseTest, MonthSummariesAndClosedMonths)
{
    books->voucher("2024-01", "a", {dr("1002", "银行存款", "1"), cr("5001", "收入", "1")});
    books->voucher("2024-01", "b", {dr("1002", "银行存款", "1"), cr("5001", "收入", "1")});
    books->voucher("2024-01", "gone", {dr("1002", "银行存款", "1"), cr("5001", "收入", "1")}, LedgerFixture::State::trashed);
    books->voucher("2023-12", "c", {dr("1002", "银行存款", "1"), cr("5001", "收入", "1")});
    recordClosed("2023-12", 7);
    recordClosed("2024-02");
    // A period row makes a month appear in the summaries even if it is open and has no vouchers.
    db->insert("local_periods", {{"tax_id", "T1"}, {"period", "2023-11"}, {"closed", 0}, {"closed_at", ""}});
    db->insert("local_periods", {{"tax_id", "T2"}, {"period", "2024-06"}, {"closed", 1}});

    const std::vector<QVariantMap> all = PeriodStates::listPeriodSummaries(*db, std::nullopt, 10, " T1 ", std::nullopt);
    QStringList rows;
    // The dash stands for a missing key: a month without vouchers has no voucher_count at all,
    // rather than a zero. January counts 2 because its trashed voucher is left out.
    for (const QVariantMap &m : all)
        rows << QStringLiteral("%1 closed=%2 voucher=%3 count=%4 carry=%5")
                    .arg(m.value("period").toString(), m.value("closed").toString(), m.value("has_voucher").toString(),
                         m.contains("voucher_count") ? m.value("voucher_count").toString() : "-",
                         m.value("carry_voucher_id").isValid() ? m.value("carry_voucher_id").toString() : "none");
    EXPECT_EQ(rows, QStringList({"2024-02 closed=true voucher=false count=- carry=none",
                                 "2024-01 closed=false voucher=true count=2 carry=none",
                                 "2023-12 closed=true voucher=true count=1 carry=7",
                                 "2023-11 closed=false voucher=false count=- carry=none"}));
    const auto periodsOf = [&](std::optional<bool> closed, int limit, std::optional<QString> year) {
        QStringList periods;
        for (const QVariantMap &m : PeriodStates::listPeriodSummaries(*db, closed, limit, "T1", year))
            periods << m.value("period").toString();
        return periods;
    };
    EXPECT_EQ(periodsOf(std::nullopt, 10, " 2024 "), QStringList({"2024-02", "2024-01"}));
    EXPECT_EQ(periodsOf(false, 10, std::nullopt), QStringList({"2024-01", "2023-11"}));
    // A blank year means no year filter, and the limit of 1 keeps the newest closed month.
    EXPECT_EQ(periodsOf(true, 1, ""), QStringList({"2024-02"}));
    EXPECT_TRUE(PeriodStates::listPeriodSummaries(*db, std::nullopt, 10, " ", std::nullopt).empty());

    // This list runs oldest first, the reverse of the summaries, and leaves out both the open
    // November row and the other company's month.
    const std::vector<PeriodCloseInfo> closedMonths = PeriodStates::listClosedPeriods(*db, "T1");
    ASSERT_EQ(closedMonths.size(), 2u);
    EXPECT_EQ(closedMonths[0], (PeriodCloseInfo{"2023-12", true, 7, "2025-01-02T09:00:00.000"}));
    EXPECT_EQ(closedMonths[1].period, "2024-02");
}

TEST_F(MonthCloseTest, AFailedStepLeavesTheMonthAsItWas)
{
    machine();
    audited("2024-03", "销售", {dr("1002", "银行存款", "500"), cr("5001", "主营业务收入", "500")});

    // The booked rows fail: no depreciation voucher, nothing booked, the month open.
    db->exec("CREATE TRIGGER fail_rows BEFORE INSERT ON local_asset_depreciations BEGIN SELECT RAISE(ABORT, 'rows'); END");
    EXPECT_THROW(MonthClose::run(*db, "2024-03", "T1", true), SqlError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM local_vouchers"), 1);
    EXPECT_FALSE(Depreciation::hasDepreciationForPeriod(*db, "T1", "2024-03"));
    EXPECT_FALSE(Vouchers::getPeriodClose(*db, "T1", "2024-03").closed);
    db->exec("DROP TRIGGER fail_rows");

    // The month's row fails: the carry voucher goes with it; the booked depreciation, an earlier
    // step, stays.
    db->exec("CREATE TRIGGER fail_month BEFORE INSERT ON local_periods BEGIN SELECT RAISE(ABORT, 'month'); END");
    EXPECT_THROW(MonthClose::run(*db, "2024-03", "T1", true), SqlError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM local_vouchers WHERE resume = '月末损益结转'"), 0);
    EXPECT_TRUE(Depreciation::hasDepreciationForPeriod(*db, "T1", "2024-03"));
    EXPECT_FALSE(Vouchers::getPeriodClose(*db, "T1", "2024-03").closed);
    db->exec("DROP TRIGGER fail_month");

    const ImportPostingResult closed = MonthClose::run(*db, "2024-03", "T1", true);
    ASSERT_TRUE(closed.created);

    // The reopen fails at its last write: carry voucher, depreciation and month stay closed.
    db->exec("CREATE TRIGGER fail_reopen BEFORE INSERT ON local_periods WHEN NEW.closed = 0"
             " BEGIN SELECT RAISE(ABORT, 'reopen'); END");
    EXPECT_THROW(PeriodReopening::reopenPeriod(*db, "T1", "2024-03"), SqlError);
    EXPECT_FALSE(Vouchers::getVoucherById(*db, closed.voucherId)->voided);
    EXPECT_TRUE(Depreciation::hasDepreciationForPeriod(*db, "T1", "2024-03"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM local_vouchers WHERE voided = 1"), 0);
    // The asset's accumulated total is part of the same rollback: it is still 100, in step with
    // the depreciation that remains booked.
    EXPECT_DOUBLE_EQ(count("SELECT accumulated_depreciation FROM local_fixed_assets"), 100);
    EXPECT_EQ(Vouchers::getPeriodClose(*db, "T1", "2024-03").carryVoucherId, closed.voucherId);
}
