#include "local/statements/balance_sheet.h"

#include "local/statements/statement_period.h"
#include "support/ledger_fixture.h"
#include "support/temp_ledger.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// The two amount columns of one printed line, whichever side of the sheet it is on.
struct LineAmounts {
    double ending = 0;
    double opening = 0;
};

std::map<int, LineAmounts> byLine(const BalanceSheetReport &report)
{
    std::map<int, LineAmounts> lines;
    for (const BalanceSheetRow &row : report.rows) {
        if (row.assetLineNo > 0)
            lines[row.assetLineNo] = {row.assetEnding, row.assetOpening};
        // A separate condition and not an else, since one row usually carries a line on each side.
        if (row.liabilityLineNo > 0)
            lines[row.liabilityLineNo] = {row.liabilityEnding, row.liabilityOpening};
    }
    return lines;
}

} // namespace

class BalanceSheetTest : public TempLedgerTest {
protected:
    void SetUp() override
    {
        TempLedgerTest::SetUp();
        // Needs the database that the base set-up provides, which is why books is a pointer filled
        // here and not a plain member.
        books = std::make_unique<LedgerFixture>(*db);
    }

    // Builds the sheet for the company of books, passing the period text through statementPeriod
    // first.
    BalanceSheetReport build(const QString &period, ReportGranularity granularity = ReportGranularity::month)
    {
        return buildBalanceSheet(*db, statementPeriod(period), granularity, books->taxId());
    }

    std::unique_ptr<LedgerFixture> books;
};

TEST_F(BalanceSheetTest, EmptyBooksGiveTheLayoutWithZeros)
{
    const BalanceSheetReport report = build("2024-02");
    EXPECT_EQ(report.title, "资产负债表");
    EXPECT_EQ(report.formCode, "会小企01表");
    // 2024 is a leap year, so the last day of February is the 29th.
    EXPECT_EQ(report.asOfDate, "2024-02-29");
    // Must stop the test on a mismatch, because rows up to index 31 are read directly below.
    ASSERT_EQ(report.rows.size(), 32u);
    int assetLines = 0, liabilityLines = 0;
    for (const BalanceSheetRow &row : report.rows) {
        EXPECT_EQ(row.assetEnding, 0);
        EXPECT_EQ(row.assetOpening, 0);
        EXPECT_EQ(row.liabilityEnding, 0);
        EXPECT_EQ(row.liabilityOpening, 0);
        assetLines += row.assetLineNo > 0;
        liabilityLines += row.liabilityLineNo > 0;
    }
    // 32 rows less the two asset headings leave 30 numbered lines. The other side has three
    // headings and six blank cells, which leaves 23.
    EXPECT_EQ(assetLines, 30);
    EXPECT_EQ(liabilityLines, 23);

    const BalanceSheetRow &first = report.rows[0];
    EXPECT_EQ(first.assetLabel, "流动资产");
    EXPECT_TRUE(first.assetHeading && first.liabilityHeading);
    EXPECT_EQ(report.rows[1].assetLabel, "   货币资金");
    EXPECT_EQ(report.rows[1].liabilityLabel, "    短期借款");
    EXPECT_EQ(report.rows[10].assetLabel, "      其中：原材料");
    // The inventory breakdown on the left has no counterpart, so the right cell is blank and has
    // line number 0.
    EXPECT_EQ(report.rows[10].liabilityLabel, "");
    EXPECT_EQ(report.rows[10].liabilityLineNo, 0);
    EXPECT_TRUE(report.rows[15].assetBold && report.rows[15].liabilityBold);
    EXPECT_EQ(report.rows[22].liabilityLabel, "负债合计");
    EXPECT_TRUE(report.rows[22].liabilityBold && !report.rows[22].assetBold);
    EXPECT_TRUE(report.rows[25].liabilityHeading && !report.rows[25].assetHeading);
    EXPECT_EQ(report.rows[31].assetLabel, "资产合计");
    EXPECT_EQ(report.rows[31].liabilityLabel, "负债和所有者权益（或股东权益）");
    EXPECT_EQ(report.rows[31].liabilityLineNo, 53);
}

