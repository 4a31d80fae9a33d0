/*
 * Checks the statements against each other on random but balanced books, where no expected amounts
 * are written down. One test sums the subject balance table and ties the balance sheet to the
 * income statement. The other reads many statements in one pass and compares them with the same
 * statements built alone. Both fill a company per seed through writeRandomBooks and read it back
 * by its tax id, so the rounds can share one ledger.
 */
#include "local/books/subject_balance_table.h"
#include "local/statements/balance_sheet.h"
#include "local/statements/cash_flow_statement.h"
#include "local/statements/income_statement.h"
#include "local/statements/profit_loss_rules.h"
#include "local/statements/statement_reads.h"
#include "support/ledger_fixture.h"
#include "support/temp_ledger.h"
#include "util/period_util.h"

#include <gtest/gtest.h>

#include <random>

namespace {

struct Code {
    const char *code;
    const char *name;
};

// No code here is a prefix of another, so the random vouchers alone never turn one of them into a
// parent. Codes that start with 5 are the ones carried at month end. 3103 is left out on purpose
// of the picks' range: only the carry voucher posts to it.
const std::vector<Code> chart{
    {"1001", "库存现金"},          {"1002001", "银行存款-工行"},    {"1002002", "银行存款-建行"},
    {"1122001", "应收账款-甲"},    {"1122002", "应收账款-乙"},      {"1405", "库存商品"},
    {"1601", "固定资产"},          {"1231", "坏账准备"},            {"2202001", "应付账款-丙"},
    {"2211", "应付职工薪酬"},      {"2221001", "应交税费-销项税额"}, {"2241", "其他应付款"},
    {"2314", "受托代销商品款"},    {"3001", "实收资本"},            {"5001001", "主营业务收入-商品"},
    {"5051", "其他业务收入"},      {"5111", "投资收益"},            {"5301", "营业外收入"},
    {"5401", "主营业务成本"},      {"5403", "税金及附加"},          {"5601", "销售费用"},
    {"5602001", "管理费用-办公费"}, {"5602002", "管理费用-工资"},    {"5603", "财务费用"},
    {"5711", "营业外支出"},        {"5801", "所得税费用"},
};

// Turns whole cents into an amount with two decimals: 200005 gives "2000.05" and 5 gives "0.05".
// The value must not be negative, as the sign would land in the remainder too; callers pass
// std::abs where a sign is possible.
QString cents(qint64 value)
{
    return QString::number(value / 100) + QLatin1Char('.') + QString::number(value % 100).rightJustified(2, QLatin1Char('0'));
}

// Random balanced vouchers over December of the year before and the twelve months of 2024, with a
// month-end carry voucher now and then that moves the month's profit and loss into 3103.
void writeRandomBooks(LedgerFixture &books, unsigned seed)
{
    // All choices come from this one generator, so a seed gives the same books on each run with
    // the same standard library. Adding, removing or moving a pick changes everything drawn after
    // it.
    std::mt19937 random(seed);
    // Both ends are included, hence the size minus one where a chart index is picked.
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // The December before gives the year 2024 something to open with.
    QStringList months{"2023-12"};
    months << PeriodUtil::monthsOfYear(2024);
    for (const QString &month : months) {
        // Net debit in cents for each profit and loss code, begun afresh each month. A month that
        // gets no carry voucher is therefore not made up for by a later one.
        QHash<QString, qint64> profitAndLoss;
        const int count = pick(3, 15);
        for (int v = 0; v < count; ++v) {
            std::vector<FixtureLine> lines;
            qint64 total = 0;
            for (int d = pick(1, 3); d > 0; --d) {
                const Code &code = chart[size_t(pick(0, int(chart.size()) - 1))];
                const qint64 amount = pick(1, 2000000);
                total += amount;
                lines.push_back(dr(code.code, code.name, cents(amount)));
                if (QString(code.code).startsWith('5'))
                    profitAndLoss[code.code] += amount;
            }
            const int credits = pick(1, 3);
            qint64 left = total;
            for (int c = 0; c < credits; ++c) {
                const Code &code = chart[size_t(pick(0, int(chart.size()) - 1))];
                // The last credit takes whatever is left, which keeps the voucher balanced to the
                // cent. With a total of 1000 and three credits, picks of 400 and 250 leave 350 for
                // the last. An earlier pick may use up everything, and then the lines after it are
                // 0.
                const qint64 amount = c + 1 == credits ? left : pick(0, int(left));
                left -= amount;
                lines.push_back(cr(code.code, code.name, cents(amount)));
                if (QString(code.code).startsWith('5'))
                    profitAndLoss[code.code] -= amount;
            }
            books.voucher(month, "业务", lines);
        }
        // About one month in three is closed, so the books mix carried and uncarried profit and
        // loss.
        if (pick(0, 2) == 0) {
            std::vector<FixtureLine> carry;
            qint64 net = 0;
            for (auto it = profitAndLoss.cbegin(); it != profitAndLoss.cend(); ++it) {
                if (it.value() == 0)
                    continue;
                // Side 1 is credit and 0 is debit, so each code is posted on the side opposite to
                // its net and ends the month at zero.
                carry.push_back({it.key(), "", it.value() > 0 ? 1 : 0, cents(std::abs(it.value()))});
                net += it.value();
            }
            // Takes the other side of the whole carry. With 5001001 at -300 and 5602001 at 20 the
            // net is -280, a profit, so 3103 is credited with 280 cents; a loss is debited.
            carry.push_back({"3103", "本年利润", net > 0 ? 0 : 1, cents(std::abs(net))});
            books.voucher(month, month + "月末损益结转", carry);
        }
    }
}

// Finds the row by its liability line number, not by position. If there is no such row the result
// is NAN, which fails every EXPECT_NEAR it reaches instead of passing as a zero.
double undistributed(const BalanceSheetReport &report, bool ending)
{
    for (const BalanceSheetRow &row : report.rows)
        if (row.liabilityLineNo == 51)
            return ending ? row.liabilityEnding : row.liabilityOpening;
    return NAN;
}

// Reads the last row as the totals, so the report must have at least one row. The tolerance is
// half a cent.
void expectBalanced(const BalanceSheetReport &report)
{
    const BalanceSheetRow &totals = report.rows.back();
    EXPECT_NEAR(totals.assetEnding, totals.liabilityEnding, 0.005);
    EXPECT_NEAR(totals.assetOpening, totals.liabilityOpening, 0.005);
}

} // namespace

