/*
 * Turns debit and credit sums per account code into the 32 printed lines of the income statement.
 * incomeStatementOf takes one list of leaf codes from both sums, linesOf works out the amounts of
 * each column over that list, and statementLines joins the two columns with the printed labels.
 * The line number ties the steps together: it indexes Amounts directly and the label table less
 * one, so a change to one of them has to be made in the other. buildIncomeStatement gets its
 * report through readStatements instead of summing vouchers here.
 */
#include "local/statements/income_statement.h"

#include "local/statements/net_balances.h"
#include "local/statements/statement_period.h"
#include "local/statements/statement_reads.h"
#include "local/statements/text_match.h"
#include "util/period_util.h"

#include <array>

namespace {

// One column of the statement: its map and the leaves present in it.
struct IncomeColumn {
    // Both members are references, so the map and the leaf list must outlive the column.
    const NetBalanceMap &map;
    const QStringList &leaves;
};

// With debit 30 and credit 100 the credit side gives 70 and the debit side -70.
double signedNet(const PlAgg &agg, bool creditSide)
{
    return creditSide ? agg.credit - agg.debit : agg.debit - agg.credit;
}

// A main line: leaves hit by code prefix or name word, minus those whose name holds an excluded word.
struct MainRule {
    // linesOf fills these fields by position, so their order matters; an empty third list there
    // means that nothing is excluded.
    QStringList prefixes;
    QStringList words;
    QStringList excluded = {};
    bool creditSide = false;
};

// A leaf that hits by both prefix and word is still added once. The leaf list may come from more
// than this column's map, so a code missing here simply adds nothing.
double amountOf(const IncomeColumn &column, const MainRule &rule)
{
    double sum = 0;
    for (const QString &code : column.leaves) {
        const auto it = column.map.constFind(code);
        if (it == column.map.cend())
            continue;
        const QString &name = it->name();
        const bool hit = startsWithAny(code, rule.prefixes) || containsAny(name, rule.words);
        if (hit && !containsAny(name, rule.excluded))
            sum += signedNet(*it, rule.creditSide);
    }
    return sum;
}

// A detail line: leaves under the prefixes whose name holds a word. When that finds nothing (a sum
// of exactly 0), the same words over every leaf: details are often booked on payable leaves.
double named(const IncomeColumn &column, const QStringList &prefixes, const QStringList &words, bool creditSide = false)
{
    // The words are alternatives within one sum: a leaf whose name holds two of them counts once.
    // Leaves under the prefixes that cancel out, say 50 and -50, also lead to the second pass over
    // every leaf.
    const auto sumOver = [&](bool byPrefix) {
        double sum = 0;
        for (const QString &code : column.leaves) {
            const auto it = column.map.constFind(code);
            if (it == column.map.cend() || (byPrefix && !startsWithAny(code, prefixes)))
                continue;
            if (containsAny(it->name(), words))
                sum += signedNet(*it, creditSide);
        }
        return sum;
    };
    const double underPrefixes = sumOver(true);
    return underPrefixes != 0 ? underPrefixes : sumOver(false);
}

// Each word gets its own search and its own fallback. If one tax nets 80 under the prefixes and
// another is found only elsewhere with 20, the result is 100; a single named call with both words
// would stop at 80. A leaf whose name holds two of the words is counted for each.
double namedEach(const IncomeColumn &column, const QStringList &prefixes, const QStringList &words)
{
    double sum = 0;
    for (const QString &word : words)
        sum += named(column, prefixes, {word});
    return sum;
}

using Amounts = std::array<double, 33>; // by line number; 0 unused

Amounts linesOf(const IncomeColumn &c)
{
    const QStringList taxes{"5403", "6403"};
    const QStringList selling{"5601", "6601"};
    const QStringList admin{"5602", "6602"};
    const QStringList finance{"5603", "6603"};
    const QStringList nonOpIncome{"5301", "6301"};
    const QStringList nonOpExpense{"5711", "6711"};

    Amounts a{};
    a[1] = amountOf(c, {{"5001", "5051", "6001", "6051"}, {"主营业务收入", "其他业务收入"}, {"营业外"}, true});
    a[2] = amountOf(c, {{"5401", "5402", "6401", "6402"}, {"主营业务成本", "其他业务成本"}});
    a[3] = amountOf(c, {taxes, {"税金及附加", "营业税金及附加"}});
    a[4] = named(c, taxes, {"消费税"});
    a[5] = named(c, taxes, {"营业税"});
    a[6] = named(c, taxes, {"城市维护建设税"});
    a[7] = named(c, taxes, {"资源税"});
    a[8] = named(c, taxes, {"土地增值税"});
    a[9] = namedEach(c, taxes, {"城镇土地使用税", "房产税", "车船税", "印花税"});
    a[10] = namedEach(c, taxes, {"教育费附加", "矿产资源补偿费", "排污费"});
    a[11] = amountOf(c, {selling, {"销售费用"}});
    a[12] = named(c, selling, {"商品维修费"});
    a[13] = named(c, selling, {"广告费和业务宣传费", "广告费", "业务宣传费"});
    a[14] = amountOf(c, {admin, {"管理费用"}});
    a[15] = named(c, admin, {"开办费"});
    a[16] = named(c, admin, {"业务招待费"});
    a[17] = named(c, admin, {"研究费用", "研发费用"});
    a[18] = amountOf(c, {finance, {"财务费用"}});
    a[19] = named(c, finance, {"利息费用"}) - named(c, finance, {"利息收入"}, true);
    // Interest expense of 100 on the debit side and interest income of 30 on the credit side give
    // 70; the line turns negative when income is the larger.
    a[20] = amountOf(c, {{"5111", "6111"}, {"投资收益"}, {}, true});
    a[21] = a[1] - a[2] - a[3] - a[11] - a[14] - a[18] + a[20];
    a[22] = amountOf(c, {nonOpIncome, {"营业外收入"}, {}, true});
    a[23] = named(c, nonOpIncome, {"政府补助"}, true);
    a[24] = amountOf(c, {nonOpExpense, {"营业外支出"}});
    a[25] = named(c, nonOpExpense, {"坏账损失"});
    a[26] = named(c, nonOpExpense, {"长期债券投资损失"});
    a[27] = named(c, nonOpExpense, {"长期股权投资损失"});
    a[28] = named(c, nonOpExpense, {"自然灾害", "不可抗力"});
    a[29] = named(c, nonOpExpense, {"税收滞纳金", "滞纳金"});
    a[30] = a[21] + a[22] - a[24];
    // 所得税 also occurs in the names of personal income tax and of payable accounts, which are not
    // this expense, so the excluded words take those leaves out again.
    a[31] = amountOf(c, {{"5801", "6801"}, {"所得税费用", "所得税"}, {"个人", "应交", "应付"}});
    a[32] = a[30] - a[31];
    return a;
}

struct IncomePrintedLine {
    const char *label;
    bool bold;
};

// Labels with the leading spaces of the form; line 9 carries seven.
const std::array<IncomePrintedLine, 32> incomePrintedLines = {{
    {"一、营业收入", true},
    {"减：营业成本", false},
    {"税金及附加", false},
    {"    其中：消费税", false},
    {"      营业税", false},
    {"      城市维护建设税", false},
    {"      资源税", false},
    {"      土地增值税", false},
    {"       城镇土地使用税、房产税、车船税、印花税", false},
    {"      教育费附加、矿产资源补偿费、排污费", false},
    {"销售费用", false},
    {"    其中：商品维修费", false},
    {"      广告费和业务宣传费", false},
    {"管理费用", false},
    {"    其中：开办费", false},
    {"      业务招待费", false},
    {"      研究费用", false},
    {"财务费用", false},
    {"    其中：利息费用（收入以“-”号填列）", false},
    {"加：投资收益（亏损以“-”号填列）", false},
    {"二、营业利润（亏损以“-”号填列）", true},
    {"加：营业外收入", false},
    {"    其中：政府补助", false},
    {"减：营业外支出", false},
    {"    其中：坏账损失", false},
    {"      无法收回的长期债券投资损失", false},
    {"      无法收回的长期股权投资损失", false},
    {"      自然灾害等不可抗力因素造成的损失", false},
    {"      税收滞纳金", false},
    {"三、利润总额（亏损总额以“-”号填列）", true},
    {"减：所得税费用", false},
    {"四、净利润（净亏损以“-”号填列）", true},
}};

std::vector<IncomeStatementLine> statementLines(const Amounts &ytd, const Amounts &current)
{
    std::vector<IncomeStatementLine> lines;
    lines.reserve(incomePrintedLines.size());
    for (int no = 1; no <= 32; ++no) {
        const IncomePrintedLine &line = incomePrintedLines[no - 1];
        lines.push_back({QString::fromUtf8(line.label), no, ytd[no], current[no], line.bold});
    }
    return lines;
}

IncomeStatementReport incomeStatementReport(ReportGranularity granularity, const QString &lastMonth, const Amounts &ytd,
                                            const Amounts &current)
{
    IncomeStatementReport report;
    report.periodLabel = PeriodUtil::granularityLabel(granularity, lastMonth);
    switch (granularity) {
    case ReportGranularity::month:
        report.title = QStringLiteral("利润表月报");
        report.secondColumnTitle = QStringLiteral("本月金额");
        break;
    case ReportGranularity::quarter:
        report.title = QStringLiteral("利润表季报");
        report.secondColumnTitle = QStringLiteral("本季金额");
        break;
    // For a year the second column is the year before, so current then holds last year's amounts
    // and not a part of ytd.
    case ReportGranularity::year:
        report.title = QStringLiteral("利润表年报");
        report.secondColumnTitle = QStringLiteral("上年金额");
        break;
    }
    report.formCode = QStringLiteral("会小企02表");
    report.lines = statementLines(ytd, current);
    return report;
}

} // namespace

IncomeStatementReport buildIncomeStatement(SqliteDatabase &db, const QString &period, ReportGranularity granularity,
                                           const QString &taxId)
{
    // One statement is asked for, so the first report is the one wanted.
    return readStatements(db, taxId, {.incomeStatements = {{period, granularity}}}).incomeStatements.front();
}

IncomeStatementReport incomeStatementOf(ReportGranularity granularity, const QString &lastMonth, const NetBalanceMap &ytd,
                                        const NetBalanceMap &current)
{
    // Leaves are taken from the codes of both maps together, so that the two columns are added up
    // over the same accounts.
    const QStringList leaves = leafCodesOf({ytd, current});
    return incomeStatementReport(granularity, lastMonth, linesOf({ytd, leaves}), linesOf({current, leaves}));
}

std::vector<IncomeStatementLine> incomeMonthColumnOf(const NetBalanceMap &month, const QStringList &leaves)
{
    // The caller supplies the leaves because the month alone may hold fewer codes, and a choice
    // made from those could differ from the full statement's.
    return statementLines(Amounts{}, linesOf({month, leaves}));
}