// The printed form, row by row: labels with their leading blanks, line numbers, bold totals and
// headings on both sides.
TEST_F(BalanceSheetTest, EveryRowFollowsThePrintedLayout)
{
    // One bit for each style, so that a row can combine them: a total that is bold on both sides
    // has 1 | 2 = 3, a heading on both sides 4 | 8 = 12.
    enum Flags { none = 0, assetBold = 1, liabilityBold = 2, assetHeading = 4, liabilityHeading = 8 };
    const struct {
        const char *asset;
        int assetLine;
        const char *liability;
        int liabilityLine;
        int flags;
    } layout[] = {
        {"流动资产", 0, "流动负债", 0, assetHeading | liabilityHeading},
        {"   货币资金", 1, "    短期借款", 31, none},
        {"   短期投资", 2, "    应付票据", 32, none},
        {"   应收票据", 3, "    应付账款", 33, none},
        {"   应收账款", 4, "    预收账款", 34, none},
        {"   预付账款", 5, "    应付职工薪酬", 35, none},
        {"   应收股利", 6, "    应交税费", 36, none},
        {"   应收利息", 7, "    应付利息", 37, none},
        {"   其他应收款", 8, "    应付利润", 38, none},
        {"   存货", 9, "    其他应付款", 39, none},
        {"      其中：原材料", 10, "", 0, none},
        {"      在产品", 11, "", 0, none},
        {"      库存商品", 12, "", 0, none},
        {"      周转材料", 13, "", 0, none},
        {"   其他流动资产", 14, "    其他流动负债", 40, none},
        {"   流动资产合计", 15, "    流动负债合计", 41, assetBold | liabilityBold},
        {"非流动资产", 0, "非流动负债", 0, assetHeading | liabilityHeading},
        {"   长期债券投资", 16, "    长期借款", 42, none},
        {"   长期股权投资", 17, "    长期应付款", 43, none},
        {"   固定资产原价", 18, "    递延收益", 44, none},
        {"   减：累计折旧", 19, "    其他非流动负债", 45, none},
        {"   固定资产账面价值", 20, "    非流动负债合计", 46, assetBold | liabilityBold},
        {"   在建工程", 21, "负债合计", 47, liabilityBold},
        {"   工程物资", 22, "", 0, none},
        {"   固定资产清理", 23, "", 0, none},
        {"   生产性生物资产", 24, "所有者权益（或股东权益）", 0, liabilityHeading},
        {"   无形资产", 25, "    实收资本（或股本）", 48, none},
        {"   开发支出", 26, "    资本公积", 49, none},
        {"   长期待摊费用", 27, "    盈余公积", 50, none},
        {"   其他非流动资产", 28, "    未分配利润", 51, none},
        {"   非流动资产合计", 29, "    所有者权益（或股东权益）合计", 52, assetBold | liabilityBold},
        {"资产合计", 30, "负债和所有者权益（或股东权益）", 53, assetBold | liabilityBold},
    };
    const BalanceSheetReport report = build("2024-02");
    // Equal lengths are required before the loop indexes both tables with the same i.
    ASSERT_EQ(report.rows.size(), std::size(layout));
    for (size_t i = 0; i < std::size(layout); ++i) {
        const auto &want = layout[i];
        const BalanceSheetRow &row = report.rows[i];
        // Names the row counted from 1 in any failure below, as the eight checks alone would not
        // tell which row they belong to.
        SCOPED_TRACE(testing::Message() << "row " << i + 1);
        EXPECT_EQ(row.assetLabel, QString::fromUtf8(want.asset));
        EXPECT_EQ(row.assetLineNo, want.assetLine);
        EXPECT_EQ(row.liabilityLabel, QString::fromUtf8(want.liability));
        EXPECT_EQ(row.liabilityLineNo, want.liabilityLine);
        // The comparison with 0 turns the masked bit into a bool; liabilityHeading, for one, would
        // otherwise give 8 and not equal true.
        EXPECT_EQ(row.assetBold, (want.flags & assetBold) != 0);
        EXPECT_EQ(row.liabilityBold, (want.flags & liabilityBold) != 0);
        EXPECT_EQ(row.assetHeading, (want.flags & assetHeading) != 0);
        EXPECT_EQ(row.liabilityHeading, (want.flags & liabilityHeading) != 0);
    }
}

