/*
 * Checks the rules for writing vouchers: balance, numbering, closed months, audit rows and
 * rollback. createManualVoucher and updateVoucher apply the rules and write an audit row, while
 * insertManualVoucher stores what it is given and does neither. The tests compare exact message
 * texts to see which rule refused, and then read the tables back to see that a write was stored
 * completely or not at all.
 */
#include "local/audit/audit_log.h"
#include "local/db/sql_error.h"
#include "local/db/sql_transaction.h"
#include "local/vouchers/voucher_reads.h"
#include "local/vouchers/voucher_writes.h"
#include "support/temp_ledger.h"
#include "support/voucher_fixtures.h"
#include "util/period_util.h"
#include "util/user_error.h"

using namespace Vouchers;

namespace {

const QString taxId = QStringLiteral("91310000TEST");

// Gives the message of a UserError, or an empty string when fn returns normally. An exception of
// another kind is not caught and fails the test, so it cannot pass for a refusal by a rule.
QString errorOf(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const UserError &error) {
        return error.message();
    }
    return {};
}

std::vector<LocalVoucherEntry> balanced(const QString &amount = QStringLiteral("100"))
{
    return {debitLine("5602", amount), creditLine("1001", amount)};
}

class VoucherWritesTest : public TempLedgerTest {
protected:
    // The date stays 2024-03-10 whatever the period, and createManualVoucher moves it into the
    // period: for 2024-07 the voucher is dated 2024-07-10.
    qint64 create(const QString &period = QStringLiteral("2024-03"), const std::vector<LocalVoucherEntry> &lines = balanced())
    {
        return createManualVoucher(*db, QStringLiteral("2024-03-10"), lines, QStringLiteral("张三"), period,
                                   QStringLiteral("报销"), taxId);
    }

    // The table name is joined into the text because SQL cannot bind a name as a parameter, so it
    // has to be a fixed name given by the test.
    qint64 count(const QString &table)
    {
        return db->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
    }
};

TEST(VoucherBalanceTest, TotalsWithinHalfACentAndOneAmountReader)
{
    struct Case {
        QString debit;
        QString credit;
        QString error; // empty: balanced
    };
    // A difference of 0.005 still balances and one of 0.01 does not. Text that is no number counts
    // as 0, so "abc" balances against 0 but not against 1. The messages show the totals as read,
    // so " 1,000.00 " appears as 1000.0.
    const std::vector<Case> cases = {
        {"100", "100.005", ""},
        {"100", "100.01", "借贷不平衡：借 100.0 / 贷 100.01"},
        {"100", "90.5", "借贷不平衡：借 100.0 / 贷 90.5"},
        {"1,000.00", "1000", ""}, // thousands separators read like every other reader
        {" 1,000.00 ", "999.99", "借贷不平衡：借 1000.0 / 贷 999.99"},
        {"abc", "0", ""},
        {"abc", "1", "借贷不平衡：借 0.0 / 贷 1.0"},
        {"0.1", "0.3", "借贷不平衡：借 0.1 / 贷 0.3"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(errorOf([&] { assertBalanced({debitLine("1", c.debit), creditLine("2", c.credit)}); }), c.error)
            << qPrintable(c.debit + " / " + c.credit);
    // Several lines per side add up before they are compared.
    EXPECT_EQ(errorOf([] { assertBalanced({debitLine("1", "0.1"), debitLine("1", "0.2"), creditLine("2", "0.3")}); }), "");
}

TEST_F(VoucherWritesTest, CreateStoresVoucherLinesAndAuditRowTogether)
{
    // The credit comes first and only one line has a summary of its own, so the result can show
    // both the reordering and the filled-in summaries. The credits of 60 and 40 balance the debit
    // of 100.
    const std::vector<LocalVoucherEntry> lines = {creditLine("1001", "60", "付现金"), debitLine("5602", "100"),
                                                  creditLine("1002", "40")};
    const qint64 id = createManualVoucher(*db, QStringLiteral("2024-01-31"), lines, QStringLiteral("张三"),
                                          QStringLiteral("2024/2"), QStringLiteral("报销差旅"), taxId);
    const LocalVoucher voucher = *getVoucherById(*db, id);
    // The period was given as "2024/2" and is stored in its normal form. The date of 31 January
    // follows it and is held at the last day of February 2024.
    EXPECT_EQ(voucher.period, QStringLiteral("2024-02"));
    EXPECT_EQ(voucher.date, QStringLiteral("2024-02-29"));
    EXPECT_EQ(voucher.voucherWord, QStringLiteral("记"));
    EXPECT_EQ(voucher.voucherNo, 1);
    EXPECT_EQ(voucher.auditStatus, 0);
    EXPECT_FALSE(voucher.voided);
    EXPECT_EQ(voucher.postingId, QString());
    QStringList stored;
    for (const LocalVoucherEntry &e : voucher.entries)
        stored << QStringLiteral("%1:%2:%3:%4:%5").arg(e.lineNo).arg(e.classId).arg(e.classSide).arg(e.amount, e.resume);
    // The debit line moves to the top and the numbers start again from 1. Lines without a summary
    // take the voucher's, while the cash line keeps its own.
    EXPECT_EQ(stored, QStringList({"1:5602:0:100:报销差旅", "2:1001:1:60:付现金", "3:1002:1:40:报销差旅"}));

    const auto log = listAuditLogs(*db, 30, AuditTarget::voucher, taxId, QString::number(id));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].action, QStringLiteral("voucher_create"));
    EXPECT_EQ(log[0].summary, QStringLiteral("新增 记-1（2024-02）"));
    EXPECT_EQ(log[0].operatorName, QStringLiteral("张三"));
    // The detail holds the values as stored, with the date already moved and the debit first. The
    // text is compared whole, so the order of the keys matters as well.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT detail_json FROM local_audit_logs")).toString(),
              QStringLiteral(R"({"date_record":"2024-02-29","resume":"报销差旅","entries":[)"
                             R"({"class_id":"5602","class_name":"科目5602","side":0,"amount":"100"},)"
                             R"({"class_id":"1001","class_name":"科目1001","side":1,"amount":"60"},)"
                             R"({"class_id":"1002","class_name":"科目1002","side":1,"amount":"40"}]})"));
}

