/*
 * Sorts subjects into income, expense or other by code prefix and by words in the name, through
 * tests run in a fixed order where the first that answers wins. The order matters because the word
 * lists overlap: the broad cost words would also take balance sheet subjects if they were asked
 * first. Separate helpers pick the leaf codes of a set and recognise carry vouchers by their
 * summary. Nothing here keeps state beyond constant lists.
 */
#include "local/statements/profit_loss_rules.h"

#include "local/statements/text_match.h"

#include <QStringList>

#include <algorithm>

PlKind ProfitLossRules::plKind(const QString &classId, const QString &className, int classType)
{
    // Trimming happens only here; the three account tests compare the code as given, so a direct
    // caller's leading space would defeat the prefixes.
    const QString code = classId.trimmed();
    const QString name = className.trimmed();
    if (code.isEmpty() && name.isEmpty())
        return PlKind::other;
    // A known class of 1 to 4 settles the answer before the code or name is looked at.
    if (classType >= 1 && classType <= 4)
        return PlKind::other;
    // Must come before the income and expense tests: 5001 named "生产成本" is other here, though its
    // code alone would pass as income.
    if (isNonProfitLossAccount(code, name))
        return PlKind::other;
    // Must come before the 5/6 fallback below, which would turn 6111 "投资收益" into an expense.
    if (isIncomeAccount(code, name))
        return PlKind::income;
    // Class 5 counts only after the income test has failed, so 6001 stays income even with class
    // type 5.
    if (isExpenseAccount(code, name) || classType == 5)
        return PlKind::expense;
    // Catches what is left of the profit-and-loss codes, such as 6901 under a name no word
    // matches.
    if (code.startsWith(QLatin1Char('5')) || code.startsWith(QLatin1Char('6')))
        return PlKind::expense;
    return PlKind::other;
}

bool ProfitLossRules::isNonProfitLossAccount(const QString &classId, const QString &className)
{
    static const QStringList codes{"1", "2", "3", "4"};
    static const QStringList words{"应交税费", "个人所得税", "应付", "应收", "预付", "预收", "银行存款", "库存现金",
                                   "本年利润", "利润分配", "实收资本", "资本公积", "生产成本", "制造费用", "劳务成本"};
    return startsWithAny(classId, codes) || containsAny(className, words);
}

bool ProfitLossRules::isIncomeAccount(const QString &classId, const QString &className)
{
    static const QStringList codes{"5001", "5051", "5111", "5301", "6001", "6051", "6111", "6301"};
    static const QStringList words{"主营业务收入", "其他业务收入", "营业外收入", "投资收益", "利息收入"};
    if (startsWithAny(classId, codes) || containsAny(className, words))
        return true;
    // Any other name with "收入" is income unless it also speaks of cost: "租金收入" passes, "收入成本" does
    // not.
    return className.contains(QStringLiteral("收入")) && !className.contains(QStringLiteral("成本"))
        && !className.contains(QStringLiteral("费用"));
}

bool ProfitLossRules::isExpenseAccount(const QString &classId, const QString &className)
{
    static const QStringList codes{"540", "560", "5711", "5801", "640", "660", "6711", "6801"};
    static const QStringList words{"主营业务成本", "其他业务成本", "税金及附加", "销售费用",
                                   "管理费用", "财务费用", "营业外支出", "所得税费用"};
    // These keep tax owed or withheld out: "应交所得税" mentions the tax but is no expense.
    static const QStringList incomeTaxExclusions{"个人", "应交", "应付"};
    static const QStringList costWords{"费用", "成本", "支出"};
    if (startsWithAny(classId, codes) || containsAny(className, words))
        return true;
    if (className.contains(QStringLiteral("所得税")) && !containsAny(className, incomeTaxExclusions))
        return true;
    // The widest test, which also accepts "制造费用"; plKind has ruled such names out before it asks.
    return containsAny(className, costWords);
}

bool ProfitLossRules::isCurrentYearProfitSubject(const QString &classId, const QString &className)
{
    const QString code = classId.trimmed();
    if (code.startsWith(QStringLiteral("4103")) || code.startsWith(QStringLiteral("3103")))
        return true;
    return className.contains(QStringLiteral("本年利润"));
}

QSet<QString> ProfitLossRules::leafCodes(const QSet<QString> &codes)
{
    // Sorted, a code's extensions follow it directly: a code is a leaf when the next one does not
    // begin with it.
    QStringList sorted(codes.begin(), codes.end());
    // An empty code alone in the set would otherwise come out as a leaf.
    sorted.removeAll(QString());
    std::sort(sorted.begin(), sorted.end());
    QSet<QString> leaves;
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        // With 6602, 660201 and 6603, 6602 is extended by its neighbour and dropped, while 660201
        // and 6603 are kept.
        const bool extended = i + 1 < sorted.size() && sorted.at(i + 1).startsWith(sorted.at(i));
        if (!extended)
            leaves.insert(sorted.at(i));
    }
    return leaves;
}

QSet<QString> ProfitLossRules::leafBalanceClassIds(const std::vector<SubjectBalanceRow> &rows)
{
    QSet<QString> codes;
    for (const SubjectBalanceRow &row : rows)
        codes.insert(row.classId);
    return leafCodes(codes);
}

bool ProfitLossRules::isPlCarryVoucher(const QString &voucherResume)
{
    // Matched anywhere in the summary, so text before or after these phrases does no harm.
    static const QStringList summaries{"月末损益结转", "年度利润结转", "月末结转本期收入", "月末结转本期费用"};
    return containsAny(voucherResume, summaries);
}
