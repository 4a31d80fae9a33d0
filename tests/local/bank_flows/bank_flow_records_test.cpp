/*
 * Checks how stored bank flows and open items are listed, filtered, read into objects and deleted.
 * The tests insert rows with the fixture, call the BankFlows functions and compare ids in
 * sequence, so the sort order is checked together with the filter. Rows of another company are
 * mixed in where a query could let them through. One test also looks at the query plan, because a
 * wrong index would return the same rows.
 */
#include "local/bank_flows/bank_flow_records.h"

#include "bank_flow_fixture.h"
#include "support/statement_trace.h"

namespace {

class BankFlowRecordsTest : public BankFlowTest {
protected:
    // Keeps the order in which the flows are listed, so a comparison fails on wrong sorting as
    // well as on a wrong selection.
    std::vector<qint64> flowIds(const QString &period)
    {
        std::vector<qint64> ids;
        for (const BankFlowItem &flow : BankFlows::listBankFlows(*db, taxId, period))
            ids.push_back(flow.id);
        return ids;
    }

    // Passes the filters on as they are, so a test can tell a filter not given at all from one
    // that is only blanks.
    std::vector<qint64> itemIds(bool activeOnly, std::optional<QString> type, std::optional<QString> period)
    {
        std::vector<qint64> ids;
        for (const OpenItem &item : BankFlows::listOpenItems(*db, taxId, activeOnly, type, period))
            ids.push_back(item.id);
        return ids;
    }
};

TEST_F(BankFlowRecordsTest, FlowsOfAMonthNewestFirst)
{
    const qint64 may = addFlow({"2024-05-31", 10});
    const qint64 juneEarly = addFlow({"2024-06-01", 20});
    const qint64 juneLate = addFlow({"2024-06-18", 30});
    // Has the same date as the flow before it; the higher id must come first.
    const qint64 juneLateToo = addFlow({"2024-06-18", 40});
    // Lies in the same month but belongs to another company, so no list below may contain it.
    db->execute("INSERT INTO local_bank_flows (tax_id, trade_date, direction, amount, created_at)"
                " VALUES ('OTHER', '2024-06-18', 2, 1, 'x')");

    // An empty period means no month filter, so May is included.
    EXPECT_EQ(flowIds(""), (std::vector<qint64>{juneLateToo, juneLate, juneEarly, may}));
    EXPECT_EQ(flowIds("2024-06"), (std::vector<qint64>{juneLateToo, juneLate, juneEarly}));
    EXPECT_EQ(flowIds(" 2024-06"), std::vector<qint64>{}); // the period is taken as given
}

// The write-off runs after every import: it reads the month's waiting outflows through their own
// index, so the flows booked before, however many, are not read again.
TEST_F(BankFlowRecordsTest, WaitingOutflowsOfAMonthReadTheirOwnIndex)
{
    const qint64 waiting = addFlow({"2024-06-03", 10});
    // Gets voucher_id 0 below. A test for NULL alone would lose it, but an id under 1 is no link
    // and the flow must still be listed.
    const qint64 zeroLink = addFlow({"2024-06-20", 20});
    const qint64 booked = addFlow({"2024-06-21", 30});
    addFlow({"2024-06-22", 40, {}, {}, 1}); // money in
    addFlow({"2024-05-31", 50});
    db->execute("UPDATE local_bank_flows SET voucher_id = 0 WHERE id = ?", {zeroLink});
    db->execute("UPDATE local_bank_flows SET voucher_id = 7 WHERE id = ?", {booked});
    db->execute("INSERT INTO local_bank_flows (tax_id, trade_date, direction, amount, created_at)"
                " VALUES ('OTHER', '2024-06-18', 2, 1, 'x')");

    // The query runs on the trace's own connection to the same ledger file, so the statements
    // taken below are those of the call under test.
    StatementTrace trace(dir.filePath(QStringLiteral("ledger.db")));
    std::vector<qint64> ids;
    for (const BankFlowItem &flow : BankFlows::listWaitingOutflows(trace.db(), taxId, "2024-06"))
        ids.push_back(flow.id);
    EXPECT_EQ(ids, (std::vector<qint64>{zeroLink, waiting}));

    const QStringList statements = trace.take();
    // A single statement has to bring the whole list; a further query for each flow would show up
    // here.
    ASSERT_EQ(statements.size(), 1);
    // The list of ids would be the same after a scan of the table, so only the plan can show that
    // the index is used.
    const QString plan = trace.planOf(statements.front());
    EXPECT_TRUE(plan.contains("USING INDEX idx_bank_flows_waiting")) << plan.toStdString();
}

TEST_F(BankFlowRecordsTest, AFlowReadsEveryColumnItsReadersUse)
{
    const qint64 id = addFlow({"2024-06-18", 1234.5, "代发工资", "payroll_net", 2, "P-7", "某银行"});
    db->execute("UPDATE local_bank_flows SET balance = 88.5, account_no = '6222', voucher_id = 41, need_accrue = 1"
                " WHERE id = ?", {id});
    const BankFlowItem flow = BankFlows::listBankFlows(*db, taxId, "").front();
    // Compares the whole object, so a column that is read wrongly or not at all fails here. The
    // link to 41 was set by hand and no voucher books the flow, so its full 1234.5 counts as
    // unbooked.
    EXPECT_EQ(flow, (BankFlowItem{.id = id, .taxId = taxId, .tradeDate = "2024-06-18", .direction = 2, .amount = 1234.5,
                                  .balance = 88.5, .counterpart = "某银行", .resume = "代发工资", .accountNo = "6222",
                                  .voucherId = 41, .matchType = "payroll_net", .needAccrue = true,
                                  .sourcePostingId = "P-7", .unbooked = 1234.5}));
    EXPECT_TRUE(flow.isLinked());

    // Absent values: direction outgoing, amounts 0, texts empty, need_accrue only for 1.
    const BankFlowItem bare = BankFlowItem::fromRow({{"id", qint64(3)}, {"need_accrue", qint64(2)}, {"voucher_id", qint64(0)}});
    EXPECT_EQ(bare.direction, 2);
    EXPECT_EQ(bare.amount, 0);
    EXPECT_EQ(bare.counterpart, "");
    EXPECT_FALSE(bare.needAccrue);
    EXPECT_FALSE(bare.isLinked()); // a voucher id below 1 is no link
}

TEST_F(BankFlowRecordsTest, OpenItemFilters)
{
    // Belongs to May but is expected to be paid in June, which is what the month filter further
    // down turns on.
    const qint64 mayDueJune = addItem({"payroll_net", 100, "2024-05", "2024-06"});
    const qint64 june = addItem({"vat", 50, "2024-06"});
    const qint64 juneSettled = addItem({"vat", 0, "2024-06", {}, "2221", "应交税费", 2});
    // Less than a cent is left, too little to pay, so the item is not active although its status
    // is 0.
    const qint64 juneCrumbs = addItem({"vat", 0.009, "2024-06"});
    // The opposite mismatch: 10 is left but the status says settled. An active item needs both an
    // open status and at least a cent.
    const qint64 partlyPaidButMarkedDone = addItem({"vat", 10, "2024-06", {}, "2221", "应交税费", 2});
    const qint64 april = addItem({"iit", 30, "2024-04"});

    // Sorted by month, newest first, and by id, highest first, within a month. The April item was
    // added last and still comes last.
    EXPECT_EQ(itemIds(false, {}, {}), (std::vector<qint64>{partlyPaidButMarkedDone, juneCrumbs, juneSettled, june,
                                                            mayDueJune, april}));
    EXPECT_EQ(itemIds(true, {}, {}), (std::vector<qint64>{june, mayDueJune, april}));
    EXPECT_EQ(itemIds(true, {}, " 2024-06 "), (std::vector<qint64>{june, mayDueJune})); // due in June counts
    // Type and month must both fit, which drops the wages item due in June. Blanks around either
    // value are removed, unlike the month of listBankFlows.
    EXPECT_EQ(itemIds(true, " vat ", "2024-06"), (std::vector<qint64>{june}));
    // Filters of nothing but blanks count as not given.
    EXPECT_EQ(itemIds(true, "  ", "  "), (std::vector<qint64>{june, mayDueJune, april}));
    EXPECT_EQ(itemIds(false, "vat", {}), (std::vector<qint64>{partlyPaidButMarkedDone, juneCrumbs, juneSettled, june}));
}

TEST_F(BankFlowRecordsTest, DeletingAFlowLeavesItsVoucherAndTheItemItPaid)
{
    const qint64 flowId = addFlow({"2024-06-18", 100});
    const qint64 itemId = addItem({"vat", 0, "2024-05", {}, "2221", "应交税费", 2});
    db->execute("INSERT INTO local_vouchers (tax_id, period, voucher_no, date_record, created_at)"
                " VALUES (?, '2024-06', 1, '2024-06-18', 'x')", {taxId});
    // last_insert_rowid() is the voucher inserted just above on this connection; an insert between
    // the two statements would link the flow to the wrong row.
    db->execute("UPDATE local_bank_flows SET voucher_id = last_insert_rowid() WHERE id = ?", {flowId});

    BankFlows::deleteBankFlow(*db, flowId);
    BankFlows::deleteBankFlow(*db, flowId); // already gone: no error
    EXPECT_EQ(count("local_bank_flows"), 0);
    EXPECT_EQ(count("local_vouchers"), 1);
    // The item stays settled: deleting the flow does not give the paid amount back, as binning the
    // voucher would.
    EXPECT_EQ(item(itemId).status, 2);
    EXPECT_EQ(count("local_audit_logs"), 0);
}

} // namespace
