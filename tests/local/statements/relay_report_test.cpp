/*
 * Writes small sets of books through a ledger fixture and compares the whole report that
 * buildFinancialReport gives for income, balance and cash flow. The fixture makes the books in
 * SetUp, each test posts openings and vouchers into them, and report() reads them back under the
 * same tax id. Labels and flags are compared once on empty books; the later tests compare only the
 * amounts in line order.
 */
#include "local/statements/relay_report.h"

#include "support/ledger_fixture.h"
#include "support/temp_ledger.h"

#include <gtest/gtest.h>

namespace {

// Drops code, name, level and emphasis, so a test that uses it relies on the order of the lines
// alone.
std::vector<double> amounts(const std::vector<ReportLine> &lines)
{
    std::vector<double> result;
    for (const ReportLine &line : lines)
        result.push_back(line.amount);
    return result;
}

} // namespace

class RelayReportTest : public TempLedgerTest {
protected:
    void SetUp() override
    {
        // The base must run first, because the fixture on the next line is built on its db.
        TempLedgerTest::SetUp();
        books = std::make_unique<LedgerFixture>(*db);
    }

    std::vector<ReportLine> report(const QString &period, FinancialReportType type)
    {
        return buildFinancialReport(*db, period, books->taxId(), type);
    }

    // A pointer, since the books can be made only once SetUp has a ledger to give them.
    std::unique_ptr<LedgerFixture> books;
};

TEST_F(RelayReportTest, EmptyBooksGiveTheFixedLines)
{
    EXPECT_EQ(report("2024-03", FinancialReportType::income),
              (std::vector<ReportLine>{{"一", "营业收入", 0, 1, false},
                                       {"二", "营业成本及费用", 0, 1, false},
                                       {"三", "利润总额", 0, 1, true},
                                       {"四", "净利润", 0, 1, true}}));
    EXPECT_EQ(report("2024-03", FinancialReportType::balance),
              (std::vector<ReportLine>{{"一", "资产合计", 0, 1, true},
                                       {"二", "负债合计", 0, 1, true},
                                       {"三", "所有者权益合计", 0, 1, true},
                                       {"四", "负债和所有者权益合计", 0, 1, true},
                                       {"校", "平衡差（资产-权益负债）", 0, 2, false}}));
    EXPECT_EQ(report("2024-03", FinancialReportType::cashFlow),
              (std::vector<ReportLine>{{"一", "现金流入小计", 0, 1, false},
                                       {"二", "现金流出小计", 0, 1, false},
                                       {"三", "现金净增加额", 0, 1, true},
                                       {"注", "简化口径：库存现金/银行存款本期借贷发生额", 0, 2, false}}));
    EXPECT_EQ(ReportLine({"一", "营业收入", 12.5, 1, false}).toJson(),
              (QJsonObject{{"code", "一"}, {"name", "营业收入"}, {"amount", 12.5}, {"level", 1}, {"emphasized", false}}));
}

TEST_F(RelayReportTest, ViewsOfOneMonthFromTheLeafRows)
{
    books->opening("1002", "银行存款", 1000, 0, "2024-01");
    books->opening("3001", "实收资本", 0, 1000, "2024-01");
    books->voucher("2024-03", "销售", {dr("1002", "银行存款", "300"), cr("6001", "主营业务收入", "300")});
    // A credit on an expense code counts as income and does not lower the costs: 300 + 5 = 305.
    books->voucher("2024-03", "利息", {dr("1002", "银行存款", "5"), cr("5603001", "财务费用-利息收入", "5")});
    // The 7 on the parent is left out of the costs, yet the cash paid is the full 47. That is why
    // the check line below is 258 and not the profit of 265: 265 - 7 = 258.
    books->voucher("2024-03", "费用", {dr("6602", "管理费用", "7"), dr("6602001", "管理费用-办公费", "40"), cr("1001", "库存现金", "47")});
    books->voucher("2024-03", "借款", {dr("1002", "银行存款", "100"), cr("2001", "短期借款", "100")});

    // The parent 6602 has lines of its own, but only its child is a leaf.
    EXPECT_EQ(amounts(report("2024-03-31", FinancialReportType::income)), (std::vector<double>{305, 40, 265, 265}));
    // Assets 1405 - 47 (cash); liabilities 100; equity 1000; profit and loss not carried stays in the check.
    EXPECT_EQ(amounts(report("2024-03", FinancialReportType::balance)), (std::vector<double>{1358, 100, 1000, 1100, 258}));
    // Opening balances stay out of the month's movements.
    EXPECT_EQ(amounts(report("2024-03", FinancialReportType::cashFlow)), (std::vector<double>{405, 47, 358, 0}));
}

TEST_F(RelayReportTest, CarryVouchersOfTheCloseCount)
{
    books->voucher("2024-03", "销售", {dr("1002", "银行存款", "300"), cr("5001", "主营业务收入", "300")});
    books->voucher("2024-03", "费用", {dr("5602", "管理费用", "20"), cr("1002", "银行存款", "20")});
    // Takes both profit and loss codes back to zero, so all income lines are 0, while the net 300
    // - 20 = 280 becomes equity and matches the 280 left in the bank.
    books->voucher("2024-03", "2024-03月末损益结转",
                   {dr("5001", "主营业务收入", "300"), cr("5602", "管理费用", "20"), cr("3103", "本年利润", "280")});
    EXPECT_EQ(amounts(report("2024-03", FinancialReportType::income)), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(amounts(report("2024-03", FinancialReportType::balance)), (std::vector<double>{280, 0, 280, 280, 0}));
}

TEST(RelayReport, PeriodsAreCutNotChecked)
{
    EXPECT_EQ(expandPeriods(" 2024-03-15 "), QStringList{"2024-03"});
    EXPECT_EQ(expandPeriods("2024"), QStringList{"2024"});
    // An empty period still gives a list of one entry, not an empty list.
    EXPECT_EQ(expandPeriods(""), QStringList{""});
}