TEST_F(VoucherWritesTest, RulesRefuseAndWriteNothing)
{
    closeMonth(*db, taxId, QStringLiteral("2024-05"));
    closeMonth(*db, taxId, QStringLiteral("2024-06"), 2); // only 1 means closed
    // The cases also fix the order of the checks. A single debit line is unbalanced too, but the
    // number of lines is reported. The closed month is found under another spelling as well,
    // because the period is normalised before it is looked up.
    const std::vector<std::pair<std::function<void()>, QString>> cases = {
        {[&] { create("2024-03", {debitLine("5602", "100")}); }, "至少需要两行分录"},
        {[&] { create("2024-03", {}); }, "至少需要两行分录"},
        {[&] { create("2024-03", {debitLine("5602", "100"), creditLine("1001", "100.01")}); },
         "借贷不平衡：借 100.0 / 贷 100.01"},
        {[&] { create("2024-05"); }, "期间 2024-05 已结账，不可增改凭证"},
        {[&] { create("2024年5月"); }, "期间 2024-05 已结账，不可增改凭证"},
        // The imbalance is reported before the closed month.
        {[&] { create("2024-05", {debitLine("5602", "1"), creditLine("1001", "2")}); }, "借贷不平衡：借 1.0 / 贷 2.0"},
    };
    for (const auto &[fn, message] : cases)
        EXPECT_EQ(errorOf(fn), message);
    // The tables have to be counted before the create at the end, which succeeds and writes rows.
    EXPECT_EQ(count("local_vouchers"), 0);
    EXPECT_EQ(count("local_voucher_entries"), 0);
    EXPECT_EQ(count("local_audit_logs"), 0);
    EXPECT_GT(create("2024-06"), 0);
}

TEST_F(VoucherWritesTest, BlankOrInvalidPeriodUsesTheCurrentMonth)
{
    // A null string, blanks, a month 13 and a year 0000 all count as no usable period. None of
    // them is refused.
    for (const QString &period : {QString(), QStringLiteral("  "), QStringLiteral("2024-13"), QStringLiteral("0000-01")}) {
        const qint64 id = create(period);
        EXPECT_EQ(getVoucherById(*db, id)->period, PeriodUtil::currentMonth()) << qPrintable(period);
    }
}

