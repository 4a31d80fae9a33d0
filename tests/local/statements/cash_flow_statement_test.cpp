/*
 * Checks the cash flow statement against books written voucher by voucher into a temporary ledger,
 * and the rules that sort cash movements onto its lines. The fixture prepares one company's books
 * per test, and build() turns a period text and a granularity into a report. Tests then look lines
 * up by row number, with the year-to-date amount first and the period amount second. The rule
 * tables use a separate company per case, so that cases sharing the database do not add up. The
 * last test calls the classification rules directly and needs no ledger.
 */
#include "local/statements/cash_flow_statement.h"

#include "local/statements/cash_flow_rules.h"
#include "local/statements/statement_period.h"
#include "statement_test_support.h"
#include "support/ledger_fixture.h"
#include "support/temp_ledger.h"

#include <gtest/gtest.h>

class CashFlowStatementTest : public TempLedgerTest {
protected:
    void SetUp() override
    {
        // The base class must run first: the next line dereferences db to construct the books.
        TempLedgerTest::SetUp();
        books = std::make_unique<LedgerFixture>(*db);
    }

    // Passes the period through statementPeriod() before building, so a test may give it as typed
    // text. The tax id comes from the fixture, which ties the report to the books the test has
    // written.
    CashFlowStatementReport build(const QString &period, ReportGranularity granularity = ReportGranularity::month)
    {
        return buildCashFlowStatement(*db, statementPeriod(period), granularity, books->taxId());
    }

    std::unique_ptr<LedgerFixture> books;
};

TEST_F(CashFlowStatementTest, EmptyBooksGiveTheFixedFormWithZeros)
{
    const CashFlowStatementReport report = build("2024-03");
    EXPECT_EQ(report.title, "现金流量表");
    EXPECT_EQ(report.secondColumnTitle, "本期金额");
    EXPECT_EQ(report.formCode, "会小企03表");
    EXPECT_EQ(report.periodLabel, "2024年3月");
    ASSERT_EQ(report.lines.size(), 25u);
    // Row number 0 marks the three section headings, at indexes 0, 8 and 15. The other 22 lines
    // are numbered 1 to 22 without a gap, so an index into lines is not a row number.
    const std::vector<int> rowNos{0, 1, 2, 3, 4, 5, 6, 7, 0, 8, 9, 10, 11, 12, 13, 0, 14, 15, 16, 17, 18, 19, 20, 21, 22};
    for (size_t i = 0; i < report.lines.size(); ++i) {
        const IncomeStatementLine &line = report.lines[i];
        EXPECT_EQ(line.rowNo, rowNos[i]);
        EXPECT_EQ(line.ytdAmount, 0);
        EXPECT_EQ(line.periodAmount, 0);
        // Headings, the three section totals (7, 13, 19), the net change (20) and closing cash
        // (22) are bold. Opening cash (21) is not.
        const bool bold = line.rowNo == 0 || line.rowNo == 7 || line.rowNo == 13 || line.rowNo == 19
            || line.rowNo == 20 || line.rowNo == 22;
        EXPECT_EQ(line.bold, bold) << i;
    }
    EXPECT_EQ(report.lines[0].name, "一、经营活动产生的现金流量：");
    EXPECT_EQ(report.lines[1].name, "    销售产成品、商品、提供劳务收到的现金");
    EXPECT_EQ(lineNumberFor(report.lines, "经营活动产生的现金流量净额"), 7);
    EXPECT_EQ(lineNumberFor(report.lines, "期初现金"), 21);
    EXPECT_EQ(lineNumberFor(report.lines, "期末现金"), 22);

    EXPECT_EQ(build("2024-03", ReportGranularity::quarter).title, "现金流量表季报");
    EXPECT_EQ(build("2024-03", ReportGranularity::quarter).secondColumnTitle, "本季金额");
    EXPECT_EQ(build("2024-03", ReportGranularity::year).title, "现金流量表年报");
    EXPECT_EQ(build("2024-03", ReportGranularity::year).secondColumnTitle, "上年金额");
}