// The ending column runs to the end of the month, quarter or year that contains the period,
// whereas the opening column stays at the start of the year whichever of the three is asked for.
TEST_F(BalanceSheetTest, EndMonthAndStartOfYearColumns)
{
    // The 1000 from 2023 is the opening balance. January adds 10 and June 200, while the 3000 of
    // January 2025 lies after each of the end dates below.
    books->voucher("2023-11", "投资", {dr("1002", "银行存款", "1000"), cr("3001", "实收资本", "1000")});
    books->voucher("2024-01", "借款", {dr("1002", "银行存款", "10"), cr("2001", "短期借款", "10")});
    books->voucher("2024-06", "借款", {dr("1002", "银行存款", "200"), cr("2001", "短期借款", "200")});
    books->voucher("2025-01", "借款", {dr("1002", "银行存款", "3000"), cr("2001", "短期借款", "3000")});

    struct Case {
        ReportGranularity granularity;
        QString asOf;
        double cash;
    };
    // For May the month ends before the June loan, giving 1000 + 10 = 1010. The quarter ends on
    // June 30 and the year on December 31, so both include it and give 1210.
    for (const Case &c : {Case{ReportGranularity::month, "2024-05-31", 1010}, Case{ReportGranularity::quarter, "2024-06-30", 1210},
                          Case{ReportGranularity::year, "2024-12-31", 1210}}) {
        const BalanceSheetReport report = build("2024-05", c.granularity);
        EXPECT_EQ(report.asOfDate, c.asOf);
        const auto lines = byLine(report);
        EXPECT_DOUBLE_EQ(lines.at(1).ending, c.cash);
        EXPECT_DOUBLE_EQ(lines.at(1).opening, 1000); // vouchers before 2024-01 only
        // What cash holds beyond the paid-in 1000 is borrowed: 10 or 210 on the short-term loan
        // line.
        EXPECT_DOUBLE_EQ(lines.at(31).ending, c.cash - 1000);
        EXPECT_DOUBLE_EQ(lines.at(48).ending, 1000);
        EXPECT_DOUBLE_EQ(lines.at(53).ending, lines.at(30).ending);
        EXPECT_DOUBLE_EQ(lines.at(53).opening, lines.at(30).opening);
    }
}