class StatementsPropertyTest : public TempLedgerTest {};

TEST_F(StatementsPropertyTest, RandomBalancedBooksAgreeAcrossTheBooksAndStatements)
{
    for (unsigned seed = 1; seed <= 25; ++seed) {
        SCOPED_TRACE(seed);
        LedgerFixture books(*db, "SEED" + QString::number(seed));
        writeRandomBooks(books, seed);
        const QString taxId = books.taxId();

        const std::vector<SubjectBalanceRow> table = subjectBalanceSheet(*db, PeriodUtil::monthsOfYear(2024), taxId);
        // Only leaves are added up below; a parent's row beside those of its children would count
        // the same money twice.
        const QSet<QString> leaves = ProfitLossRules::leafBalanceClassIds(table);
        double opening = 0, period = 0, closing = 0;
        for (const SubjectBalanceRow &row : table) {
            if (!leaves.contains(row.classId))
                continue;
            opening += row.openingDebit - row.openingCredit;
            period += row.periodDebit - row.periodCredit;
            closing += row.closingDebit - row.closingCredit;
        }
        // Each voucher has equal debits and credits, so the signed sums over all leaves must
        // cancel out. The tolerance only allows for adding up doubles.
        EXPECT_NEAR(opening, 0, 1e-6);
        EXPECT_NEAR(period, 0, 1e-6);
        EXPECT_NEAR(closing, 0, 1e-6);

        // Walks through the months as the seed grows: seed 1 gives 2024-02, seed 11 gives 2024-12
        // and seed 12 gives 2024-01. The 25 seeds reach every month at least twice.
        const QString month = QStringLiteral("2024-%1").arg(1 + int(seed % 12), 2, 10, QLatin1Char('0'));
        for (const auto &[anchor, granularity] : {std::pair{QStringLiteral("2024-12"), ReportGranularity::year},
                                                  std::pair{month, ReportGranularity::month}}) {
            const BalanceSheetReport balance = buildBalanceSheet(*db, anchor, granularity, taxId);
            expectBalanced(balance);
            const IncomeStatementReport income = buildIncomeStatement(*db, anchor, granularity, taxId);
            // The last line of the income statement, in its year-to-date column for both
            // granularities. The month's balance sheet must therefore also open at the start of
            // the year for the next check to hold.
            const double netProfit = income.lines.back().ytdAmount;
            EXPECT_NEAR(netProfit, undistributed(balance, true) - undistributed(balance, false), 1e-6) << anchor.toStdString();
        }
    }
}