TEST_F(VoucherWritesTest, NumberingCountsVoidedAndRecycledVouchers)
{
    // The recycled vouchers keep their numbers 1 to 3, so the next one is 4.
    for (int i = 0; i < 3; ++i)
        markVoucher(*db, create(), QStringLiteral("trash"));
    EXPECT_EQ(nextVoucherNumber(*db, taxId, QStringLiteral("2024-03")), 4);
    EXPECT_EQ(getVoucherById(*db, create())->voucherNo, 4);
    // This voucher takes number 5 and keeps it although it is voided, so the one after it gets 6.
    markVoucher(*db, create(), QStringLiteral("voided"));
    EXPECT_EQ(getVoucherById(*db, create())->voucherNo, 6);

    // Another company, period or word does not count; a purged top number is taken again.
    EXPECT_EQ(nextVoucherNumber(*db, QStringLiteral("OTHER"), QStringLiteral("2024-03")), 1);
    EXPECT_EQ(nextVoucherNumber(*db, taxId, QStringLiteral("2024-04")), 1);
    EXPECT_EQ(nextVoucherNumber(*db, taxId, QStringLiteral("2024-03"), QStringLiteral("收")), 1);
    // The highest number left is 5, held by the voided voucher, so 6 is free to be given again.
    db->execute(QStringLiteral("DELETE FROM local_vouchers WHERE voucher_no = 6"));
    EXPECT_EQ(nextVoucherNumber(*db, taxId, QStringLiteral("2024-03")), 6);

    // A gap in the middle is not filled: the next number follows the highest, not the count.
    const QString may = QStringLiteral("2024-05");
    const qint64 first = create(may);
    EXPECT_EQ(getVoucherById(*db, create(may))->voucherNo, 2);
    // One voucher remains, with number 2. Counting rows would give 2 again, while the highest
    // number plus one gives 3.
    db->execute(QStringLiteral("DELETE FROM local_vouchers WHERE id = ?"), {first});
    EXPECT_EQ(nextVoucherNumber(*db, taxId, may), 3);
    EXPECT_EQ(getVoucherById(*db, create(may))->voucherNo, 3);
}

TEST_F(VoucherWritesTest, FailureInsideTheTransactionLeavesNothing)
{
    // The trigger fails on the second line, partway through the voucher, so a missing rollback
    // would leave rows behind. As a temporary trigger it exists only in this connection.
    db->exec(QStringLiteral("CREATE TEMP TRIGGER refuse_line BEFORE INSERT ON local_voucher_entries WHEN NEW.line_no = 2 "
                            "BEGIN SELECT RAISE(ABORT, 'disk full'); END;"));
    EXPECT_THROW(create(), SqlError);
    // The first trigger has to go, or the next create would fail on its lines and never reach the
    // audit row. This failure shows that the audit row belongs to the same transaction as the
    // voucher.
    db->exec(QStringLiteral("DROP TRIGGER refuse_line;"
                            "CREATE TEMP TRIGGER refuse_log BEFORE INSERT ON local_audit_logs "
                            "BEGIN SELECT RAISE(ABORT, 'disk full'); END;"));
    EXPECT_THROW(create(), SqlError);
    EXPECT_EQ(count("local_vouchers"), 0);
    EXPECT_EQ(count("local_voucher_entries"), 0);
}