TEST_F(CashFlowStatementTest, MovementsSplitOverCounterpartsAndAligned)
{
    struct Case {
        const char *rule;
        std::vector<std::pair<QString, std::vector<FixtureLine>>> vouchers; // summary and lines
        std::map<int, double> expected;
    };
    const std::vector<Case> cases{
        {"a sale with output VAT is all sales receipts",
         {{"销售", {dr("1002", "银行存款", "113"), cr("5001", "主营业务收入", "100"), cr("2221001", "应交税费-销项税额", "13")}}},
         {{1, 113}, {7, 113}, {20, 113}, {22, 113}}},
        {"a VAT payment has its tax line as the only counterpart",
         {{"缴税", {dr("2221001", "应交税费-未交增值税", "13"), cr("1002", "银行存款", "13")}}},
         {{5, 13}, {7, -13}, {20, -13}}},
        {"a receipt is split in proportion to its counterparts",
         {{"收款", {dr("1002", "银行存款", "300"), cr("5001", "主营业务收入", "200"), cr("2241", "其他应付款", "100")}}},
         {{1, 200}, {2, 100}, {7, 300}}},
        {"a transfer between cash subjects moves nothing",
         {{"提现", {dr("1001", "库存现金", "50"), cr("1002", "银行存款", "50")}}},
         {{1, 0}, {2, 0}, {6, 0}, {20, 0}}},
        {"counterparts of 0 leave the summary to decide",
         {{"收到借款", {dr("1002", "银行存款", "80"), cr("2241", "其他应付款", "0")}}},
         {{14, 80}, {19, 80}, {2, 0}, {20, 80}}},
        {"a negative cash line flows by its size and the gap is aligned",
         {{"冲销", {dr("1002", "银行存款", "-20"), cr("5001", "主营业务收入", "-20")}}},
         {{1, 20}, {6, 40}, {7, -20}, {20, -20}}},
        {"payroll, purchases, assets, loans and dividends",
         {{"工资", {dr("2211", "应付职工薪酬", "30"), cr("1002", "银行存款", "30")}},
          {"采购", {dr("1403", "原材料", "40"), cr("1002", "银行存款", "40")}},
          {"设备", {dr("1601", "固定资产", "50"), cr("1002", "银行存款", "50")}},
          {"还款", {dr("2001", "短期借款", "60"), dr("5603", "财务费用-利息", "6"), cr("1002", "银行存款", "66")}},
          {"分红", {dr("2232", "应付利润", "7"), cr("1002", "银行存款", "7")}},
          {"投资", {dr("1002", "银行存款", "1000"), cr("3001", "实收资本", "1000")}}},
         {{4, 30}, {3, 40}, {12, 50}, {13, -50}, {16, 60}, {17, 6}, {18, 7}, {15, 1000}, {19, 927}, {20, 807}}},
        {"a carry voucher touching cash below 0.005 stays unaligned",
         {{"3月月末损益结转", {dr("1002", "银行存款", "0.004"), cr("3103", "本年利润", "0.004")}}},
         {{2, 0}, {20, 0.004}}},
        {"a carry voucher touching cash at 0.005 is aligned",
         {{"3月月末损益结转", {dr("1002", "银行存款", "0.005"), cr("3103", "本年利润", "0.005")}}},
         {{2, 0.005}, {7, 0.005}, {20, 0.005}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rule);
        // The rule text doubles as the tax id, so it must differ between cases; two cases with the
        // same text would read each other's vouchers.
        LedgerFixture fresh(*db, QString::fromUtf8(c.rule));
        for (const auto &[summary, lines] : c.vouchers)
            fresh.voucher("2024-03", summary, lines);
        const auto lines = columnsByLine(buildCashFlowStatement(*db, "2024-03", ReportGranularity::month, fresh.taxId()).lines);
        for (const auto &[rowNo, amount] : c.expected) {
            EXPECT_NEAR(lines.at(rowNo).second, amount, 1e-9) << "line " << rowNo;
            // Both columns must agree because March holds the only vouchers of the year.
            EXPECT_NEAR(lines.at(rowNo).first, amount, 1e-9) << "line " << rowNo;
        }
        EXPECT_NEAR(lines.at(7).second + lines.at(13).second + lines.at(19).second, lines.at(20).second, 0.005);
    }
}

TEST_F(CashFlowStatementTest, ColumnsAndCashBalances)
{
    books->opening("1002", "银行存款", 9999, 0, "2023-01"); // imported balances never enter
    // Each voucher has an amount of a different size, so a wrong total shows which month was
    // wrongly included or left out.
    books->voucher("2023-05", "投资", {dr("1002", "银行存款", "1000"), cr("3001", "实收资本", "1000")});
    // The previous December closes the previous year and opens this one.
    books->voucher("2023-12", "销售", {dr("1002", "银行存款", "7"), cr("5001", "主营业务收入", "7")});
    books->voucher("2024-01", "销售", {dr("1002", "银行存款", "100"), cr("5001", "主营业务收入", "100")});
    books->voucher("2024-02", "销售", {dr("1002", "银行存款", "20"), cr("5001", "主营业务收入", "20")});
    books->voucher("2024-04", "销售", {dr("1002", "银行存款", "3"), cr("5001", "主营业务收入", "3")});

    struct Case {
        ReportGranularity granularity;
        std::map<int, std::pair<double, double>> expected; // line → (first, second)
    };
    // For February, cash opens the year at 1000 + 7 = 1007 and the month at 1007 + 100 = 1107. The
    // quarter starts with the year, so both its columns open at 1007. The year view runs past the
    // chosen month and takes in April: 100 + 20 + 3 = 123, closing at 1130. Its second column is
    // 2023, which opens at 0 and closes at 1007.
    const std::vector<Case> cases{
        {ReportGranularity::month, {{1, {120, 20}}, {20, {120, 20}}, {21, {1007, 1107}}, {22, {1127, 1127}}}},
        {ReportGranularity::quarter, {{1, {120, 120}}, {21, {1007, 1007}}, {22, {1127, 1127}}}},
        {ReportGranularity::year, {{1, {123, 7}}, {15, {0, 1000}}, {21, {1007, 0}}, {22, {1130, 1007}}, {20, {123, 1007}}}},
    };
    for (const Case &c : cases) {
        const auto lines = columnsByLine(build("2024-02", c.granularity).lines);
        for (const auto &[rowNo, amounts] : c.expected) {
            EXPECT_DOUBLE_EQ(lines.at(rowNo).first, amounts.first) << int(c.granularity) << " line " << rowNo;
            EXPECT_DOUBLE_EQ(lines.at(rowNo).second, amounts.second) << int(c.granularity) << " line " << rowNo;
        }
    }
}

TEST(CashFlowRules, ClassifiesByCodeThenText)
{
    using enum CashFlowItem;
    struct Case {
        QString code, text;
        bool inflow;
        CashFlowItem item;
    };
    // Either the code or the text may be blank, and the other then decides alone. Direction
    // matters too: 6111 is investment income when cash comes in and another operating payment when
    // it goes out. Code 4001 is ambiguous, so its text settles whether it is capital or production
    // cost. Wages named under other payables stay with other payments instead of payroll.
    const std::vector<Case> cases{
        {"1101", "", true, investRecoverIn},       {"", "长期股权投资", false, investPayOut},
        {"6111", "", true, investIncomeIn},        {"6111", "", false, otherOpOut},
        {"", "固定资产清理", true, disposeAssetIn}, {"2501", "", false, repayPrincipalOut},
        {"", "借款利息", false, repayInterestOut}, {"", "收到借款", true, borrowIn},
        {"4001", "实收资本", true, capitalIn},      {"4001", "生产成本", true, otherOpIn},
        {"3001", "", false, dividendOut},          {"2231", "", false, repayInterestOut},
        {"", "利息收入", false, otherOpOut},        {"", "分配利润", false, dividendOut},
        {"1122", "", true, salesIn},               {"", "预收货款", true, salesIn},
        {"2241", "", true, otherOpIn},             {"6403", "", false, taxOut},
        {"", "代扣社保费用", false, payrollOut},      {"6602", "社保", false, payrollOut},
        {"", "其他应付款-工资", false, otherOpOut},    {"1405", "", false, purchaseOut},
        {"", "采购款", false, purchaseOut},          {"", "办公费", false, otherOpOut},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CashFlowRules::classifyCashFlow(c.code, c.text, c.inflow), c.item)
            << c.code.toStdString() << " " << c.text.toStdString() << " " << c.inflow;

    // A child code counts through its parent's prefix, here 1012, even with no name given.
    EXPECT_TRUE(CashFlowRules::isCashSubject("1012001", ""));
    EXPECT_TRUE(CashFlowRules::isCashSubject("", "银行存款-工行"));
    EXPECT_FALSE(CashFlowRules::isCashSubject("1122", "应收账款"));
    EXPECT_TRUE(CashFlowRules::isTaxCounterpart("", "进项税额"));
    EXPECT_TRUE(CashFlowRules::isTaxCounterpart("", "增值税"));
    // Containing 增值税 is not enough: a late payment surcharge on VAT is not the tax itself.
    EXPECT_FALSE(CashFlowRules::isTaxCounterpart("", "增值税滞纳金"));
}
