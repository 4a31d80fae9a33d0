/*
 * Decides from an account's code and a text what part it plays in the cash flow statement: cash
 * itself, a tax line, or a counterpart belonging to one of the items. The tests are plain prefix
 * and word matches without state. In the classification the first match wins, so the order of the
 * tests is part of the rule.
 */
#include "local/statements/cash_flow_rules.h"

#include "local/statements/text_match.h"

#include <QStringList>

namespace {

// True when the word occurs and none of the excluding words does: "借款" without "利息" accepts "股东借款"
// and rejects "借款利息".
bool hasWithout(const QString &text, const QString &word, const QStringList &without)
{
    return text.contains(word) && !containsAny(text, without);
}

} // namespace

bool CashFlowRules::isCashSubject(const QString &classId, const QString &className)
{
    return startsWithAny(classId, {"1001", "1002", "1012"}) || containsAny(className, {"库存现金", "银行存款", "其他货币资金"});
}

bool CashFlowRules::isTaxCounterpart(const QString &classId, const QString &className)
{
    // The exclusion keeps late-payment charges on VAT from passing as VAT through this word alone.
    return classId.startsWith(QStringLiteral("2221")) || containsAny(className, {"应交税费", "进项税额", "销项税额", "未交增值税"})
        || hasWithout(className, QStringLiteral("增值税"), {"滞纳"});
}

CashFlowItem CashFlowRules::classifyCashFlow(const QString &code, const QString &text, bool inflow)
{
    using enum CashFlowItem;
    if (startsWithAny(code, {"1101", "1501", "1511"}) || containsAny(text, {"短期投资", "长期债券", "长期股权"}))
        return inflow ? investRecoverIn : investPayOut;
    if (startsWithAny(code, {"5111", "6111"}) || text.contains(QStringLiteral("投资收益")))
        return inflow ? investIncomeIn : otherOpOut;
    if (startsWithAny(code, {"1601", "1604", "1605", "1606", "1701", "1801"})
        || containsAny(text, {"固定资产", "在建工程", "工程物资", "无形资产", "长期待摊"}))
        return inflow ? disposeAssetIn : buyAssetOut;
    // Loan interest is let through here, so that as an outflow it reaches the interest test
    // further down.
    if (startsWithAny(code, {"2001", "2501"}) || containsAny(text, {"短期借款", "长期借款"})
        || hasWithout(text, QStringLiteral("借款"), {"利息"}))
        return inflow ? borrowIn : repayPrincipalOut;
    if (containsAny(text, {"实收资本", "股本", "吸收投资"}))
        return inflow ? capitalIn : dividendOut;
    // The code counts as capital unless the name speaks of production, liquidation or cost: "4001"
    // named "生产成本" falls through and ends under the other operating items.
    if (startsWithAny(code, {"3001", "4001"}) && !containsAny(text, {"生产", "清算", "成本"}))
        return inflow ? capitalIn : dividendOut;
    // Each inflow is settled in this block, so the tests below deal with outflows alone.
    if (inflow) {
        if (startsWithAny(code, {"5001", "5051", "6001", "6051", "1122", "1121", "2203"})
            || containsAny(text, {"主营业务收入", "其他业务收入", "应收账款", "应收票据", "预收", "劳务"}))
            return salesIn;
        return otherOpIn;
    }
    if (code.startsWith(QStringLiteral("2231")) || containsAny(text, {"应付利息", "利息费用"})
        || hasWithout(text, QStringLiteral("利息"), {"应收", "收入"}))
        return repayInterestOut;
    if (code.startsWith(QStringLiteral("2232")) || containsAny(text, {"应付利润", "分配利润", "股利"}))
        return dividendOut;
    if (startsWithAny(code, {"2221", "5403", "6403"}) || containsAny(text, {"应交税费", "税费", "税金", "增值税", "所得税"}))
        return taxOut;
    if (code.startsWith(QStringLiteral("2211")) || containsAny(text, {"职工薪酬", "应付职工"})
        || hasWithout(text, QStringLiteral("工资"), {"其他应收", "其他应付"}))
        return payrollOut;
    // Social insurance and housing fund need a sign that the company bears them: code "6602" with
    // "社保" is payroll, while "2241" with "社保" falls to other payments.
    if (containsAny(text, {"社保", "公积金"})
        && (containsAny(text, {"职工", "费用"}) || startsWithAny(code, {"560", "660", "540", "640"})))
        return payrollOut;
    if (startsWithAny(code, {"140", "2202", "1123", "5401", "5402", "6401", "6402"})
        || containsAny(text, {"原材料", "库存商品", "主营业务成本", "其他业务成本", "应付账款", "预付", "采购", "劳务"}))
        return purchaseOut;
    return otherOpOut;
}
