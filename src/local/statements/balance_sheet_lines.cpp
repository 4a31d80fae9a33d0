/*
 * Computes the amounts of the balance sheet lines for one column at a time from its leaf accounts.
 * Each line is a rule of code prefixes and name words that selects leaves and adds their net
 * balance, and totals are then formed from lines already filled, so the order of the assignments
 * matters. A second, coarser classification by code gives trial totals and the profit not yet
 * carried forward. The balancing step compares both views, books the differences into catch-all
 * lines and forms the equity totals again.
 */
#include "local/statements/balance_sheet_lines.h"

#include "local/statements/text_match.h"

#include <cmath>

namespace {

// Half a cent: smaller differences are taken as floating-point noise and not as a missing amount.
constexpr double tolerance = 0.005;

// How one line picks leaves: by code prefix or name word. See bal().
struct LineRule {
    // Prefixes, so "1002" also takes in a leaf coded "100201".
    QStringList codes;
    // A leaf whose name contains one of these words counts whatever its code is.
    QStringList names = {};
    // Set for lines where a credit balance is to show as positive, such as liabilities and
    // accumulated depreciation.
    bool creditSide = false;
    // Shuts a leaf out before either test, even when its code matches.
    QStringList nameNone = {};
    // The name must match; the codes then bring nothing in by themselves.
    bool requireName = false;
    // Words that cancel a match by code but leave a match by name standing. They serve codes that
    // stand for different accounts in different books.
    QStringList nameExcludeIfPrefixOnly = {};
};

double net(const PlAgg &agg, bool creditSide)
{
    return creditSide ? agg.credit - agg.debit : agg.debit - agg.credit;
}

// The value of one line in one column.
double bal(const BalanceSheetColumn &column, const LineRule &rule)
{
    double sum = 0;
    for (const QString &code : column.leaves) {
        // The leaves come from both columns' maps, so this column may lack the code; it then adds
        // nothing.
        const auto it = column.map.constFind(code);
        if (it == column.map.cend())
            continue;
        const QString &name = it->name();
        if (containsAny(name, rule.nameNone))
            continue;
        const bool byPrefix = startsWithAny(code, rule.codes);
        const bool byName = !rule.names.isEmpty() && containsAny(name, rule.names);
        // Code and name are joined into one yes or no, so a leaf such as "1002" named "银行存款" is
        // added once although both tests match.
        bool counts = false;
        if (rule.requireName)
            counts = byName;
        else
            counts = byName || (byPrefix && !containsAny(name, rule.nameExcludeIfPrefixOnly));
        if (counts)
            sum += net(*it, rule.creditSide);
    }
    return sum;
}

double sumOf(const BalanceSheetAmounts &a, std::initializer_list<int> lines)
{
    double sum = 0;
    for (int line : lines)
        sum += a[line];
    return sum;
}

// Calls visit(code, sums) for every non-empty leaf that the column's map holds.
template <class Visit> void forEachLeaf(const BalanceSheetColumn &column, Visit visit)
{
    for (const QString &code : column.leaves) {
        const auto it = column.map.constFind(code);
        if (!code.isEmpty() && it != column.map.cend())
            visit(code, *it);
    }
}

void balanceColumn(const BalanceSheetColumn &column, BalanceSheetAmounts &a)
{
    const double unclosed = unclosedProfitLossNet(column);

    const double assetDifference = trialAsset(column) - a[30];
    if (std::fabs(assetDifference) > tolerance) {
        a[14] += assetDifference;
        a[15] += assetDifference;
        a[30] += assetDifference;
    }
    const double liabilityDifference = trialLiab(column) - a[47];
    if (std::fabs(liabilityDifference) > tolerance) {
        a[40] += liabilityDifference;
        a[41] += liabilityDifference;
        a[47] += liabilityDifference;
    }
    const double book = a[51] + unclosed;
    const double balancing = a[30] - a[47] - a[48] - a[49] - a[50];
    a[51] = std::fabs(book - balancing) <= tolerance ? book : balancing;
    a[52] = sumOf(a, {48, 49, 50, 51});
    a[53] = a[47] + a[52];
}

} // namespace

