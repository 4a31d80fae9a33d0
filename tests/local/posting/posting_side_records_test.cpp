/*
 * Exercises the records a posting leaves beside its vouchers: bank flows, open items owed later,
 * bank subjects and fixed asset hints. Each test builds tasks or hints by hand, passes them
 * straight to PostingSideRecords with ready voucher ids, and then compares the returned value or
 * the table's rows joined into strings. Rows are mostly read back in id order, so the order of the
 * input lines is part of what is expected. The flow tests insert their own vouchers first, because
 * a flow is tied to a voucher through the group map passed with the call.
 */
#include "local/bank_flows/flow_bookings.h"
#include "local/posting/posting_side_records.h"

#include "posting_fixture.h"

namespace {

class PostingSideRecordsTest : public PostingTest {};

TEST_F(PostingSideRecordsTest, FlowsAreLinkedToTheirGroupsVoucherOrWait)
{
    BankFlowTxHint linked = flowHint("2024-03-05", 100, "收款", false, {}, "BF1");
    // Its group BF1 has a voucher, yet it stays unlinked: a flow marked to skip posting waits for
    // its write-off. With no summary of its own it takes the transaction type, 转账, ahead of the
    // task's summary.
    BankFlowTxHint toWriteOff = flowHint("2024-03-06", 200, "", true, "vat", "BF1");
    toWriteOff.txType = "转账";
    // Groups are compared as they stand, so the padded " BF1 " finds no voucher and the flow
    // waits. The date keeps its day but moves into the book period: 2024-04-09 is stored as
    // 2024-03-09.
    BankFlowTxHint unknownGroup = flowHint("2024-04-09", 300, "", false, {}, " BF1 ");
    // With no date it gets the fallback 2024-03-31, and with neither summary nor transaction type
    // it gets the task's summary. It is flagged as needing accrual and waits, although the empty
    // group maps to voucher 12.
    BankFlowTxHint defaultGroup = flowHint("", 400, "", false, {}, "");
    defaultGroup.needAccrue = true;
    // A zero amount leaves no row and is not counted as waiting.
    const BankFlowTxHint nothing = flowHint("2024-03-07", 0, "零", false);
    db->execute("INSERT INTO local_vouchers (id, tax_id, period, voucher_no, date_record, created_at)"
                " VALUES (11, ?1, '2024-03', 1, '2024-03-05', 'T0'), (12, ?1, '2024-03', 2, '2024-03-31', 'T0')",
                {taxId});
    const int waiting = PostingSideRecords::writeBankFlows(*db, {linked, toWriteOff, unknownGroup, defaultGroup, nothing},
                                       {taxId, "P-F", "2024-03", "2024-03-31", "三月流水", "T0", {{"BF1", 11}, {"", 12}}});
    // Only the first flow is linked; the write-off, the unknown group and the accrual make the
    // three.
    EXPECT_EQ(waiting, 3);
    QStringList rows;
    for (const SqlRow &row : db->query("SELECT * FROM local_bank_flows ORDER BY id"))
        rows << QStringList{row.text("trade_date"), row.text("amount"), row.text("resume"), row.text("voucher_id"),
                            row.text("match_type"), row.text("need_accrue"), row.text("source_posting_id"),
                            row.text("created_at")}
                    .join(' ');
    EXPECT_EQ(rows, (QStringList{"2024-03-05 100.0 收款 11  0 P-F T0", "2024-03-06 200.0 转账  vat 0 P-F T0",
                                 "2024-03-09 300.0 三月流水   0 P-F T0", "2024-03-31 400.0 三月流水   1 P-F T0"}));
}

// A task imported again: a line that a flow of the task stands for is not written again (equal lines
// pair off one to one, in order; the trade date is the book period's, not the line's); a booked one
// moves to its group's new voucher when its own is in the bin or gone, one written off keeps its
// write-off.
TEST_F(PostingSideRecordsTest, LinesAnEarlierImportOfTheTaskLeftAreNotWrittenAgain)
{
    // Vouchers 11, 12 and 15 serve the March import, 13 and 14 the April one. Of the March ones
    // only 12 survives until the second import.
    db->execute("INSERT INTO local_vouchers (id, tax_id, period, voucher_no, date_record, created_at)"
                " VALUES (11, ?1, '2024-03', 1, '2024-03-05', 'T0'), (12, ?1, '2024-03', 2, '2024-03-31', 'T0'),"
                " (15, ?1, '2024-03', 3, '2024-03-31', 'T0'), (13, ?1, '2024-04', 1, '2024-04-05', 'T1'),"
                " (14, ?1, '2024-04', 2, '2024-04-05', 'T1')",
                {taxId});
    // This flow and the next differ in nothing but their group, so their stored rows can only be
    // told apart by order.
    const BankFlowTxHint inTheBin = flowHint("2024-03-05", 100, "收款", false, {}, "BF1");
    const BankFlowTxHint gone = flowHint("2024-03-05", 100, "收款", false, {}, "BF2");
    const BankFlowTxHint live = flowHint("2024-03-05", 200, "收款", false, {}, "BF3");
    const BankFlowTxHint fee = flowHint("2024-03-06", 30, "税收滞纳金", true, "late_fee");
    // Each of the three copies of the fee below changes a single field, showing that payee,
    // summary and account all count when a line is matched with a stored flow.
    BankFlowTxHint otherPayee = fee;
    otherPayee.counterpart = "某税务局";
    BankFlowTxHint otherSummary = fee;
    otherSummary.resume = "罚款";
    BankFlowTxHint otherAccount = fee;
    otherAccount.accountNo = "6222";
    // Another task's equal line stands for nothing of this one.
    PostingSideRecords::writeBankFlows(*db, {fee}, {taxId, "P_F", "2024-03", "2024-03-31", "", "T0", {}});
    EXPECT_EQ(PostingSideRecords::writeBankFlows(*db, {inTheBin, gone, live, fee, fee},
                                                 {taxId, "P-F", "2024-03", "2024-03-31", "", "T0",
                                                  {{"BF1", 11}, {"BF2", 15}, {"BF3", 12}}}),
              2);
    // Two ways to lose a voucher: 11 goes to the recycle bin with its row kept, 15 is removed
    // outright. Both must free their flows to be linked again.
    db->execute("UPDATE local_vouchers SET voided = 1, deleted_at = '2024-04-01T00:00:00.000' WHERE id = 11");
    db->execute("DELETE FROM local_vouchers WHERE id = 15");
    // The two fees of P-F are equal, so the lowest id picks the one that the first fee line of the
    // next import will pair with.
    const qint64 firstFee =
        db->scalar("SELECT MIN(id) FROM local_bank_flows WHERE source_posting_id = 'P-F' AND amount = 30").toLongLong();
    BankFlows::recordBooking(*db, firstFee, 12, std::nullopt, 30); // written off

    // Into April, with a third fee, and ahead of the fees three lines of the same amount that the first
    // import did not have: to another payee, with another summary, from another account.
    EXPECT_EQ(PostingSideRecords::writeBankFlows(*db, {inTheBin, gone, live, otherPayee, otherSummary, otherAccount, fee, fee, fee},
                                                 {taxId, "P-F", "2024-04", "2024-04-30", "", "T1",
                                                  {{"BF1", 13}, {"BF2", 14}, {"BF3", 13}}}),
              5);
    // The 5 above is four new rows (the three variants and the third fee) plus the second fee,
    // which still waits from March. The first fee is written off and no longer counts.
    QStringList rows;
    for (const SqlRow &row : db->query("SELECT * FROM local_bank_flows ORDER BY id"))
        rows << QStringList{row.text("source_posting_id"), row.text("trade_date"), row.text("amount"), row.text("counterpart"),
                            row.text("resume"), row.text("account_no"), row.text("voucher_id"), row.text("created_at")}
                    .join(' ');
    // The flow of 200 stays on voucher 12 even though BF3 now maps to 13, because 12 is still
    // live. Flows already stored keep their March date and T0; only the new rows carry April and
    // T1.
    EXPECT_EQ(rows, (QStringList{"P_F 2024-03-06 30.0  税收滞纳金   T0", "P-F 2024-03-05 100.0  收款  13 T0",
                                 "P-F 2024-03-05 100.0  收款  14 T0", "P-F 2024-03-05 200.0  收款  12 T0",
                                 "P-F 2024-03-06 30.0  税收滞纳金  12 T0", "P-F 2024-03-06 30.0  税收滞纳金   T0",
                                 "P-F 2024-04-06 30.0 某税务局 税收滞纳金   T1", "P-F 2024-04-06 30.0  罚款   T1",
                                 "P-F 2024-04-06 30.0  税收滞纳金 6222  T1", "P-F 2024-04-06 30.0  税收滞纳金   T1"}));
}

TEST_F(PostingSideRecordsTest, OpenItemsDerivedFromCreditLines)
{
    // Three of the six lines give an item. The wages line keeps its own name, the income tax line
    // is recognised though its code is 2221005 and is filed under 2221011, and the last line,
    // having no name, gets a standard one. Code 9999 gives nothing despite its name, nor does the
    // amount "abc", which is no number.
    PostingTaskDetail task = doneTask("P-O", taxId,
                                      {line("2211001", "应付职工薪酬-工资", 1, "3,000.00"),
                                       line("2221005", "应交税费-应交个人所得税", 1, "45.00"),
                                       line("9999", "其他应付款-社保", 1, "10"),
                                       line("2211003", "应付职工薪酬-社保", 0, "500"), // a debit line owes nothing
                                       line("2221012", "", 1, "abc"),
                                       line("2211003", "", 1, "1200")});
    EXPECT_EQ(PostingSideRecords::upsertOpenItemsFromPosting(*db, task, "P-O", taxId, "2024-12", 7), 3);
    QStringList items;
    for (const SqlRow &row : db->query("SELECT * FROM local_open_items ORDER BY id"))
        items << QStringList{row.text("item_type"), row.text("class_id"), row.text("class_name"), row.text("amount"),
                             row.text("period"), row.text("expect_pay_period"), row.text("resume"),
                             row.text("source_posting_id"), row.text("source_voucher_id")}
                     .join(' ');
    // Wages and income tax fall due the month after the period, which here crosses the year from
    // 2024-12 to 2025-01; the company's social insurance is due in the same month.
    EXPECT_EQ(items, (QStringList{
        "payroll_net 2211001 应付职工薪酬-工资 3000.0 2024-12 2025-01 计提待核销（实发） P-O 7",
        "iit 2221011 应交税费-应交个人所得税 45.0 2024-12 2025-01 计提待核销（个税） P-O 7",
        "si_company 2211003 应付职工薪酬-社保（企业部分） 1200.0 2024-12 2024-12 计提待核销（企业社保） P-O 7"}));
    // Once per posting: a top-up finds the posting's items and writes none.
    EXPECT_EQ(PostingSideRecords::upsertOpenItemsFromPosting(*db, task, "P-O", taxId, "2024-12", 7), 0);

    // Hints from the server are taken as given, the due month by kind all the same.
    PostingTaskDetail hinted = doneTask("P-H", taxId, {line("2211001", "应付职工薪酬-工资", 1, "999")});
    // Stands in for the resume of the first hint, which is empty.
    hinted.summary = "社保缴费";
    // Two of the four are dropped: one has a blank class id, the other's 0.009 is less than a
    // cent. As hints are present, the credit line of 999 adds no item of its own.
    hinted.openItems = {{"si_personal", "1221002", "其他应收款-社保", 80, "2024-01", ""},
                        {"vat", " ", "x", 50, "2024-01", "a"},
                        {"vat", "2221002", "x", 0.009, "2024-01", "b"},
                        {"custom", "2241", "其他应付款", 20, "2024-01", "押金"}};
    EXPECT_EQ(PostingSideRecords::upsertOpenItemsFromPosting(*db, hinted, "P-H", taxId, "2024/3", 0), 2);
    const SqlRows rows = db->query("SELECT * FROM local_open_items WHERE source_posting_id = 'P-H' ORDER BY id");
    // The period comes from the call, with "2024/3" normalised to 2024-03, and not from the hint's
    // own 2024-01.
    EXPECT_EQ(QString(rows[0].text("period") + " " + rows[0].text("expect_pay_period") + " " + rows[0].text("resume")),
              "2024-03 2024-03 社保缴费");
    // A kind without a rule of its own, such as custom, is due the following month.
    EXPECT_EQ(QString(rows[1].text("item_type") + " " + rows[1].text("expect_pay_period") + " " + rows[1].text("resume")),
              "custom 2024-04 押金");
}

TEST_F(PostingSideRecordsTest, BankSubjectsFromTheLines)
{
    // A subject already on file, whose name differs from the one a line brings below. It must come
    // through unchanged, name and zero side and type included.
    db->execute("INSERT INTO local_company_subjects (tax_id, class_id, class_level, class_name_one, class_name_two)"
                " VALUES (?, '1002009', 2, '银行存款', '老名字')", {taxId});
    // The second-level name is what remains after the leading 银行存款 and dash, if present: 银行存款建设银行
    // gives 建设银行, and -招商-一卡通 keeps its inner dash. When nothing remains the code serves as the
    // name, as for 1002003. The bare 1002 and the cash subject 1001 add no row.
    PostingSideRecords::ensureCompanyBankSubjectsFromEntries(*db, " " + taxId + " ",
                                         {line("1002001", " 银行存款-工商银行 ", 0, "1"), line("1002002", "工商银行", 0, "1"),
                                          line("1002003", "银行存款", 0, "1"), line("1002004", "-招商-一卡通", 0, "1"),
                                          line("1002005", "银行存款建设银行", 0, "1"), line("1002", "银行存款", 0, "1"),
                                          line("1002009", "银行存款-新名字", 1, "1"), line("1001", "库存现金", 0, "1")});
    // A blank tax id writes nothing, so 1002007 must be absent from the rows below.
    PostingSideRecords::ensureCompanyBankSubjectsFromEntries(*db, "  ", {line("1002007", "x", 0, "1")});
    QStringList subjects;
    for (const SqlRow &row : db->query("SELECT * FROM local_company_subjects ORDER BY class_id"))
        subjects << QStringList{row.text("class_id"), row.text("class_name_one"), row.text("class_name_two"),
                                row.text("class_level"), row.text("class_side"), row.text("class_type")}
                        .join(' ');
    EXPECT_EQ(subjects, (QStringList{"1002001 银行存款 工商银行 2 1 1", "1002002 银行存款 工商银行 2 1 1",
                                     "1002003 银行存款 1002003 2 1 1", "1002004 银行存款 招商-一卡通 2 1 1",
                                     "1002005 银行存款 建设银行 2 1 1", "1002009 银行存款 老名字 2 0 0"}));
}

TEST_F(PostingSideRecordsTest, AssetsAPostingBuys)
{
    // Only the first two lines are purchases. 1606 is a different subject despite the similar
    // code, 0.004 is less than a cent, and a credit on 1601 takes an asset off the books.
    PostingTaskDetail task = doneTask("P-A", taxId,
                                      {line("1601", "固定资产", 0, "5,000.00", "购入笔记本电脑"),
                                       line("1601001", "固定资产-办公桌", 0, "800", ""),
                                       line("1606", "固定资产清理", 0, "100", "报废"),
                                       line("1601", "固定资产", 0, "0.004", "零头"),
                                       line("1601", "固定资产", 1, "100", "卖出"),
                                       line("1002", "银行存款", 1, "5,800.00")});
    // Neither asset uses this summary: the first is named by its line's resume, the second by the
    // detail part of its subject, 办公桌.
    task.summary = "采购";
    EXPECT_EQ(PostingSideRecords::fixedAssetHintsFromDetail(task),
              (std::vector<PostingSideRecords::FixedAssetHint>{{"electronics", "1601", "固定资产", "购入笔记本电脑", "购入笔记本电脑", 3, 5000},
                                           {"furniture", "1601001", "固定资产-办公桌", "办公桌", "", 5, 800}}));
    // An asset given by the server replaces those read from the lines altogether: the laptop and
    // the desk are gone, and its 0 is passed on unchanged.
    task.fixedAssets = {{"货车", "vehicle", 90000, 0, "1601", "固定资产", "运输"}};
    EXPECT_EQ(PostingSideRecords::fixedAssetHintsFromDetail(task),
              (std::vector<PostingSideRecords::FixedAssetHint>{{"vehicle", "1601", "固定资产", "货车", "运输", 0, 90000}}));

    struct Name {
        QString resume, subject, summary, expected;
    };
    // The name is taken from the resume, then the subject's detail, then the summary, and at last
    // the plain 固定资产. A resume or detail that says no more than 固定资产 is passed over, as in the
    // second and third cases. The result is trimmed and cut to 40 characters.
    const Name names[] = {
        {" 打印机 ", "固定资产", "s", "打印机"},
        {"购入固定资产", "固定资产-服务器 ", "s", "服务器"},
        {"", "固定资产-固定资产", " 采购一批设备 ", "采购一批设备"},
        {"", "固定资产", "", "固定资产"},
        {"", "", QString(41, QChar(u'长')), QString(40, QChar(u'长'))},
    };
    for (const Name &n : names)
        EXPECT_EQ(PostingSideRecords::guessAssetName(n.resume, n.subject, n.summary), n.expected) << qPrintable(n.resume + "/" + n.subject);

    // Keywords are found anywhere in the text, and a text without one, such as 专利, falls to other.
    // Where two could apply the order of the checks decides, so reordering them can change a
    // result.
    const std::pair<QString, QString> categories[] = {
        {"办公楼", "building"},       {"公司用车", "vehicle"},  {"MacBook 笔记本", "electronics"},
        {"生产设备", "machine"},      {"会议桌", "furniture"},  {"专利", "other"},
        {"办公电脑", "electronics"}, // the computer wins over the office
    };
    for (const auto &[text, category] : categories)
        EXPECT_EQ(PostingSideRecords::guessAssetCategoryId(text), category) << qPrintable(text);
}

} // namespace