TEST_F(VoucherWritesTest, UpdateRefusesInTheOrderOfItsChecks)
{
    const qint64 live = create();
    const qint64 voided = create();
    markVoucher(*db, voided, QStringLiteral("voided"));
    const qint64 trashed = create();
    markVoucher(*db, trashed, QStringLiteral("trash"));
    const qint64 audited = create();
    // Set directly in the table, as this test needs only the state and not the act of auditing.
    db->execute(QStringLiteral("UPDATE local_vouchers SET audit_status = 1 WHERE id = ?"), {audited});
    // This voucher must be created before its month is closed, because create refuses a closed
    // month.
    const qint64 closed = create(QStringLiteral("2024-07"));
    closeMonth(*db, taxId, QStringLiteral("2024-07"));

    // Date, operator and summary are the same in each case, so only the id and the lines decide
    // which check refuses.
    const auto update = [&](qint64 id, const std::vector<LocalVoucherEntry> &lines) {
        return errorOf([&] { updateVoucher(*db, "2024-03-11", lines, "李四", "改", id); });
    };
    // The lines are checked before the voucher is looked up: the missing id 9999 with unbalanced
    // lines reports the imbalance, and with balanced lines that it does not exist. The state of
    // the voucher and then its month follow. A recycled voucher is also marked voided and gives
    // the same message.
    const std::vector<std::tuple<qint64, std::vector<LocalVoucherEntry>, QString>> cases = {
        {live, {debitLine("5602", "1")}, "至少需要两行分录"},
        {9999, {debitLine("5602", "1"), creditLine("1001", "2")}, "借贷不平衡：借 1.0 / 贷 2.0"},
        {9999, balanced(), "凭证不存在"},
        {voided, balanced(), "已作废凭证不可修改"},
        {trashed, balanced(), "已作废凭证不可修改"},
        {audited, balanced(), "已审核凭证请先反审核再修改"},
        {closed, balanced(), "期间 2024-07 已结账，不可增改凭证"},
    };
    // Creating the five vouchers has already written audit rows, so the refused updates are
    // checked against this number and not against zero.
    const qint64 logRows = count("local_audit_logs");
    for (const auto &[id, lines, message] : cases)
        EXPECT_EQ(update(id, lines), message) << id;
    EXPECT_EQ(count("local_audit_logs"), logRows);
    // The summary is still the one from create, so the refused update did not change the voucher
    // before it failed.
    EXPECT_EQ(getVoucherById(*db, closed)->resume, QStringLiteral("报销"));
}

TEST_F(VoucherWritesTest, UpdateReplacesDateSummaryAndLinesAndLogsBeforeAndAfter)
{
    const qint64 id = create();
    // Read before the update, because period and number must come through it unchanged and are
    // compared with this copy.
    const LocalVoucher before = *getVoucherById(*db, id);
    // The inputs carry spaces and put the credit first, to show the trimming and the reordering.
    // The credit's summary is only blanks and counts as empty, so it takes the voucher's trimmed
    // summary.
    updateVoucher(*db, QStringLiteral(" 2024-04-02 "),
                  {creditLine(" 1002 ", " 300 ", "  "), debitLine("5602", "300", " 办公用品 ")}, QStringLiteral("李四"),
                  QStringLiteral(" 购办公用品 "), id);

    const LocalVoucher after = *getVoucherById(*db, id);
    EXPECT_EQ(after.date, QStringLiteral("2024-04-02")) << "the date is not moved into the period";
    EXPECT_EQ(after.resume, QStringLiteral("购办公用品"));
    EXPECT_EQ(after.period, before.period);
    EXPECT_EQ(after.voucherNo, before.voucherNo);
    ASSERT_EQ(after.entries.size(), 2u);
    EXPECT_EQ(after.entries[0].classId, QStringLiteral("5602"));
    EXPECT_EQ(after.entries[0].resume, QStringLiteral("办公用品"));
    EXPECT_EQ(after.entries[1].classId, QStringLiteral("1002"));
    EXPECT_EQ(after.entries[1].amount, QStringLiteral("300"));
    EXPECT_EQ(after.entries[1].resume, QStringLiteral("购办公用品"));
    // Still two rows: the old lines were removed and not kept beside the new ones.
    EXPECT_EQ(count("local_voucher_entries"), 2);

    const auto log = listAuditLogs(*db, 30, AuditTarget::voucher, taxId, QString::number(id));
    ASSERT_EQ(log.size(), 2u);
    // The latest entry comes first, so index 0 is the update and the create follows it.
    EXPECT_EQ(log[0].summary, QStringLiteral("修改 记-1（2024-03）"));
    EXPECT_EQ(log[0].operatorName, QStringLiteral("李四"));
    const QString detail = db->scalar(QStringLiteral("SELECT detail_json FROM local_audit_logs WHERE action = 'voucher_update'")).toString();
    // The before part is the voucher as it was stored. In the after part the lines are in their
    // new order, but the class id and the amount appear as they were passed in, spaces included,
    // while the summary is trimmed.
    EXPECT_EQ(detail, QStringLiteral(R"({"before":{"date_record":"2024-03-10","resume":"报销","entries":[)"
                                     R"({"class_id":"5602","class_name":"科目5602","side":0,"amount":"100"},)"
                                     R"({"class_id":"1001","class_name":"科目1001","side":1,"amount":"100"}]},)"
                                     R"("after":{"date_record":"2024-04-02","resume":"购办公用品","entries":[)"
                                     R"({"class_id":"5602","class_name":"科目5602","side":0,"amount":"300"},)"
                                     R"({"class_id":" 1002 ","class_name":"科目 1002 ","side":1,"amount":" 300 "}]}})"));
}