BalanceSheetAmounts feedBalanceSheet(const BalanceSheetColumn &c)
{
    BalanceSheetAmounts a{};
    a[1] = bal(c, {{"1001", "1002", "1012"}, {"库存现金", "银行存款", "其他货币资金"}});
    a[2] = bal(c, {{"1101"}, {"短期投资"}});
    a[3] = bal(c, {{"1121"}, {"应收票据"}});
    a[4] = bal(c, {{"1122"}, {"应收账款"}});
    a[5] = bal(c, {{"1123"}, {"预付账款"}});
    a[6] = bal(c, {{"1131"}, {"应收股利"}});
    a[7] = bal(c, {{"1132"}, {"应收利息"}});
    a[8] = bal(c, {{"1221"}, {"其他应收款"}});
    a[10] = bal(c, {{"1403"}, {"原材料"}});
    a[11] = bal(c, {{"4001", "5001"}, {"在产品", "生产成本"}, false, {}, true});
    a[12] = bal(c, {{"1405"}, {"库存商品", "产成品"}, false, {"发出"}});
    a[13] = bal(c, {{"1411"}, {"周转材料"}});
    a[9] = bal(c, {{"1401", "1402", "1403", "1404", "1405", "1406", "1407", "1408", "1411", "1421"},
                   {"存货", "原材料", "在产品", "库存商品", "产成品", "周转材料", "委托加工", "消耗性生物资产", "发出商品"}})
        + a[11];
    a[14] = bal(c, {{}, {"其他流动资产"}});
    a[15] = sumOf(a, {1, 2, 3, 4, 5, 6, 7, 8, 9, 14});
    a[16] = bal(c, {{"1501"}, {"长期债券投资"}});
    a[17] = bal(c, {{"1511"}, {"长期股权投资"}});
    a[18] = bal(c, {{"1601"}, {"固定资产", "固定资产原价"}, false, {"清理", "累计折旧", "账面"}});
    a[19] = bal(c, {{"1602"}, {"累计折旧"}, true});
    a[20] = a[18] - a[19];
    a[21] = bal(c, {{"1604"}, {"在建工程"}});
    a[22] = bal(c, {{"1605"}, {"工程物资"}});
    a[23] = bal(c, {{"1606"}, {"固定资产清理"}});
    a[24] = bal(c, {{"1621"}, {"生产性生物资产"}});
    a[25] = bal(c, {{"1701"}, {"无形资产"}});
    a[26] = bal(c, {{}, {"开发支出"}});
    a[27] = bal(c, {{"1801"}, {"长期待摊费用"}});
    a[28] = bal(c, {{}, {"其他非流动资产"}});
    a[29] = sumOf(a, {16, 17, 20, 21, 22, 23, 24, 25, 26, 27, 28});
    a[30] = a[15] + a[29];

    a[31] = bal(c, {{"2001"}, {"短期借款"}, true});
    a[32] = bal(c, {{"2201"}, {"应付票据"}, true});
    a[33] = bal(c, {{"2202"}, {"应付账款"}, true});
    a[34] = bal(c, {{"2203"}, {"预收账款"}, true});
    a[35] = bal(c, {{"2211"}, {"应付职工薪酬"}, true});
    a[36] = bal(c, {{"2221"}, {"应交税费"}, true});
    a[37] = bal(c, {{"2231"}, {"应付利息"}, true});
    a[38] = bal(c, {{"2232"}, {"应付利润"}, true});
    a[39] = bal(c, {{"2241"}, {"其他应付款"}, true});
    a[40] = bal(c, {{}, {"其他流动负债"}, true});
    a[41] = sumOf(a, {31, 32, 33, 34, 35, 36, 37, 38, 39, 40});
    a[42] = bal(c, {{"2501"}, {"长期借款"}, true});
    a[43] = bal(c, {{"2701"}, {"长期应付款"}, true});
    a[44] = bal(c, {{"2401"}, {"递延收益"}, true});
    a[45] = bal(c, {{}, {"其他非流动负债"}, true});
    a[46] = sumOf(a, {42, 43, 44, 45});
    a[47] = a[41] + a[46];
    a[48] = bal(c, {{"3001", "4001"}, {"实收资本", "股本"}, true, {}, false, {"生产", "清算", "制造", "成本"}});
    a[49] = bal(c, {{"3002", "4002"}, {"资本公积"}, true, {}, false, {"制造", "生产", "货币兑换"}});
    a[50] = bal(c, {{"3101", "4101"}, {"盈余公积"}, true, {}, false, {"工程", "衍生", "工具", "施工"}});
    a[51] = bal(c, {{"3103", "3104", "4103", "4104"}, {"未分配利润", "本年利润", "利润分配"}, true});
    a[52] = sumOf(a, {48, 49, 50, 51});
    a[53] = a[47] + a[52];
    return a;
}

