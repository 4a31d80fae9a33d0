/*
 * Tests the write-off by hand, where one outgoing flow pays one open item and makes a voucher, and
 * the way back through the bin. The caller passes copies of flow and item that may be out of date,
 * so the tests check both what the copies say and what the tables hold by then. Binning a
 * write-off frees its flow and item, and restoring it must not book or pay either twice. Further
 * tests settle the voucher's month, date, number and bank subject. The last one breaks the final
 * write and expects the books unchanged.
 */
#include "local/bank_flows/bank_flow_records.h"
#include "local/bank_flows/bank_flow_write_off.h"
#include "local/bank_flows/bank_subject.h"
#include "local/bank_flows/cents.h"
#include "local/bank_flows/flow_bookings.h"
#include "local/local_ledger.h"
#include "local/db/sql_error.h"
#include "local/trash/voucher_trash.h"
#include "util/user_error.h"

#include "bank_flow_fixture.h"
#include "support/async.h"
#include "support/ledger_fixture.h"

#include <functional>

namespace {

// Adds the two helpers the refusal tests are built on: the message of a refused call, and a
// picture of the books to compare before and after it.
class BankFlowWriteOffTest : public BankFlowTest {
protected:
    // Only a UserError counts as a refusal; another exception passes through and fails the test.
    // "(accepted)" means the call went through and has written to the books.
    QString refusal(const std::function<void()> &call)
    {
        try {
            call();
        } catch (const UserError &error) {
            return error.message();
        }
        return QStringLiteral("(accepted)");
    }

