/*
 * Books small sets of vouchers and runs two checks on them for March 2024: prepaid_stuck lists
 * prepayments that still carry a balance, and advance_progress measures how much of the advances
 * received has been released to revenue. Each expected row pairs a company with the check's
 * arguments, the period, the whole message and the whole summary. Later tests write one set of
 * books and look at parts of the result. February vouchers provide the opening balances.
 */
#include "check_records.h"

namespace {

class AdvanceRecognitionChecksTest : public LedgerChecksTest {};

TEST_F(AdvanceRecognitionChecksTest, PrepaymentsStillCarried)
{
    // A prepayment in credit is listed by its absolute balance; the parent 1123 is not listed.
    writeCompany("PRE-MAIN", [](LedgerFixture &books, CheckRecords &) {
        books.voucher("2024-03", "预付甲", {dr("112301", "预付账款-甲", "1000"), cr("1002", "银行存款", "1000")});
        books.voucher("2024-03", "乙退回", {dr("1002", "银行存款", "200"), cr("112302", "预付账款-乙", "200")});
        books.voucher("2024-03", "预付房租", {dr("1801", "预付房租", "50"), cr("1002", "银行存款", "50")});
        // Paid 70 here and expensed 70 by the next voucher, this prepayment ends at zero and is
        // left out, so four prepaid accounts give three hits.
        books.voucher("2024-03", "丙结清", {dr("112303", "预付账款-丙", "70"), cr("1002", "银行存款", "70")});
        books.voucher("2024-03", "丙到票", {dr("5602", "管理费用", "70"), cr("112303", "预付账款-丙", "70")});
    });
    // Only cash and bank move here, so there is nothing to list: the message changes to the
    // no-data text, and the summary has a hit_count of 0 and no hits.
    writeCompany("PRE-NONE", [](LedgerFixture &books, CheckRecords &) {
        books.voucher("2024-03", "提现", {dr("1001", "库存现金", "10"), cr("1002", "银行存款", "10")});
    });
    expectCompanyRows({
        {"PRE-MAIN",
         {R"({"check":"prepaid_stuck"})", "2024-03",
          "2024年3月仍有预付挂账 3 项（可能只有付款未费用化）：\n· 预付账款-甲 1000.00 元\n· 预付账款-乙 200.00 元\n· 预付房租 50.00 元\n"
          "建议核对是否已收票/已入成本费用。",
          R"({"check":"prepaid_stuck","hit_count":3,"hits":[{"class_name":"预付账款-甲","ending":1000.0},)"
          R"({"class_name":"预付账款-乙","ending":200.0},{"class_name":"预付房租","ending":50.0}]})"}},
        {"PRE-NONE",
         {R"({"check":"prepaid_stuck"})", "2024-03", "还没有相关数据。2024年3月暂无预付账款挂账", R"({"check":"prepaid_stuck","hit_count":0})"}},
    });
}

TEST_F(AdvanceRecognitionChecksTest, TwentyPrepaymentsShowFifteen)
{
    write([](LedgerFixture &books, CheckRecords &) {
        for (int i = 1; i <= 20; ++i) {
            // Padded to three digits, the codes run from 1123001 to 1123020, so their text order
            // is also their numeric order.
            const QString code = QStringLiteral("1123%1").arg(i, 3, 10, QLatin1Char('0'));
            books.voucher("2024-03", "预付", {dr(code, "预付账款-" + QString::number(i), "100"), cr("1002", "银行存款", "100")});
        }
    });
    const AgentStepLocalResult result = check(args(R"({"check":"prepaid_stuck"})"));
    EXPECT_TRUE(result.message.startsWith("2024年3月仍有预付挂账 20 项（可能只有付款未费用化）：\n· 预付账款-1 100.00 元\n")) << result.message.toStdString();
    // The first item follows the heading's line break, so each listed item matches once. The list
    // stops at 15, while hit_count keeps the full 20.
    EXPECT_EQ(result.message.count("\n· "), 15);
    EXPECT_EQ(result.summary.value("hit_count"), OrderedJsonValue(20));
    EXPECT_EQ(result.summary.value("hits").toList().size(), 15u);
}

TEST_F(AdvanceRecognitionChecksTest, AdvanceRecognitionProgress)
{
    writeCompany("ADV-PROGRESS", [](LedgerFixture &books, CheckRecords &) {
        // Opening 10000, new 2000 + 3000 = 5000, released 4000, ending 10000 + 5000 - 4000 =
        // 11000. Progress is 4000 / (10000 + 5000), which is 26.67 in the summary and 26.7 in the
        // message.
        books.voucher("2024-02", "预收", {dr("1002", "银行存款", "10000.00"), cr("2203", "预收账款", "10000.00")});
        books.voucher("2024-03", "预收", {dr("1002", "银行存款", "2000.00"), cr("2203", "预收账款", "2000.00")});
        books.voucher("2024-03", "确认收入", {dr("2203", "预收账款", "4000.00"), cr("5001", "主营业务收入", "4000.00")});
        books.voucher("2024-03", "合同", {dr("1002", "银行存款", "3000.00"), cr("2204", "合同负债", "3000.00")});
    });
    writeCompany("ADV-RELEASED", [](LedgerFixture &books, CheckRecords &) {
        // Released in full: 5000 / (5000 + 0) is 100 percent and nothing remains. The account
        // still appears among the hits, although hit_count is 0.
        books.voucher("2024-02", "预收", {dr("1002", "银行存款", "5000"), cr("2203", "预收账款", "5000")});
        books.voucher("2024-03", "确认收入", {dr("2203", "预收账款", "5000"), cr("5001", "主营业务收入", "5000")});
    });
    // The advance rows show no release; a voucher releasing an advance (named on the line, booked on a
    // code the books name otherwise) against revenue counts, a refund does not.
    writeCompany("ADV-VOUCHER", [](LedgerFixture &books, CheckRecords &) {
        books.voucher("2024-02", "预收", {dr("1002", "银行存款", "2000"), cr("2203", "预收账款", "2000")});
        // This voucher gives 2241 its name in the books, so the 3000 is no advance and stays out
        // of the opening balance, which is the 2000 on 2203 alone.
        books.voucher("2024-02", "收定金", {dr("1002", "银行存款", "3000"), cr("2241", "其他应付款-丙", "3000")});
        // Counted because the line is named as an advance and the other side is revenue: 1200 /
        // 2000 is 60 percent. The ending balance stays at 2000, since no advance account moved,
        // and the row for 2203 shows 0 recognized.
        books.voucher("2024-03", "确认收入", {dr("2241", "预收账款-丙", "1200"), cr("5001", "主营业务收入", "1200")});
        // The other side is the bank, not revenue. Counting it would make 1500 recognized and 75
        // percent.
        books.voucher("2024-03", "退款", {dr("2241", "预收账款-丙", "300"), cr("1002", "银行存款", "300")});
    });
    writeCompany("ADV-NONE", [](LedgerFixture &books, CheckRecords &) {
        books.voucher("2024-03", "提现", {dr("1001", "库存现金", "10"), cr("1002", "银行存款", "10")});
    });
    const QString note = "\n说明：以预收借方发生额近似「确认收入」，正式履约进度以合同为准。";
    const char *progress = R"({"check":"advance_progress"})";
    // In these rows hit_count does not give the number of hits: it is 1 where an ending balance
    // remains, even with two accounts listed, and 0 where none does.
    expectCompanyRows({
        {"ADV-PROGRESS",
         {progress, "2024-03",
          "2024年3月预收/合同负债确认进度：期初 10000.00，本期新增 5000.00，本期确认收入（冲减预收） 4000.00，期末余额 11000.00。约确认 26.7%（相对期初+本期新增）。\n"
          "· 预收账款：期初 10000.00，本期确认 4000.00，期末 8000.00\n· 合同负债：期初 0.00，本期确认 0.00，期末 3000.00" + note,
          R"({"check":"advance_progress","opening":10000.0,"new_advance":5000.0,"recognized":4000.0,"ending":11000.0,"progress_pct":26.67,"hit_count":1,"hits":[)"
          R"({"class_name":"预收账款","opening":10000.0,"ending":8000.0,"recognized":4000.0,"new_advance":2000.0},)"
          R"({"class_name":"合同负债","opening":0.0,"ending":3000.0,"recognized":0.0,"new_advance":3000.0}]})"}},
        {"ADV-RELEASED",
         {progress, "2024-03",
          "2024年3月预收/合同负债确认进度：期初 5000.00，本期新增 0.00，本期确认收入（冲减预收） 5000.00，期末余额 0.00。约确认 100.0%（相对期初+本期新增）。\n"
          "· 预收账款：期初 5000.00，本期确认 5000.00，期末 0.00" + note,
          R"({"check":"advance_progress","opening":5000.0,"new_advance":0.0,"recognized":5000.0,"ending":0.0,"progress_pct":100.0,"hit_count":0,"hits":[)"
          R"({"class_name":"预收账款","opening":5000.0,"ending":0.0,"recognized":5000.0,"new_advance":0.0}]})"}},
        {"ADV-VOUCHER",
         {progress, "2024-03",
          "2024年3月预收/合同负债确认进度：期初 2000.00，本期新增 0.00，本期确认收入（冲减预收） 1200.00，期末余额 2000.00。约确认 60.0%（相对期初+本期新增）。\n"
          "· 预收账款：期初 2000.00，本期确认 0.00，期末 2000.00" + note,
          R"({"check":"advance_progress","opening":2000.0,"new_advance":0.0,"recognized":1200.0,"ending":2000.0,"progress_pct":60.0,"hit_count":1,"hits":[)"
          R"({"class_name":"预收账款","opening":2000.0,"ending":2000.0,"recognized":0.0,"new_advance":0.0}]})"}},
        {"ADV-NONE",
         {progress, "2024-03", "还没有相关数据。2024年3月暂无预收/合同负债可看确认进度", R"({"check":"advance_progress","hit_count":0})"}},
    });
}

// The figures of the worked example: 10000 opening, 2000 received, 4000 released.
TEST_F(AdvanceRecognitionChecksTest, ProgressOfAThirdReadsBothWays)
{
    write([](LedgerFixture &books, CheckRecords &) {
        books.voucher("2024-02", "预收", {dr("1002", "银行存款", "10000.00"), cr("2203", "预收账款", "10000.00")});
        books.voucher("2024-03", "预收", {dr("1002", "银行存款", "2000.00"), cr("2203", "预收账款", "2000.00")});
        books.voucher("2024-03", "确认收入", {dr("2203", "预收账款", "4000.00"), cr("5001", "主营业务收入", "4000.00")});
    });
    const AgentStepLocalResult result = check(args(R"({"check":"advance_progress"})"));
    // 4000 / (10000 + 2000) is a third, given with one decimal in the message and two in the
    // summary. The ending balance is 10000 + 2000 - 4000 = 8000.
    EXPECT_TRUE(result.message.contains("期末余额 8000.00。约确认 33.3%（相对期初+本期新增）。")) << result.message.toStdString();
    EXPECT_EQ(result.summary.value("progress_pct"), OrderedJsonValue(33.33));
    EXPECT_EQ(result.summary.value("hit_count"), OrderedJsonValue(1));
}

} // namespace