// Sums debit less credit over codes starting with 1, plus production cost under 4001 or 5001,
// which the sheet shows within inventory.
double trialAsset(const BalanceSheetColumn &column)
{
    double sum = 0;
    forEachLeaf(column, [&](const QString &code, const PlAgg &agg) {
        const bool asset = code.startsWith(QLatin1Char('1'));
        const bool workInProgress = startsWithAny(code, {"4001", "5001"}) && containsAny(agg.name(), {"生产成本", "在产品"});
        if (asset || workInProgress)
            sum += agg.debit - agg.credit;
    });
    return sum;
}

double trialLiab(const BalanceSheetColumn &column)
{
    double sum = 0;
    forEachLeaf(column, [&](const QString &code, const PlAgg &agg) {
        if (code.startsWith(QLatin1Char('2')))
            sum += agg.credit - agg.debit;
    });
    return sum;
}

// The balance sheet's own classification, not the profit-and-loss rules of the statements.
double unclosedProfitLossNet(const BalanceSheetColumn &column)
{
    // These costs are neither income nor expense here. They are dropped before the code tests, as
    // "5001" named "生产成本" would otherwise pass as income.
    static const QStringList costSubjects{"生产成本", "制造费用", "劳务成本", "工程施工", "机械作业"};
    static const QStringList incomeCodes{"5001", "5051", "6001", "6051", "5111", "6111", "5301", "6301"};
    static const QStringList incomeNames{"主营业务收入", "其他业务收入", "投资收益", "营业外收入"};
    static const QStringList expenseCodes{"5401", "5402", "5403", "5601", "5602", "5603", "5711", "5801",
                                          "6401", "6402", "6403", "6601", "6602", "6603", "6711", "6801"};
    static const QStringList expenseNames{"主营业务成本", "其他业务成本", "税金及附加", "销售费用", "管理费用",
                                          "财务费用", "营业外支出", "所得税费用", "所得税"};
    // Keeps tax liabilities out of the expenses: "应交所得税" contains "所得税" but is an amount owed.
    static const QStringList notExpense{"个人", "应交", "应付"};

    double income = 0;
    double expense = 0;
    forEachLeaf(column, [&](const QString &code, const PlAgg &agg) {
        const QString &name = agg.name();
        const bool research = name.contains(QStringLiteral("研发支出"));
        if (containsAny(name, costSubjects) || (research && !name.contains(QStringLiteral("研究费用"))))
            return;
        // A research leaf that gets this far names "研究费用". It must not count as income although
        // 5301 is among the income codes; it can still match as an expense below.
        const bool productionOrResearch = name.contains(QStringLiteral("生产成本")) || research;
        if (!productionOrResearch && (startsWithAny(code, incomeCodes) || containsAny(name, incomeNames))) {
            income += agg.credit - agg.debit;
            return;
        }
        if (!containsAny(name, notExpense) && (startsWithAny(code, expenseCodes) || containsAny(name, expenseNames)))
            expense += agg.debit - agg.credit;
    });
    return income - expense;
}

void balanceBalanceSheet(const BalanceSheetColumn &ending, BalanceSheetAmounts &endingAmounts,
                         const BalanceSheetColumn &opening, BalanceSheetAmounts &openingAmounts)
{
    // The columns are independent: each is balanced on its own map and fed amounts.
    balanceColumn(ending, endingAmounts);
    balanceColumn(opening, openingAmounts);
}
