/*
 * Writes one set of books running from January 2024 to February 2025 and asks three month-end
 * checks about it: pl_zero, pl_carry and empty_period. Rows give the arguments, the month, the
 * full answer text and the full summary JSON, so a change of wording or key order shows up here
 * too. The months build on one another: a balance left open in one month is still there in the
 * next. Changing an amount or adding a voucher therefore moves the expected answers of later
 * months as well.
 */
#include "check_records.h"

namespace {

// January: capital only. February: a sale left uncarried. March: no profit and loss at all.
// April: an office expense on a child account. May: everything carried to current-year profit.
// June: a new sale carried only in part, by a voucher that names current-year profit in its lines;
// July carries the rest in sixteen vouchers.
class CloseChecksTest : public LedgerChecksTest {
protected:
    // GoogleTest makes a new fixture object for each test, so the books are written afresh every
    // time.
    void SetUp() override
    {
        // The override replaces the base SetUp, which therefore has to be called by hand, and
        // before anything is written.
        LedgerChecksTest::SetUp();
        write([](LedgerFixture &books, CheckRecords &records) {
            using State = LedgerFixture::State;
            books.voucher("2024-01", "收到投资款", {dr("1002", "银行存款", "5000"), cr("4001", "实收资本", "5000")});
            // Credit balances read as negative, so this sale puts 5001 at -1000. Nothing touches
            // it in March or April, which is why both months still report it.
            books.voucher("2024-02", "销售商品", {dr("1002", "银行存款", "1000"), cr("5001", "主营业务收入", "1000")});
            books.voucher("2024-03", "收到押金", {dr("1002", "银行存款", "200"), cr("2241", "其他应付款", "200")});
            // April ends with two open leaves, -1000 from February and 300 from here, but only
            // this one moved in April. That is how the counts 2 and 1 come about.
            books.voucher("2024-04", "购买办公用品", {dr("6602001", "管理费用-办公费", "300"), cr("1001", "库存现金", "300")});
            // Each side adds up to 1300, 1000 of revenue and 300 of expense. pl_carry quotes this
            // voucher total, not the net profit of 700.
            books.voucher("2024-05", "结转本期损益",
                          {dr("5001", "主营业务收入", "1000"), dr("4103", "本年利润", "300"), cr("4103", "本年利润", "1000"),
                           cr("6602001", "管理费用-办公费", "300")},
                          State::live, "2024-05-31");
            records.closeMonth("2024-05");
            // Must come before the transfer below, which the expected answer calls 记-2.
            books.voucher("2024-06", "销售商品", {dr("1002", "银行存款", "800"), cr("5001", "主营业务收入", "800")});
            // The voucher's own text does not mention profit, so only its 4103 line can mark it as
            // a carry-forward. It leaves 5001 at -800 + 500 = -300.
            books.voucher("2024-06", "月末转账", {dr("5001", "主营业务收入", "500"), cr("4103", "本年利润", "500")}, State::live, "2024-06-30");
            // 16 × 18.75 = 300 brings 5001 to zero, and sixteen is more than the ten vouchers
            // pl_carry lists.
            for (int i = 0; i < 16; ++i)
                books.voucher("2024-07", "结转损益", {dr("5001", "主营业务收入", "18.75"), cr("4103", "本年利润", "18.75")});

            // Two invoices of direction 1 and one of direction 2: empty_period counts both
            // directions, giving 3.
            books.invoice({.invoiceDate = "2024-08-10", .direction = 1, .amount = 100});
            books.invoice({.invoiceDate = "2024-08-11", .direction = 1, .amount = 200});
            books.invoice({.invoiceDate = "2024-08-12", .direction = 2, .amount = 300});
            books.invoice({.invoiceDate = "2024-09-10", .direction = 1, .amount = 100});
            books.flow({.tradeDate = "2024-09-03", .direction = 1, .amount = 50});
            books.flow({.tradeDate = "2024-09-20", .direction = 2, .amount = 20});
            // The day after September ends. September must still count 2 flows, so this one guards
            // the upper bound of the month.
            books.flow({.tradeDate = "2024-10-01", .direction = 2, .amount = 20});
            // September has to read as a month without vouchers although this row exists, because
            // a voided voucher is not an effective one.
            books.voucher("2024-09", "撤销的结转", {dr("5001", "主营业务收入", "1"), cr("4103", "本年利润", "1")}, State::voided);
            records.closeMonth("2024-09");
            // January 2025 opens a child of current-year profit; February books only on the parent
            // itself, a transfer within current-year profit with no profit moving.
            books.voucher("2025-01", "分设明细", {dr("1002", "银行存款", "50"), cr("410301", "本年利润-经营", "50")});
            // The text and both lines name current-year profit, yet the expected carry_count for
            // this month is 0.
            books.voucher("2025-02", "本年利润内部调整", {dr("4103", "本年利润", "70"), cr("4103", "本年利润", "70")});
        });
    }
};

// January and August both lack open balances but answer differently. In January no profit and loss
// account has a balance row yet, so there is no data; by August the accounts exist and stand at
// zero. May is zero too, but with two leaves that moved.
TEST_F(CloseChecksTest, ProfitAndLossLeavesAtZero)
{
    expectRows({
        {R"({"check":"pl_zero"})", "2024-01", "还没有相关数据。2024年1月暂无损益类科目余额数据", R"({"check":"pl_zero","hit_count":0})"},
        {R"({"check":"pl_zero"})", "2024-02",
         "2024年2月有 1 个损益叶子科目期末未清零：像是尚未做期末损益结转（或结转不完整）。\n· 5001 主营业务收入 期末 -1000.00 元（贷/负）",
         R"({"check":"pl_zero","non_zero_count":1,"moved_leaf_count":1,"hits":[{"class_id":"5001","class_name":"主营业务收入","ending":-1000.0}]})"},
        {R"({"check":"pl_zero"})", "2024-03",
         "2024年3月有 1 个损益叶子科目期末未清零：期末仍有余额，请核对结转凭证或科目归属。\n· 5001 主营业务收入 期末 -1000.00 元（贷/负）",
         R"({"check":"pl_zero","non_zero_count":1,"moved_leaf_count":0,"hits":[{"class_id":"5001","class_name":"主营业务收入","ending":-1000.0}]})"},
        // The parent 6602 carries the same balance as its only child: the leaf alone is a finding.
        {R"({"check":"pl_zero"})", "2024-04",
         "2024年4月有 2 个损益叶子科目期末未清零：像是尚未做期末损益结转（或结转不完整）。\n· 5001 主营业务收入 期末 -1000.00 元（贷/负）\n"
         "· 6602001 管理费用-办公费 期末 300.00 元（借/正）",
         R"({"check":"pl_zero","non_zero_count":2,"moved_leaf_count":1,"hits":[{"class_id":"5001","class_name":"主营业务收入","ending":-1000.0},)"
         R"({"class_id":"6602001","class_name":"管理费用-办公费","ending":300.0}]})"},
        {R"({"check":"pl_zero"})", "2024-05", "2024年5月本期有 2 个损益叶子科目发生过额，且期末均已结转为 0。",
         R"({"check":"pl_zero","non_zero_count":0,"moved_leaf_count":2})"},
        {R"({"check":"pl_zero"})", "2024-08", "2024年8月损益类科目期末余额均为 0（本期暂无明显损益发生额）。",
         R"({"check":"pl_zero","non_zero_count":0,"moved_leaf_count":0})"},
    });
}

// hit_count here is the number of issues found, not of vouchers: May has one carry-forward voucher
// and hit_count 0, June has one voucher and hit_count 2.
TEST_F(CloseChecksTest, CarryForwardComplete)
{
    // Ends the April and June answers, the ones with issues. March and May close without it.
    const QString hint = "\n提示：12 月还需关注本年利润转入利润分配；日常月末结转以企业结账流程为准。";
    // March answers early because nothing moved, even though 5001 is still open at -1000; its
    // summary has no non_zero_count.
    expectRows({
        {R"({"check":"pl_carry"})", "2024-03", "2024年3月本期暂无明显损益发生额，也未见结转凭证（可视为无需结转或尚未记账）。",
         R"({"check":"pl_carry","hit_count":0,"moved_leaf_count":0,"carry_count":0})"},
        {R"({"check":"pl_carry"})", "2024-04",
         "2024年4月损益结转完整性：损益发生叶子 1 个，期末未清零 2 个，结转类凭证 0 张。\n关注：\n"
         "· 本期有 1 个损益叶子发生额，但未见结转损益/本年利润凭证\n· 仍有 2 个损益叶子期末未清零，结转可能不完整" + hint,
         R"({"check":"pl_carry","hit_count":2,"moved_leaf_count":1,"non_zero_count":2,"carry_count":0,)"
         R"("issues":["本期有 1 个损益叶子发生额，但未见结转损益/本年利润凭证","仍有 2 个损益叶子期末未清零，结转可能不完整"],"hits":[]})"},
        {R"({"check":"pl_carry"})", "2024-05",
         "2024年5月损益结转完整性：损益发生叶子 2 个，期末未清零 0 个，结转类凭证 1 张，本年利润有本期发生。结转过程未见明显缺口。\n"
         "· 记-1（2024-05-31）结转本期损益 1300.00 元\n期末是否已清零可用「损益科目是不是都为0」再确认。",
         R"({"check":"pl_carry","hit_count":0,"moved_leaf_count":2,"non_zero_count":0,"carry_count":1,)"
         R"("hits":[{"voucher":"记-1","date":"2024-05-31","amount":1300.0,"resume":"结转本期损益"}]})"},
        {R"({"check":"pl_carry"})", "2024-06",
         "2024年6月损益结转完整性：损益发生叶子 1 个，期末未清零 1 个，结转类凭证 1 张，本年利润有本期发生。\n关注：\n"
         "· 仍有 1 个损益叶子期末未清零，结转可能不完整\n· 已有结转凭证，但损益科目仍有期末余额，请核对是否漏结或科目错挂\n"
         "结转凭证：\n· 记-2（2024-06-30）月末转账 500.00 元" + hint,
         R"({"check":"pl_carry","hit_count":2,"moved_leaf_count":1,"non_zero_count":1,"carry_count":1,)"
         R"("issues":["仍有 1 个损益叶子期末未清零，结转可能不完整","已有结转凭证，但损益科目仍有期末余额，请核对是否漏结或科目错挂"],)"
         R"("hits":[{"voucher":"记-2","date":"2024-06-30","amount":500.0,"resume":"月末转账"}]})"},
    });
    // The parent of a current-year-profit child is never summed beside it.
    expectRows({
        {R"({"check":"pl_carry"})", "2025-02", "2025年2月本期暂无明显损益发生额，也未见结转凭证（可视为无需结转或尚未记账）。",
         R"({"check":"pl_carry","hit_count":0,"moved_leaf_count":0,"carry_count":0})"},
    });
    const AgentStepLocalResult sixteen = check("pl_carry", "2024-07");
    // The count covers all sixteen vouchers, while the list in the summary and the lines in the
    // message both stop at ten.
    EXPECT_EQ(sixteen.summary.value("carry_count").toInteger(), 16);
    EXPECT_EQ(sixteen.summary.value("hits").toList().size(), 10u);
    EXPECT_EQ(sixteen.message.count("结转损益 18.75 元"), 10);
    EXPECT_EQ(sixteen.summary.value("non_zero_count").toInteger(), 0);
}

// A month is a hit when it has no effective voucher, whatever else it holds. Invoices, flows and
// the closed mark only change the wording, as August, September and November show.
TEST_F(CloseChecksTest, EmptyMonths)
{
    expectRows({
        {R"({"check":"empty_period"})", "2024-08",
         "2024年8月暂无有效记账凭证（空账关注）。已有发票 3 张未体现为凭证。若本月有业务，建议补录或上传票据做智能分录。",
         R"({"check":"empty_period","hit_count":1,"voucher_count":0,"voided_count":0,"invoice_count":3,"bank_flow_count":0,"closed":false})"},
        {R"({"check":"empty_period"})", "2024-09",
         "2024年9月暂无有效记账凭证（空账关注）。已有发票 1 张未体现为凭证；已有银行流水 2 笔可核对是否需入账。注意：属期已标记结账。",
         R"({"check":"empty_period","hit_count":1,"voucher_count":0,"voided_count":0,"invoice_count":1,"bank_flow_count":2,"closed":true})"},
        {R"({"check":"empty_period"})", "2024-11",
         "2024年11月暂无有效记账凭证（空账关注）。本地亦未见同期发票/流水。若本月有业务，建议补录或上传票据做智能分录。",
         R"({"check":"empty_period","hit_count":1,"voucher_count":0,"voided_count":0,"invoice_count":0,"bank_flow_count":0,"closed":false})"},
        {R"({"check":"empty_period"})", "2024-05", "2024年5月已有记账凭证 1 张；发票 0 张，银行流水 0 笔；本属期已结账。",
         R"({"check":"empty_period","hit_count":0,"voucher_count":1,"voided_count":0,"invoice_count":0,"bank_flow_count":0,"closed":true})"},
        {R"({"check":"empty_period"})", "2024-06", "2024年6月已有记账凭证 2 张；发票 0 张，银行流水 0 笔；本属期尚未结账。",
         R"({"check":"empty_period","hit_count":0,"voucher_count":2,"voided_count":0,"invoice_count":0,"bank_flow_count":0,"closed":false})"},
    });
}

} // namespace
