/*
 * Checks the income statement built from vouchers in a temporary ledger: its fixed form, its
 * columns per granularity, the rules that assign accounts to lines, and which vouchers count at
 * all. The fixture holds one company's books, and build() reads them for a typed period. Results
 * are looked up by row number as a pair, year-to-date first and period second. The rule table
 * opens separate books for each case in the same database. The last test covers the period parser
 * that build() relies on.
 */
#include "local/statements/income_statement.h"

#include "local/statements/statement_period.h"
#include "statement_test_support.h"
#include "support/ledger_fixture.h"
#include "support/temp_ledger.h"

#include <gtest/gtest.h>

class IncomeStatementTest : public TempLedgerTest {
protected:
    void SetUp() override
    {
        // Has to come before the fixture is made, since the books are written through the db the
        // base class provides.
        TempLedgerTest::SetUp();
        books = std::make_unique<LedgerFixture>(*db);
    }

    // Goes through statementPeriod(), which is why a test can pass 2024年5月 as well as 2024-05; an
    // unreadable text would throw here before any statement is built.
    IncomeStatementReport build(const QString &period, ReportGranularity granularity = ReportGranularity::month)
    {
        return buildIncomeStatement(*db, statementPeriod(period), granularity, books->taxId());
    }

    std::unique_ptr<LedgerFixture> books;
};

TEST_F(IncomeStatementTest, EmptyBooksGiveTheFixedFormWithZeros)
{
    const IncomeStatementReport report = build("2024-03");
    EXPECT_EQ(report.title, "利润表月报");
    EXPECT_EQ(report.secondColumnTitle, "本月金额");
    EXPECT_EQ(report.formCode, "会小企02表");
    EXPECT_EQ(report.periodLabel, "2024年3月");
    ASSERT_EQ(report.lines.size(), 32u);
    for (size_t i = 0; i < report.lines.size(); ++i) {
        const IncomeStatementLine &line = report.lines[i];
        // Unlike the cash flow statement this form has no unnumbered headings, so the row number
        // is the index plus one.
        EXPECT_EQ(line.rowNo, int(i) + 1);
        EXPECT_EQ(line.ytdAmount, 0);
        EXPECT_EQ(line.periodAmount, 0);
        EXPECT_EQ(line.bold, line.rowNo == 1 || line.rowNo == 21 || line.rowNo == 30 || line.rowNo == 32) << line.rowNo;
    }
    EXPECT_EQ(report.lines[3].name, "    其中：消费税");
    EXPECT_EQ(report.lines[8].name, "       城镇土地使用税、房产税、车船税、印花税");
    EXPECT_EQ(report.lines[18].name, "    其中：利息费用（收入以“-”号填列）");
    EXPECT_EQ(report.lines[31].name, "四、净利润（净亏损以“-”号填列）");
    // Other parts of the system find lines by these words; the first match must be the right line.
    const std::vector<std::pair<QString, int>> searched{{"营业收入", 1}, {"营业成本", 2}, {"税金及附加", 3},
                                                        {"销售费用", 11}, {"管理费用", 14}, {"财务费用", 18},
                                                        {"营业利润", 21}, {"利润总额", 30}, {"净利润", 32}};
    for (const auto &[word, rowNo] : searched)
        EXPECT_EQ(lineNumberFor(report.lines, word), rowNo) << word.toStdString();
}