// Statements and look-backs read together in one pass: each must be, to the last bit, what its own
// read gives, across a year's turn, carry vouchers, and codes that a later child makes a parent
// within the year (so not a leaf of the months after).
TEST_F(StatementsPropertyTest, MonthColumnsOfOnePassAreTheMonthStatements)
{
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        LedgerFixture books(*db, "COLS" + QString::number(seed));
        writeRandomBooks(books, seed);
        // Posts to 5001 itself, though the chart has its child 5001001, so a code with lines of
        // its own can also be a parent.
        books.voucher("2024-02", "收入", {dr("1002001", "银行存款-工行", "500.25"), cr("5001", "主营业务收入", "500.25")});
        // Until May 5602001 is a leaf; this child makes it a parent from then on. A pass that
        // settled the leaves once for the whole year would differ from the separate reads of
        // earlier months.
        books.voucher("2024-05", "费用", {dr("5602001003", "办公费-纸张", "77.10"), cr("1001", "库存现金", "77.10")});
        const QString taxId = books.taxId();

        QStringList months{"2023-12"};
        months << PeriodUtil::monthsOfYear(2024);
        // The periods are out of order and May is asked for at three granularities, so a result
        // has to be matched to its ask by index and not by date or period.
        const StatementAsks asks{.incomeStatements = {{"2024-05", ReportGranularity::month},
                                                      {"2024-04", ReportGranularity::month},
                                                      {"2024-05", ReportGranularity::quarter},
                                                      {"2024-05", ReportGranularity::year},
                                                      {"2024-01", ReportGranularity::month}},
                                 .balanceSheets = {{"2024-05", ReportGranularity::month}, {"2024-02", ReportGranularity::quarter}},
                                 .incomeMonthColumns = {"2024-03", "2023-12"},
                                 .cashFlowStatements = {{"2024-05", ReportGranularity::month},
                                                        {"2024-05", ReportGranularity::year},
                                                        {"2024-07", ReportGranularity::quarter}}};
        const StatementsRead together = readStatements(*db, taxId, asks);
        // Asserted, not expected, because the loop indexes the results by the position of the ask.
        ASSERT_EQ(together.cashFlowStatements.size(), asks.cashFlowStatements.size());
        for (size_t i = 0; i < asks.cashFlowStatements.size(); ++i) {
            const CashFlowAsk &ask = asks.cashFlowStatements[i];
            const CashFlowStatementReport alone = buildCashFlowStatement(*db, ask.period, ask.granularity, taxId);
            EXPECT_EQ(together.cashFlowStatements[i].title, alone.title);
            EXPECT_EQ(together.cashFlowStatements[i].lines, alone.lines) << ask.period.toStdString() << " " << int(ask.granularity);
        }
        // The month's three statements alone in one pass, as the statements of a month are read.
        const StatementsRead month = readStatements(*db, taxId, {.incomeStatements = {{"2024-05", ReportGranularity::month}},
                                                                 .balanceSheets = {{"2024-05", ReportGranularity::month}},
                                                                 .incomeMonthColumns = {},
                                                                 .cashFlowStatements = {{"2024-05", ReportGranularity::month}}});
        EXPECT_EQ(month.incomeStatements.front().lines, buildIncomeStatement(*db, "2024-05", ReportGranularity::month, taxId).lines);
        EXPECT_EQ(month.balanceSheets.front().rows, buildBalanceSheet(*db, "2024-05", ReportGranularity::month, taxId).rows);
        EXPECT_EQ(month.cashFlowStatements.front().lines, buildCashFlowStatement(*db, "2024-05", ReportGranularity::month, taxId).lines);
        for (size_t i = 0; i < asks.incomeStatements.size(); ++i) {
            const StatementAsk &ask = asks.incomeStatements[i];
            const IncomeStatementReport alone = buildIncomeStatement(*db, ask.period, ask.granularity, taxId);
            EXPECT_EQ(together.incomeStatements[i].title, alone.title);
            EXPECT_EQ(together.incomeStatements[i].periodLabel, alone.periodLabel);
            EXPECT_EQ(together.incomeStatements[i].lines, alone.lines) << ask.period.toStdString() << " " << int(ask.granularity);
        }
        for (size_t i = 0; i < asks.balanceSheets.size(); ++i) {
            const StatementAsk &ask = asks.balanceSheets[i];
            const BalanceSheetReport alone = buildBalanceSheet(*db, ask.period, ask.granularity, taxId);
            EXPECT_EQ(together.balanceSheets[i].asOfDate, alone.asOfDate);
            EXPECT_EQ(together.balanceSheets[i].rows, alone.rows) << ask.period.toStdString();
        }
        // A separate batch of cash flow statements through its own function, with other periods
        // than above, so that the two ways of reading together are both held to the single read.
        const std::vector<CashFlowAsk> cashAsks{{"2024-05", ReportGranularity::month},
                                                {"2024-05", ReportGranularity::year},
                                                {"2024-02", ReportGranularity::quarter},
                                                {"2024-12", ReportGranularity::month}};
        const std::vector<CashFlowStatementReport> cashTogether = buildCashFlowStatements(*db, cashAsks, taxId);
        for (size_t i = 0; i < cashAsks.size(); ++i) {
            const CashFlowStatementReport alone = buildCashFlowStatement(*db, cashAsks[i].period, cashAsks[i].granularity, taxId);
            EXPECT_EQ(cashTogether[i].title, alone.title);
            EXPECT_EQ(cashTogether[i].lines, alone.lines) << cashAsks[i].period.toStdString() << " " << int(cashAsks[i].granularity);
        }
        // First the full run of thirteen months over the year's turn, then a few months with gaps
        // and out of order.
        for (const QStringList &asked : {months, QStringList{"2024-07", "2024-02", "2024-06"}}) {
            const QHash<QString, std::vector<IncomeStatementLine>> columns =
                readStatements(*db, taxId, {.incomeStatements = {}, .balanceSheets = {}, .incomeMonthColumns = asked}).incomeMonthColumns;
            ASSERT_EQ(columns.size(), asked.size());
            for (const QString &month : asked) {
                const IncomeStatementReport statement = buildIncomeStatement(*db, month, ReportGranularity::month, taxId);
                // value() returns a temporary, which this reference keeps alive. A missing month
                // would give an empty column, and the size check stops the test before it is
                // indexed.
                const std::vector<IncomeStatementLine> &column = columns.value(month);
                ASSERT_EQ(column.size(), statement.lines.size());
                for (size_t i = 0; i < column.size(); ++i) {
                    // A month column is held to the name and the month's amount only; the
                    // year-to-date amount is not compared here.
                    EXPECT_EQ(column[i].name, statement.lines[i].name);
                    EXPECT_EQ(column[i].periodAmount, statement.lines[i].periodAmount) << month.toStdString() << " line " << i + 1;
                }
            }
        }
    }
}