TEST_F(VoucherWritesTest, GeneratedVouchersSkipTheRulesAndJoinTheCallersTransaction)
{
    closeMonth(*db, taxId, QStringLiteral("2024-03"));
    // These lines break two rules at once, since 7 stands against 5 and the month is closed, and
    // the insert still goes through. The first number argument becomes the audit status. Debit
    // lines are put first here too.
    const qint64 first = insertManualVoucher(*db, 1, QStringLiteral("2024-03-31"),
                                             {creditLine("4103", "5"), debitLine("5602", "7", "")},
                                             QStringLiteral("2024-03"), QStringLiteral("结转损益"), taxId);
    const LocalVoucher voucher = *getVoucherById(*db, first);
    EXPECT_EQ(voucher.auditStatus, 1);
    EXPECT_EQ(voucher.voucherNo, 1);
    EXPECT_EQ(voucher.entries[0].classId, QStringLiteral("5602"));
    EXPECT_EQ(voucher.entries[0].resume, QString()) << "no fallback to the voucher summary";
    EXPECT_EQ(count("local_audit_logs"), 0);

    // The insert takes part in the transaction opened here, so the exception thrown after it
    // removes the voucher as well. If the insert committed by itself, the count below would be 2.
    EXPECT_THROW(inTransaction(*db, [&] {
        insertManualVoucher(*db, 0, "2024-03-31", balanced(), "2024-03", "折旧", taxId);
        throw std::runtime_error("close failed");
    }),
                 std::runtime_error);
    EXPECT_EQ(count("local_vouchers"), 1);
    // The undone insert left no trace in the row ids or in the voucher numbers: the same voucher
    // now gets the next id and number 2.
    EXPECT_EQ(insertManualVoucher(*db, 0, "2024-03-31", balanced(), "2024-03", "折旧", taxId), first + 1);
    EXPECT_EQ(getVoucherById(*db, first + 1)->voucherNo, 2);
}

TEST_F(VoucherWritesTest, PeriodCloseState)
{
    // A month without a stored record reads as open, with no carry voucher and an empty closing
    // time.
    EXPECT_EQ(getPeriodClose(*db, taxId, QStringLiteral("2024-03")),
              (PeriodCloseInfo{QStringLiteral("2024-03"), false, std::nullopt, QString()}));
    closeMonth(*db, taxId, QStringLiteral("2024-03"));
    EXPECT_EQ(getPeriodClose(*db, taxId, QStringLiteral("2024-03")),
              (PeriodCloseInfo{QStringLiteral("2024-03"), true, 42, QStringLiteral("2024-04-01T09:00:00.000")}));
    // Closing the same month again with state 2 replaces the earlier state, and only state 1 reads
    // as closed.
    closeMonth(*db, taxId, QStringLiteral("2024-03"), 2);
    EXPECT_FALSE(getPeriodClose(*db, taxId, QStringLiteral("2024-03")).closed);
    db->execute(QStringLiteral("UPDATE local_periods SET closed_at = NULL, carry_voucher_id = NULL"));
    EXPECT_EQ(getPeriodClose(*db, taxId, QStringLiteral("2024-03")).closedAt, QString());
    // The period comes back exactly as it was asked for, with the leading space, and is not
    // normalised on the way.
    EXPECT_EQ(getPeriodClose(*db, taxId, QStringLiteral(" 2024-03")).period, QStringLiteral(" 2024-03"));
}

} // namespace