TEST_F(IncomeStatementTest, TitlesAndColumnsByGranularity)
{
    // The amounts differ in size so that a sum reveals its months: 123 can only be January to
    // March, and 4123 adds May.
    books->voucher("2023-06", "上年收入", {dr("1002", "银行存款", "70"), cr("5001", "主营业务收入", "70")});
    books->voucher("2024-01", "收入", {dr("1002", "银行存款", "100"), cr("5001", "主营业务收入", "100")});
    books->voucher("2024-02", "收入", {dr("1002", "银行存款", "20"), cr("5001", "主营业务收入", "20")});
    books->voucher("2024-03", "收入", {dr("1002", "银行存款", "3"), cr("5001", "主营业务收入", "3")});
    books->voucher("2024-05", "收入", {dr("1002", "银行存款", "4000"), cr("5001", "主营业务收入", "4000")});

    struct Case {
        QString period;
        ReportGranularity granularity;
        QString title, secondTitle, label;
        double ytd, second;
    };
    // February by month gives 100 + 20 = 120 to date and leaves March out. The second quarter
    // shows 4000 for itself and 4123 to date. The year view ignores the chosen month, covers all
    // of 2024 in the first column, and puts the 70 of 2023 in the second.
    const std::vector<Case> cases{
        {"2024-02", ReportGranularity::month, "利润表月报", "本月金额", "2024年2月", 120, 20},
        // The first month of a quarter still reports the whole quarter in both columns.
        {"2024-01", ReportGranularity::quarter, "利润表季报", "本季金额", "2024年第1季度", 123, 123},
        {"2024年5月", ReportGranularity::quarter, "利润表季报", "本季金额", "2024年第2季度", 4123, 4000},
        {"2024-02", ReportGranularity::year, "利润表年报", "上年金额", "2024年度", 4123, 70},
    };
    for (const Case &c : cases) {
        const IncomeStatementReport report = build(c.period, c.granularity);
        EXPECT_EQ(report.title, c.title);
        EXPECT_EQ(report.secondColumnTitle, c.secondTitle);
        EXPECT_EQ(report.periodLabel, c.label);
        const auto lines = columnsByLine(report.lines);
        EXPECT_DOUBLE_EQ(lines.at(1).first, c.ytd) << c.period.toStdString();
        EXPECT_DOUBLE_EQ(lines.at(1).second, c.second) << c.period.toStdString();
        EXPECT_DOUBLE_EQ(lines.at(32).first, c.ytd);
    }
}