// An account's line depends on its code, its name and whether it has children in use. Each case
// states one such rule and lists the lines on which it shows.
TEST_F(BalanceSheetTest, LinesPickLeavesByCodeAndName)
{
    struct Case {
        const char *rule;
        std::vector<FixtureLine> lines;
        std::map<int, double> expected;
    };
    const std::vector<Case> cases{
        {"a parent with its own lines counts nowhere once a child is used",
         {dr("1601", "固定资产", "500"), dr("1601001", "固定资产-设备", "80"), cr("3001", "实收资本", "580")},
         {{18, 80}, {20, 80}, {30, 80}, {48, 580}}},
        {"4001 named paid-in capital is equity",
         {dr("1002", "银行存款", "90"), cr("4001", "实收资本", "90")},
         {{1, 90}, {48, 90}}},
        {"4001 named production cost is work in progress, not equity",
         {dr("4001", "生产成本", "40"), cr("1002", "银行存款", "40")},
         {{11, 40}, {9, 40}, {1, -40}, {48, 0}, {30, 0}, {14, 0}}},
        {"goods sent out are inventory but not finished goods",
         {dr("1405001", "发出商品", "30"), cr("1002", "银行存款", "30")},
         {{9, 30}, {12, 0}}},
        {"accumulated depreciation under 1601 is no original value",
         {dr("1601001", "固定资产-设备", "100"), cr("1601002", "固定资产-累计折旧", "20"), cr("3001", "实收资本", "80")},
         {{18, 100}, {19, 20}, {20, 80}, {30, 80}, {14, 0}}},
        {"a bank account found by name alone",
         {dr("1019", "银行存款-外币户", "60"), cr("3001", "实收资本", "60")},
         {{1, 60}, {30, 60}, {14, 0}}},
        {"depreciation is credit minus debit and subtracted",
         {dr("1601", "固定资产", "100"), cr("1602", "累计折旧", "30"), cr("3001", "实收资本", "70")},
         {{18, 100}, {19, 30}, {20, 70}, {29, 70}, {30, 70}}},
        {"a line of exactly 0 makes no code known",
         {dr("1002", "银行存款", "50"), dr("1002001", "银行存款-工行", "0.00"), cr("3001", "实收资本", "50")},
         {{1, 50}, {30, 50}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rule);
        // The rule text doubles as the tax id, so each case has books of its own and sees no
        // vouchers of the others. Two cases with the same text would share their books.
        LedgerFixture fresh(*db, QString::fromUtf8(c.rule));
        fresh.voucher("2024-03", "业务", c.lines);
        const auto lines = byLine(buildBalanceSheet(*db, "2024-03", ReportGranularity::month, fresh.taxId()));
        // Only the listed lines are compared. A 0 in the table is a real check: it says that the
        // amount must not have landed on that line.
        for (const auto &[line, amount] : c.expected)
            EXPECT_NEAR(lines.at(line).ending, amount, 1e-9) << "line " << line;
        // Applies to each case, including those that list neither total.
        EXPECT_NEAR(lines.at(53).ending, lines.at(30).ending, 0.005);
    }
}

TEST_F(BalanceSheetTest, BalancingPlugsAndUndistributedProfit)
{
    struct Case {
        const char *rule;
        std::vector<FixtureLine> lines;
        std::map<int, double> expected;
    };
    const std::vector<Case> cases{
        {"revenue not yet carried forward settles undistributed profit",
         {dr("1002", "银行存款", "500"), cr("5001", "主营业务收入", "500")},
         {{1, 500}, {14, 0}, {51, 500}, {52, 500}, {30, 500}, {53, 500}}},
        {"the same with the enterprise chart's revenue code",
         {dr("1002", "银行存款", "500"), cr("6001", "主营业务收入", "500")},
         {{1, 500}, {14, 0}, {51, 500}, {30, 500}, {53, 500}}},
        {"an asset leaf that no line feeds goes into other current assets",
         {dr("1002", "银行存款", "300"), cr("1231", "坏账准备", "300")},
         {{1, 300}, {14, -300}, {15, 0}, {30, 0}, {51, 0}, {53, 0}}},
        {"a liability leaf that no line feeds goes into other current liabilities",
         {dr("1002", "银行存款", "200"), cr("2314", "受托代销商品款", "200")},
         {{40, 200}, {41, 200}, {46, 0}, {47, 200}, {51, 0}, {53, 200}}},
        // The sheet is off by 0.005, within what needs no plug: undistributed profit keeps its book
        // figure 0 instead of the balancing figure -0.005.
        {"a trial difference of exactly 0.005 stays",
         {dr("1231", "坏账准备", "0.005"), cr("3001", "实收资本", "0.005")},
         {{14, 0}, {30, 0}, {48, 0.005}, {51, 0}, {53, 0.005}}},
        {"a trial difference above 0.005 moves",
         {dr("1231", "坏账准备", "0.0051"), cr("3001", "实收资本", "0.0051")},
         {{14, 0.0051}, {30, 0.0051}, {51, 0}, {53, 0.0051}}},
        {"manufacturing overhead never counts as unclosed profit",
         {dr("5101", "制造费用", "70"), cr("1002", "银行存款", "70"), dr("1002", "银行存款", "70"), cr("3001", "实收资本", "70")},
         {{1, 0}, {48, 70}, {51, -70}, {53, 0}}},
        // The book figure is -10 (the unclosed expense); the plug is exactly the 40 the sheet is off.
        {"equity postings that miss the book figure print the balancing figure",
         {dr("1002", "银行存款", "100"), cr("3201", "其他权益", "40"), cr("2241", "其他应付款", "60"),
          dr("5602", "管理费用", "10"), cr("1002", "银行存款", "10")},
         {{1, 90}, {39, 60}, {51, 30}, {53, 90}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rule);
        // As above, the rule text serves as a tax id that keeps the cases apart.
        LedgerFixture fresh(*db, QString::fromUtf8(c.rule));
        fresh.voucher("2024-03", "业务", c.lines);
        const auto lines = byLine(buildBalanceSheet(*db, "2024-03", ReportGranularity::month, fresh.taxId()));
        for (const auto &[line, amount] : c.expected)
            EXPECT_NEAR(lines.at(line).ending, amount, 1e-9) << "line " << line;
        EXPECT_NEAR(lines.at(53).ending, lines.at(30).ending, 0.005);
    }
}

// Voided and trashed vouchers are left out for good, and one dated after the month is left out of
// that month's sheet.
TEST_F(BalanceSheetTest, OnlyLiveVouchersCountAndLaterOnesWait)
{
    // The debit is written with a separator and the credit without, and both must be read as 1000.
    books->voucher("2024-03", "收款", {dr("1002", "银行存款", "1,000.00"), cr("3001", "实收资本", "1000")});
    books->voucher("2024-03", "作废", {dr("1002", "银行存款", "5"), cr("3001", "实收资本", "5")}, LedgerFixture::State::voided);
    books->voucher("2024-03", "回收站", {dr("1002", "银行存款", "5"), cr("3001", "实收资本", "5")}, LedgerFixture::State::trashed);
    books->voucher("2024-04", "下月", {dr("1002", "银行存款", "7"), cr("3001", "实收资本", "7")});
    const auto lines = byLine(build("2024-03"));
    // The voided and the trashed voucher would each add 5 and the April one 7, so any of them
    // slipping in would change this figure and the capital below it.
    EXPECT_DOUBLE_EQ(lines.at(1).ending, 1000);
    EXPECT_DOUBLE_EQ(lines.at(48).ending, 1000);
}