    // Everything a write-off may touch, as text, to show a refusal changed nothing.
    QString booksState()
    {
        // Joins each item's rest and status, each flow's link and the number of vouchers, lines
        // and audit rows, so a refused call that left even one of these behind changes the text.
        QStringList state;
        for (const SqlRow &row : db->query("SELECT id, remaining, status FROM local_open_items ORDER BY id"))
            state << row.text("id") + ":" + row.text("remaining") + ":" + row.text("status");
        for (const SqlRow &row : db->query("SELECT id, voucher_id FROM local_bank_flows ORDER BY id"))
            state << "flow" + row.text("id") + "->" + row.text("voucher_id");
        state << QString::number(count("local_vouchers")) << QString::number(count("local_voucher_entries"))
              << QString::number(count("local_audit_logs"));
        return state.join(' ');
    }
};

TEST_F(BankFlowWriteOffTest, RefusalsNameTheirReasonAndWriteNothing)
{
    const qint64 vatItem = addItem({"vat", 1200, "2024-05", {}, "2221001", "应交税费-未交增值税"});
    const qint64 outgoing = addFlow({"2024-06-18", 1200, "缴纳增值税"});
    struct Case {
        const char *name;
        std::function<void()> prepare; // a change made after the screen read flow and item
        BankFlowItem flow;
        OpenItem item;
        std::optional<double> amount;
        QString message;
    };
    // These are the copies a screen would hold. The variants below change only the copy and leave
    // the stored row in order, so their refusals come from the values passed in.
    const BankFlowItem flow = this->flow(outgoing);
    const OpenItem owed = item(vatItem);
    BankFlowItem incoming = flow;
    incoming.direction = 1;
    BankFlowItem linked = flow;
    linked.voucherId = 41;
    OpenItem settled = owed;
    settled.status = 2;
    OpenItem crumbs = owed;
    // Under a cent, which is treated as nothing left to pay although the status still says open.
    crumbs.remaining = 0.009;
    OpenItem gone = owed;
    gone.id = 999;
    // The first rows are refused on the copies or the amount, the later ones on the stored rows.
    // 0.004 is invalid because it rounds to 0.00, and 1200.02 is two cents over the 1200.00 owed,
    // one more than the tolerance allows.
    const Case cases[] = {
        {"incoming", {}, incoming, owed, {}, "仅支出流水可核销"},
        {"linked", {}, linked, owed, {}, "该流水已关联凭证 #41"},
        {"settled item", {}, flow, settled, {}, "开放项已核销完毕"},
        {"nothing left", {}, flow, crumbs, {}, "开放项已核销完毕"},
        {"a fraction of a cent", {}, flow, owed, 0.004, "核销金额无效"},
        {"a negative amount", {}, flow, owed, -5, "核销金额无效"},
        {"more than owed", {}, flow, owed, 1200.02, "核销金额 1200.02 超过待核销余额 1200.00"},
        {"item deleted meanwhile", {}, flow, gone, {}, "开放项不存在"},
        {"item settled meanwhile", [&] { db->execute("UPDATE local_open_items SET status = 2 WHERE id = ?", {vatItem}); },
         flow, owed, {}, "开放项已核销"},
        {"item partly paid meanwhile",
         [&] { db->execute("UPDATE local_open_items SET remaining = 500, status = 1 WHERE id = ?", {vatItem}); }, flow,
         owed, {}, "待核销余额不足"},
        {"flow written off meanwhile", [&] { db->execute("UPDATE local_bank_flows SET voucher_id = 77 WHERE id = ?", {outgoing}); },
         flow, owed, {}, "该流水已关联凭证 #77"},
    };
    for (const Case &c : cases) {
        if (c.prepare)
            c.prepare();
        // Taken after the case's own change, so only what the refused call did could make a
        // difference.
        const QString before = booksState();
        EXPECT_EQ(refusal([&] { BankFlows::writeOffBankFlow(*db, c.flow, c.item, c.amount); }), c.message) << c.name;
        EXPECT_EQ(booksState(), before) << c.name;
        // Undoes what a case prepared; otherwise the next one would be refused for the wrong
        // reason.
        db->execute("UPDATE local_open_items SET remaining = 1200, status = 0 WHERE id = ?", {vatItem});
        db->execute("UPDATE local_bank_flows SET voucher_id = NULL WHERE id = ?", {outgoing});
    }
}

TEST_F(BankFlowWriteOffTest, PartPaymentsThenTheRestAndHalfCents)
{
    // 3000 owed, paid 1200 then 1800.
    const qint64 wages = addItem({"payroll_net", 3000, "2024-05"});
    const qint64 first = addFlow({"2024-06-10", 1200, "代发工资"});
    const qint64 second = addFlow({"2024-06-20", 1800, "代发工资"});
    // Flow and item are read anew for each write-off. With the old copy of the item, the second
    // call would still see 3000 owed instead of 1800.
    BankFlows::writeOffBankFlow(*db, flow(first), item(wages));
    EXPECT_EQ(item(wages).remaining, 1800);
    EXPECT_EQ(item(wages).status, 1);
    BankFlows::writeOffBankFlow(*db, flow(second), item(wages));
    EXPECT_EQ(item(wages).remaining, 0);
    EXPECT_EQ(item(wages).status, 2);
    EXPECT_TRUE(flow(first).isLinked());
    EXPECT_TRUE(flow(second).isLinked());
    EXPECT_EQ(allVouchers(), (QStringList{
        "记-1 2024-06-10 核销实发工资：代发工资 | 2211001 应付职工薪酬-工资 1200.00 / 1002 银行存款 1200.00",
        "记-2 2024-06-20 核销实发工资：代发工资 | 2211001 应付职工薪酬-工资 1800.00 / 1002 银行存款 1800.00"}));

    // 999.995 owed, 1000.00 paid: within a cent, settled in full.
    const qint64 halfCent = addItem({"vat", 999.995, "2024-05"});
    const qint64 thousand = addFlow({"2024-06-25", 1000});
    // 999.995 - 1000 would leave -0.005. The item is closed at 0 instead, so no negative rest is
    // stored.
    BankFlows::writeOffBankFlow(*db, flow(thousand), item(halfCent));
    EXPECT_EQ(item(halfCent).remaining, 0);
    EXPECT_EQ(item(halfCent).status, 2);

    // Halves of a cent round away from zero, taken on the amount as written.
    EXPECT_EQ(BankFlows::roundToCents(1.005), 1.01);
    EXPECT_EQ(BankFlows::roundToCents(999.995), 1000.0);
    EXPECT_EQ(BankFlows::roundToCents(-0.005), -0.01);
    EXPECT_EQ(BankFlows::roundToCents(0.004), 0.0);
    // As a double, 2.675 lies slightly below its written value, so rounding the exact binary value
    // would give 2.67. The same holds for 1.005, which plain arithmetic on the double turns into
    // 1.00.
    EXPECT_EQ(BankFlows::roundToCents(2.675), 2.68);
}

// A flow paid in part stays waiting for the rest: by hand it pays what is left by default and never
// more, and once booked in full it is linked to the voucher that finished it.
TEST_F(BankFlowWriteOffTest, AFlowPaidInPartWaitsForWhatIsLeft)
{
    const qint64 vat = addItem({"vat", 600, "2024-05", {}, "2221002", "应交税费-未交增值税"});
    const qint64 cit = addItem({"cit", 1000, "2024-05", {}, "2221005", "应交税费-应交所得税"});
    const qint64 taxes = addFlow({"2024-06-15", 1000, "缴税"});
    // Only 600 of the flow's 1000 is used. That settles the VAT item, but the flow must not be
    // linked yet, or the other 400 would no longer be waiting.
    BankFlows::writeOffBankFlow(*db, flow(taxes), item(vat), 600);
    EXPECT_FALSE(flow(taxes).isLinked());
    EXPECT_EQ(BankFlows::unbookedAmount(*db, taxes), 400);
    // The item owes 1000 and could take 400.01, so the flow's own rest of 1000 - 600 is the limit
    // here. The cent of tolerance granted over an item's rest does not apply to the flow.
    EXPECT_EQ(refusal([&] { BankFlows::writeOffBankFlow(*db, flow(taxes), item(cit), 400.01); }),
              "核销金额 400.01 超过流水未入账金额 400.00");
    // Without an amount the call pays as much as fits: the flow has 400 left and the item owes
    // 1000, so 400 is booked and the item keeps 600.
    BankFlows::writeOffBankFlow(*db, flow(taxes), item(cit));
    // The link names the second voucher, the one that used up the flow, not the first that paid
    // from it.
    EXPECT_EQ(voucherText(*flow(taxes).voucherId), "记-2 2024-06-15 核销企业所得税：缴税 | 2221005 应交税费-应交所得税 400.00 / 1002 银行存款 400.00");
    EXPECT_EQ(item(cit).remaining, 600);
    EXPECT_EQ(BankFlows::unbookedAmount(*db, taxes), 0);
}

// A write-off comes back from the bin only while nothing has booked its line or paid its item
// meanwhile, its flow there or deleted; a refusal names what did and changes nothing.
TEST_F(BankFlowWriteOffTest, AWriteOffComesBackOnlyWhileItsLineAndItemAreFree)
{
    struct Case {
        const char *name;
        // The amounts add up to the 500 owed in each case, so the item is fully paid again by the
        // time of the restore.
        std::vector<double> otherFlows; // the item paid meanwhile by other flows; none: the flow paid from another item
        bool flowDeleted;               // the flow deleted before the restore
        QString refusal;
    };
    const Case cases[] = {
        {"its line booked again", {}, false, "银行流水「缴纳企业所得税 500.00」已由 记-2 入账，恢复将重复记账"},
        {"its line booked again, its flow deleted", {}, true, "银行流水「缴纳企业所得税 500.00」已由 记-2 入账，恢复将重复记账"},
        {"its item paid again", {500}, false, "开放项「企业所得税 2024-05」已由 记-2 核销，恢复将重复核销"},
        // A few of many payers are named: five in full, a sixth ends the list in "等".
        {"its item paid again in five parts", {100, 100, 100, 100, 100}, false,
         "开放项「企业所得税 2024-05」已由 记-2、记-3、记-4、记-5、记-6 核销，恢复将重复核销"},
        {"its item paid again in six parts", {100, 80, 80, 80, 80, 80}, false,
         "开放项「企业所得税 2024-05」已由 记-2、记-3、记-4、记-5、记-6等 核销，恢复将重复核销"},
    };
    for (const Case &c : cases) {
        for (const char *table : {"local_vouchers", "local_voucher_entries", "local_bank_flows", "local_open_items", "local_flow_bookings"})
            db->execute(QStringLiteral("DELETE FROM ") + table);
        const qint64 first = addItem({"cit", 500, "2024-05", {}, "2221005", "应交税费-应交所得税"});
        const qint64 other = addItem({"vat", 500, "2024-05", {}, "2221002", "应交税费-未交增值税"});
        const qint64 paid = addFlow({"2024-06-15", 500, "缴纳企业所得税"});
        // Pays the item from the flow in full; this is the voucher that goes to the bin and tries
        // to come back.
        const qint64 writeOff = BankFlows::writeOffBankFlow(*db, flow(paid), item(first)).voucherId;
        // Binning already undoes the effect: the flow loses its link and the item owes its 500
        // again, which is what lets others book them in the meantime.
        VoucherTrash::moveToTrash(*db, "会计", writeOff);
        EXPECT_FALSE(flow(paid).isLinked()) << c.name;
        EXPECT_EQ(item(first).remaining, 500) << c.name;
        // Each amount is a flow of its own with its own voucher, so they are numbered from 记-2 on
        // in the order of the list.
        for (const double amount : c.otherFlows)
            BankFlows::writeOffBankFlow(*db, flow(addFlow({"2024-06-16", amount, "补缴企业所得税"})), item(first));
        // With no other payers, the same flow pays the VAT item instead. The first item is still
        // free then, and the restore has to fail on the flow's line alone.
        if (c.otherFlows.empty())
            BankFlows::writeOffBankFlow(*db, flow(paid), item(other));
        // The flow's row is gone, yet the refusal still quotes its summary and amount and names
        // the voucher that booked it.
        if (c.flowDeleted)
            BankFlows::deleteBankFlow(*db, paid);
        const QString before = booksState();
        EXPECT_EQ(refusal([&] { VoucherTrash::restore(*db, "会计", writeOff); }), c.refusal) << c.name;
        EXPECT_EQ(booksState(), before) << c.name;
        // The line stays booked once: by the other item's write-off, or by nothing live.
        EXPECT_EQ(BankFlows::bookedByLiveVouchers(*db, paid), c.otherFlows.empty() ? 50000 : 0) << c.name;
    }
}

// A flow an older build deleted left no record of its line: a write-off of it comes back from the bin
// only while no other live voucher books the line, which may have been all of it.
TEST_F(BankFlowWriteOffTest, AWriteOffOfALineNoRecordKnowsComesBackOnlyAlone)
{
    // Once with the line booked by a second voucher while the first was in the bin, once with
    // nothing in the way.
    for (const bool bookedMeanwhile : {true, false}) {
        for (const char *table : {"local_vouchers", "local_voucher_entries", "local_bank_flows", "local_open_items", "local_flow_bookings"})
            db->execute(QStringLiteral("DELETE FROM ") + table);
        const qint64 cit = addItem({"cit", 500, "2024-05", {}, "2221005", "应交税费-应交所得税"});
        const qint64 vat = addItem({"vat", 500, "2024-05", {}, "2221002", "应交税费-未交增值税"});
        const qint64 paid = addFlow({"2024-06-15", 500, "缴纳企业所得税"});
        const qint64 writeOff = BankFlows::writeOffBankFlow(*db, flow(paid), item(cit)).voucherId;
        VoucherTrash::moveToTrash(*db, "会计", writeOff);
        if (bookedMeanwhile)
            BankFlows::writeOffBankFlow(*db, flow(paid), item(vat));
        // A bare DELETE instead of deleteBankFlow, so no record of the line's summary and amount
        // is made.
        db->execute("DELETE FROM local_bank_flows WHERE id = ?", {paid}); // as the older build deleted it
        // With no record to describe the line, the message can name it only by the flow's id.
        EXPECT_EQ(refusal([&] { VoucherTrash::restore(*db, "会计", writeOff); }),
                  bookedMeanwhile ? QStringLiteral("银行流水#%1 已由 记-2 入账，恢复将重复记账").arg(paid) : "(accepted)");
        // 500.00 in both rounds: from the second voucher when the restore is refused, from the
        // restored one when it is accepted. Never 1000.00.
        EXPECT_EQ(BankFlows::bookedByLiveVouchers(*db, paid), 50000) << bookedMeanwhile;
    }
}

// The write-off pays up to a cent beyond what its item owes and settles it; binned and restored, it
// settles it again, whether the item was paid that way or exactly. Two cents beyond are refused, and
// so is a restore over a payer that came meanwhile, which the refusal names.
TEST_F(BankFlowWriteOffTest, AWriteOffACentBeyondItsItemComesBackAndSettlesIt)
{
    struct Case {
        const char *name;
        double paid; // the flow's amount, paid to an item owing 500.00
        // The expected message of the call, whether it succeeds or refuses.
        QString writeOff;
        bool paidAgainInTheBin; // another flow pays the item while the write-off is in the bin
        // Left empty when the write-off itself is refused, as there is no voucher to restore then.
        QString restore;
    };
    const Case cases[] = {
        {"exactly what it owes", 500, "已核销并生成凭证 记-1", false, "(accepted)"},
        {"a cent beyond", 500.01, "已核销并生成凭证 记-1", false, "(accepted)"},
        {"two cents beyond", 500.02, "核销金额 500.02 超过待核销余额 500.00", false, {}},
        {"a cent beyond, paid again in the bin", 500.01, "已核销并生成凭证 记-1", true,
         "开放项「企业所得税 2024-02」已由 记-2 核销，恢复将重复核销"},
    };
    for (const Case &c : cases) {
        for (const char *table : {"local_vouchers", "local_voucher_entries", "local_bank_flows", "local_open_items", "local_flow_bookings"})
            db->execute(QStringLiteral("DELETE FROM ") + table);
        const qint64 owed = addItem({"cit", 500, "2024-02", {}, "2221005", "应交税费-应交所得税"});
        const qint64 paid = addFlow({"2024-03-15", c.paid, "缴纳企业所得税"});
        QString writeOff;
        // Success and refusal both end up as text in one variable, so the table can hold either
        // outcome in the same column.
        try {
            writeOff = BankFlows::writeOffBankFlow(*db, flow(paid), item(owed)).message;
        } catch (const UserError &error) {
            writeOff = error.message();
        }
        EXPECT_EQ(writeOff, c.writeOff) << c.name;
        // The refused payment of two cents too much must leave the item owing 500 and make no
        // voucher; the rest of the loop needs one.
        if (c.restore.isEmpty()) {
            EXPECT_EQ(item(owed).remaining, 500) << c.name;
            EXPECT_EQ(count("local_vouchers"), 0) << c.name;
            continue;
        }
        const qint64 voucher = *flow(paid).voucherId;
        // After 500.01 on 500.00 the rest is 0 and not -0.01.
        EXPECT_EQ(item(owed).remaining, 0) << c.name;
        EXPECT_EQ(item(owed).status, 2) << c.name;
        VoucherTrash::moveToTrash(*db, "会计", voucher);
        // Exactly 500 comes back even when the voucher carries 500.01; giving back the voucher's
        // amount would leave the item owing more than it ever did.
        EXPECT_EQ(item(owed).remaining, 500) << c.name;
        EXPECT_EQ(item(owed).status, 0) << c.name;
        // The item is open again while the voucher is in the bin, so another flow can settle it
        // and so block the restore.
        if (c.paidAgainInTheBin)
            BankFlows::writeOffBankFlow(*db, flow(addFlow({"2024-03-16", 500, "补缴企业所得税"})), item(owed));
        const QString restored = refusal([&] { VoucherTrash::restore(*db, "会计", voucher); });
        EXPECT_EQ(restored, c.restore) << c.name;
        // Every refusal names who is in the way.
        EXPECT_FALSE(restored.contains("已由  ")) << c.name;
        // Holds in every case that gets here: the item is settled by the restored voucher or by
        // the payer that came meanwhile.
        EXPECT_EQ(item(owed).remaining, 0) << c.name;
        EXPECT_EQ(item(owed).status, 2) << c.name;
        // A refused restore leaves the flow unlinked; an accepted one links it to the same voucher
        // row as before.
        EXPECT_EQ(flow(paid).voucherId, c.paidAgainInTheBin ? std::nullopt : std::optional(voucher)) << c.name;
    }
}

TEST_F(BankFlowWriteOffTest, AClosedMonthTakesTheVoucherNumberedPastTheBin)
{
    LedgerFixture books(*db, taxId);
    // A binned voucher still holds its number 7, so the next one in June must be 8; using 7 again
    // would clash if the old one were restored.
    books.voucherNumbered("2024-06", 7, "已删除", {dr("5602", "管理费用", "1"), cr("1001", "库存现金", "1")},
                          LedgerFixture::State::trashed);
    // June is marked closed, and the write-off is still booked there, in the month of its trade
    // date.
    db->execute("INSERT INTO local_periods (tax_id, period, closed) VALUES (?, '2024-06', 1)", {taxId});
    const qint64 itemId = addItem({"vat", 300, "2024-05", {}, "2221001", "应交税费-未交增值税"});
    const qint64 flowId = addFlow({"2024-06-18", 300, "缴纳增值税"});

    const WriteOffResult result = BankFlows::writeOffBankFlow(*db, flow(flowId), item(itemId));
    EXPECT_EQ(result.message, "已核销并生成凭证 记-8");
    EXPECT_EQ(flow(flowId).voucherId, result.voucherId); // the voucher's row id
    EXPECT_EQ(voucherText(result.voucherId),
              "记-8 2024-06-18 核销增值税：缴纳增值税 | 2221001 应交税费-未交增值税 300.00 / 1002 银行存款 300.00");
    const SqlRow stored = *db->queryOne("SELECT * FROM local_vouchers WHERE id = ?", {result.voucherId});
    EXPECT_EQ(stored.text("period"), "2024-06");
    // The voucher belongs to no posting and starts unaudited, as the next line shows.
    EXPECT_EQ(stored.text("posting_id"), "");
    EXPECT_EQ(stored.integer("audit_status"), 0);
    EXPECT_EQ(item(itemId).createdAt, "2024-01-01T00:00:00.000");
    // The item's change carries the same timestamp as the voucher's creation, while its own
    // created_at keeps the seeded value.
    EXPECT_EQ(db->queryOne("SELECT updated_at FROM local_open_items WHERE id = ?", {itemId})->text("updated_at"),
              stored.text("created_at"));

    const SqlRow log = *db->queryOne("SELECT * FROM local_audit_logs");
    EXPECT_EQ(log.text("action"), "bank_flow_writeoff");
    // A write-off by hand records no operator name.
    EXPECT_EQ(log.text("operator_name"), "");
    EXPECT_EQ(log.text("summary"), QStringLiteral("流水#%1 核销 增值税 300.00 → 凭证#%2").arg(flowId).arg(result.voucherId));
    // The log entry is filed under the open item; flow and voucher are named only in its summary.
    EXPECT_EQ(log.text("target_id"), QString::number(itemId));
    EXPECT_EQ(log.text("target_type"), "open_item");
    EXPECT_EQ(log.text("tax_id"), taxId);
}

TEST_F(BankFlowWriteOffTest, BookingMonthAndDate)
{
    struct Case {
        QString tradeDate;
        QString expectPay;
        QString period;
        QString bookedPeriod;
        QString bookedDate;
    };
    // The month comes from the trade date if there is one, then from the item's expected payment
    // month, then from its own month, and last from the default period. Without a day the voucher
    // is dated the 1st, a time of day is cut off, and a day past the month's end, such as 31 June,
    // becomes the 30th.
    const Case cases[] = {
        {"2024-06-18", "2024-09", "2024-05", "2024-06", "2024-06-18"},
        {"2024-06-18 10:30", "", "", "2024-06", "2024-06-18"},
        {"", "2024-07", "2024-05", "2024-07", "2024-07-01"},
        {"", " ", "2024-05", "2024-05", "2024-05-01"}, // a blank expected month falls to the item's month
        {"2024-06", "", "", "2024-06", "2024-06-01"},
        {"2024-06-31", "", "", "2024-06", "2024-06-30"}, // the date stays inside its month
        {"", "", "", LocalLedger::defaultPeriod(), LocalLedger::defaultPeriod() + "-01"},
    };
    for (const Case &c : cases) {
        // Item and flow are both 10, so each case settles completely. Rows of earlier cases stay,
        // and the voucher is looked up by its id.
        const qint64 itemId = addItem({"vat", 10, c.period, c.expectPay});
        const qint64 flowId = addFlow({c.tradeDate, 10});
        const WriteOffResult result = BankFlows::writeOffBankFlow(*db, flow(flowId), item(itemId));
        const SqlRow voucher = *db->queryOne("SELECT period, date_record FROM local_vouchers WHERE id = ?", {result.voucherId});
        EXPECT_EQ(voucher.text("period"), c.bookedPeriod) << qPrintable(c.tradeDate + "/" + c.expectPay);
        EXPECT_EQ(voucher.text("date_record"), c.bookedDate) << qPrintable(c.tradeDate + "/" + c.expectPay);
    }
}

TEST_F(BankFlowWriteOffTest, TheBankSubjectCredited)
{
    struct Case {
        const char *name;
        std::function<void(LedgerFixture &)> books;
        QString sourcePosting;
        BankSubject expected;
    };
    // Books the given bank subject on so many vouchers, live or in the bin, since the number of
    // uses is what decides between several bank accounts.
    const auto used = [](LedgerFixture &books, const QString &code, const QString &name, int times,
                         LedgerFixture::State state = LedgerFixture::State::live) {
        for (int i = 0; i < times; ++i)
            books.voucher("2024-03", "收款", {dr(code, name, "10"), cr("1122", "应收账款", "10")}, state);
    };
    // Puts two detail subjects into the company's chart, so the choice between them has to come
    // from use or from their codes.
    const auto twoBanks = [](LedgerFixture &books) {
        books.subject("1002001", 2, {"银行存款", "工商银行"});
        books.subject("1002002", 2, {"银行存款", "建设银行"});
    };
    // The detail subject used most by live vouchers wins, named from the chart if it is listed
    // there, else by the trimmed name on its lines, else by its code. If none was used, the lowest
    // detail subject in the chart is taken, and without any the plain 1002. Use of 1002 itself
    // does not count, as the last case shows.
    const Case cases[] = {
        {"nothing known", [](LedgerFixture &) {}, {}, {"1002", "银行存款"}},
        {"the only detail subject", [](LedgerFixture &books) { books.subject("1002001", 2, {"银行存款", "工商银行"}); },
         {}, {"1002001", "银行存款-工商银行"}},
        {"the one used most, by its chart name",
         [&](LedgerFixture &books) {
             // Two uses against one choose 1002002. Its lines say "建行", but the result carries the
             // chart's "银行存款-建设银行".
             twoBanks(books);
             used(books, "1002001", "工行", 1);
             used(books, "1002002", "建行", 2);
         },
         {}, {"1002002", "银行存款-建设银行"}},
        {"the bin does not count",
         [&](LedgerFixture &books) {
             // Counting the three binned vouchers would choose 1002002; the single live use of
             // 1002001 decides.
             twoBanks(books);
             used(books, "1002001", "工行", 1);
             used(books, "1002002", "建行", 3, LedgerFixture::State::trashed);
         },
         {}, {"1002001", "银行存款-工商银行"}},
        {"no chart, the lines' own subject", [&](LedgerFixture &books) { used(books, "1002003", " 招商银行 ", 1); }, {},
         {"1002003", "招商银行"}},
        {"used but not in the chart", [&](LedgerFixture &books) { twoBanks(books); used(books, "1002009", "", 1); }, {},
         {"1002009", "1002009"}},
        {"several unused: the lowest", [&](LedgerFixture &books) { twoBanks(books); used(books, "1002", "银行存款", 4); },
         {}, {"1002001", "银行存款-工商银行"}},
    };
    for (const Case &c : cases) {
        // The number of uses is counted over the company's vouchers, so anything left from the
        // case before would change the choice.
        db->execute("DELETE FROM local_voucher_entries");
        db->execute("DELETE FROM local_vouchers");
        db->execute("DELETE FROM local_company_subjects");
        LedgerFixture books(*db, taxId);
        c.books(books);
        // The flow exists only in memory and has no source posting in any of these cases, so the
        // company's vouchers and chart decide alone.
        EXPECT_EQ(BankFlows::resolveBankSubject(*db, taxId, BankFlowItem{.sourcePostingId = c.sourcePosting}), c.expected)
            << c.name;
    }
    EXPECT_TRUE(BankFlows::isBankDetailClassId(" 1002001 "));
    // The parent subject is not a detail of itself, and the line below shows that a detail code of
    // another subject does not pass either.
    EXPECT_FALSE(BankFlows::isBankDetailClassId("1002"));
    EXPECT_FALSE(BankFlows::isBankDetailClassId("1001001"));
}

TEST_F(BankFlowWriteOffTest, APostingsOwnVouchersAreMatchedExactly)
{
    LedgerFixture books(*db, taxId);
    books.subject("1002001", 2, {"银行存款", "工商银行"});
    books.subject("1002002", 2, {"银行存款", "建设银行"});
    // Books a voucher on the given bank code and then sets its posting id by hand; the part after
    // "#" numbers the vouchers made from one posting.
    const auto postingVoucher = [&](const QString &postingId, const QString &code) {
        const qint64 id = books.voucher("2024-06", "收款", {dr(code, "银行", "10"), cr("1122", "应收账款", "10")});
        db->execute("UPDATE local_vouchers SET posting_id = ? WHERE id = ?", {postingId, id});
    };
    postingVoucher("A_1#2", "1002001");  // the posting's own second group
    postingVoucher("AB1#1", "1002002");  // another posting that a LIKE on "A_1" would take
    postingVoucher("AB1#2", "1002002");
    postingVoucher("A_10", "1002002");   // a longer id is another posting
    postingVoucher("XA_1#1", "1002002");

    // Blanks around the id are ignored. The name is the one on the voucher line, "银行", not the
    // longer name from the chart.
    EXPECT_EQ(BankFlows::bankDetailFromSourcePosting(*db, taxId, " A_1 "), (BankSubject{"1002001", "银行"}));
    // The posting's own bank line outranks use: 1002002 is on four vouchers here and 1002001 on
    // one, yet 1002001 is chosen.
    EXPECT_EQ(BankFlows::resolveBankSubject(*db, taxId, BankFlowItem{.sourcePostingId = "A_1"}),
              (BankSubject{"1002001", "银行"}));
    // The percent sign is an ordinary character in an id; as a wildcard it would find several of
    // the postings above.
    EXPECT_EQ(BankFlows::bankDetailFromSourcePosting(*db, taxId, "A%"), std::nullopt);
    EXPECT_EQ(BankFlows::bankDetailFromSourcePosting(*db, taxId, "  "), std::nullopt);
    // A posting without bank lines falls back to the company's rules.
    EXPECT_EQ(BankFlows::resolveBankSubject(*db, taxId, BankFlowItem{.sourcePostingId = "NONE"}),
              (BankSubject{"1002002", "银行存款-建设银行"}));
}

TEST_F(BankFlowWriteOffTest, AFailedWriteOffLeavesTheBooksAsTheyWereAndReachesTheCaller)
{
    LocalLedger ledger(dir.filePath("support"));
    await(ledger.bindOwner(3));
    await(ledger.closeDatabase());
    // Seeds the ledger's own file while the ledger has it closed; the test's connection is dropped
    // again before the ledger reopens it.
    db = openLedgerDatabase(ledger.databaseFilePath());
    const qint64 itemId = addItem({"vat", 300, "2024-05"});
    const qint64 flowId = addFlow({"2024-06-18", 300});
    // Taken before the program touches the books, and compared at the end through a different
    // connection.
    const QString before = booksState();
    db.reset();
    await(ledger.reopenDatabase());
    // The audit row is the last write of a write-off: its failure must take the voucher back too. The
    // trigger goes in once the books are open, since opening refuses triggers the program did not make.
    db = SqliteDatabase::open(ledger.databaseFilePath());
    // Fires on any audit row. By then voucher, lines, item and link have been written, so the
    // failure comes at the point where the most has to be undone.
    db->exec("CREATE TRIGGER refuse_audit BEFORE INSERT ON local_audit_logs BEGIN SELECT RAISE(ABORT, 'disk full'); END");

    const BankFlowItem flowRead = await(ledger.listBankFlows(taxId, "2024-06")).front();
    const OpenItem itemRead = await(ledger.listOpenItems(taxId, true)).front();
    // The database error arrives with its own type and is not turned into a UserError or lost on
    // the way back from the ledger's asynchronous call.
    EXPECT_THROW(await(ledger.writeOffBankFlow(flowRead, itemRead)), SqlError);
    await(ledger.closeDatabase());

    // Read from the file through the test's own connection after the ledger has closed its one, so
    // this is what was really stored.
    EXPECT_EQ(booksState(), before);
    EXPECT_EQ(item(itemId).remaining, 300);
    EXPECT_FALSE(flow(flowId).isLinked());
}

} // namespace