TEST_F(IncomeStatementTest, LinesAndTheirRules)
{
    struct Case {
        const char *rule;
        std::vector<std::vector<FixtureLine>> vouchers;
        std::map<int, double> expected; // month column
    };
    const std::vector<Case> cases{
        {"sales, costs and the computed lines",
         {{dr("1002", "银行存款", "1,200.00"), cr("5001", "主营业务收入", "1,000.00"), cr("2221001", "应交税费-销项税额", "200")},
          {dr("5401", "主营业务成本", "600"), cr("1405", "库存商品", "600")},
          {dr("5602001", "管理费用-办公费", "50"), cr("1001", "库存现金", "50")},
          {dr("5801", "所得税费用", "30"), cr("2221002", "应交税费-应交所得税", "30")}},
         {{1, 1000}, {2, 600}, {14, 50}, {21, 350}, {30, 350}, {31, 30}, {32, 320}}},
        {"a parent code with its own lines counts nowhere once a child is used",
         {{dr("6602", "管理费用", "70"), cr("1001", "库存现金", "70")},
          {dr("6602001", "管理费用-差旅费", "5"), cr("1001", "库存现金", "5")}},
         {{14, 5}, {21, -5}}},
        {"a detail counts in its line and in the main line once",
         {{dr("6601001", "销售费用-商品维修费", "40"), cr("1002", "银行存款", "40")}},
         {{11, 40}, {12, 40}, {21, -40}}},
        {"a detail with no leaf under its prefixes is found on any leaf",
         {{dr("2221005", "应交税费-应交消费税", "9"), cr("1002", "银行存款", "9")}},
         {{4, 9}, {3, 0}}},
        {"an excluded word keeps a revenue leaf out of line 1",
         {{dr("1002", "银行存款", "80"), cr("5001001", "主营业务收入-营业外", "80")}},
         {{1, 0}}},
        {"income tax: personal tax payable is no income tax expense",
         {{dr("6801001", "应交个人所得税", "11"), cr("1002", "银行存款", "11")},
          {dr("6801002", "所得税费用", "7"), cr("2221", "应交税费", "7")}},
         {{31, 7}}},
        {"interest income nets against interest expense",
         {{dr("5603001", "财务费用-利息费用", "15"), cr("1002", "银行存款", "15")},
          {dr("1002", "银行存款", "4"), cr("5603002", "财务费用-利息收入", "4")}},
         {{18, 11}, {19, 11}}},
        {"investment income, non-operating income and expense",
         {{dr("1002", "银行存款", "25"), cr("5111", "投资收益", "25")},
          {dr("1002", "银行存款", "8"), cr("5301001", "营业外收入-政府补助", "8")},
          {dr("5711001", "营业外支出-税收滞纳金", "3"), cr("1002", "银行存款", "3")}},
         {{20, 25}, {21, 25}, {22, 8}, {23, 8}, {24, 3}, {29, 3}, {30, 30}}},
        {"taxes and surcharges with their details",
         {{dr("6403001", "税金及附加-城市维护建设税", "7"), dr("6403002", "税金及附加-印花税", "2"),
           dr("6403003", "税金及附加-房产税", "5"), dr("6403004", "税金及附加-教育费附加", "3"),
           cr("2221", "应交税费", "17")}},
         {{3, 17}, {6, 7}, {9, 7}, {10, 3}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rule);
        // Each rule text serves as a tax id of its own, keeping the cases apart in the shared
        // database. Reusing a text would mix the vouchers of two cases.
        LedgerFixture fresh(*db, QString::fromUtf8(c.rule));
        for (const auto &lines : c.vouchers)
            fresh.voucher("2024-03", "业务", lines);
        const auto lines = columnsByLine(buildIncomeStatement(*db, "2024-03", ReportGranularity::month, fresh.taxId()).lines);
        for (const auto &[rowNo, amount] : c.expected) {
            EXPECT_DOUBLE_EQ(lines.at(rowNo).second, amount) << "line " << rowNo;
            // The year-to-date column matches the month because the case has vouchers in March
            // alone.
            EXPECT_DOUBLE_EQ(lines.at(rowNo).first, amount) << "line " << rowNo;
        }
    }
}

TEST_F(IncomeStatementTest, OnlyLiveNonCarryVouchersCount)
{
    books->voucher("2024-03", "销售", {dr("1002", "银行存款", "500"), cr("5001", "主营业务收入", "500")});
    books->voucher("2024-03", "作废", {dr("1002", "银行存款", "9"), cr("5001", "主营业务收入", "9")},
                   LedgerFixture::State::voided);
    books->voucher("2024-03", "回收站", {dr("1002", "银行存款", "9"), cr("5001", "主营业务收入", "9")},
                   LedgerFixture::State::trashed);
    books->voucher("2024-03", "2024-03月末损益结转", {dr("5001", "主营业务收入", "500"), cr("3103", "本年利润", "500")});
    // Dated after the reported month, so it must not reach even the year-to-date column.
    books->voucher("2024-04", "下月", {dr("1002", "银行存款", "1"), cr("5001", "主营业务收入", "1")});
    const auto lines = columnsByLine(build("2024-03").lines);
    EXPECT_DOUBLE_EQ(lines.at(1).second, 500);
    EXPECT_DOUBLE_EQ(lines.at(32).first, 500);

    // Another company's books are not read.
    LedgerFixture other(*db, "OTHER");
    other.voucher("2024-03", "销售", {dr("1002", "银行存款", "7"), cr("5001", "主营业务收入", "7")});
    EXPECT_DOUBLE_EQ(columnsByLine(build("2024-03").lines).at(1).second, 500);
}

TEST(StatementPeriod, UnreadablePeriodsFail)
{
    // Blank text, spaces, a month beyond 12 and plain words must all give the same message to the
    // user.
    for (const QString &period : {QString(), QStringLiteral("  "), QStringLiteral("2024-13"), QStringLiteral("abc")}) {
        try {
            statementPeriod(period);
            ADD_FAILURE() << period.toStdString();
        } catch (const InvalidPeriodError &error) {
            EXPECT_EQ(error.message(), "请选择有效的会计期间");
        }
    }
    // Readable input is normalised: the slash becomes a hyphen and the month is padded to two
    // digits.
    EXPECT_EQ(statementPeriod("2024/5"), "2024-05");
}
