/*
 * Turns the words of a bank flow into a payment kind and tells how far they speak for an open
 * item. A kind given with the flow wins over one inferred from its summary and counterpart. The
 * inference is a chain of rules in which the first hit decides, while the keyword score looks up
 * one row of a table by the item's kind and ignores the others. Both search for plain substrings,
 * so no word boundaries are needed. The remaining helpers decide whether an item still counts as
 * open and step a month forward.
 */
#include "local/bank_flows/payment_kinds.h"

#include "models/bank_flow_item.h"
#include "models/open_item.h"

#include <QStringList>

namespace PaymentKinds {

namespace {

bool containsAny(const QString &text, const QStringList &words)
{
    for (const QString &word : words) {
        if (text.contains(word))
            return true;
    }
    return false;
}

} // namespace

QString inferBankFlowMatchType(const QString &resume, const QString &counterpart)
{
    const QString text = resume + QLatin1Char(' ') + counterpart;
    // First rule that holds; the order matters (a surcharge paid with VAT is a surcharge).
    if (containsAny(text, {QStringLiteral("代发工资"), QStringLiteral("代发薪"), QStringLiteral("工资发放")}))
        return payrollNet;
    if (text.contains(QStringLiteral("滞纳金")))
        return lateFee;
    if (containsAny(text, {QStringLiteral("罚款"), QStringLiteral("罚金")}))
        return taxFine;
    if (containsAny(text, {QStringLiteral("个人所得税"), QStringLiteral("代扣个税")}))
        return iit;
    // With both words in the text this rule stands aside, and the later ones decide between a
    // surcharge, VAT and the rest.
    if (text.contains(QStringLiteral("个税")) && !text.contains(QStringLiteral("增值税")))
        return iit;
    // Social insurance counts as the company's share unless the text says 个人: "社保 个人部分" gives
    // si_personal, a bare "社保" si_company.
    if (containsAny(text, {QStringLiteral("社保"), QStringLiteral("医保"), QStringLiteral("公积金"), QStringLiteral("五险")}))
        return text.contains(QStringLiteral("个人")) ? siPersonal : siCompany;
    if (text.contains(QStringLiteral("印花税")))
        return stamp;
    if (containsAny(text, {QStringLiteral("城建税"), QStringLiteral("城市维护建设税")}))
        return urban;
    if (containsAny(text, {QStringLiteral("教育费附加"), QStringLiteral("地方教育附加"), QStringLiteral("附加税")}))
        return surcharge;
    if (text.contains(QStringLiteral("企业所得税")))
        return cit;
    // 个人所得税 has already returned above, so the second test holds back looser wordings such as
    // "个人经营所得税", which are no corporate tax.
    if (text.contains(QStringLiteral("所得税")) && !text.contains(QStringLiteral("个人")))
        return cit;
    if (text.contains(QStringLiteral("增值税")))
        return vat;
    // Comes last because these general words often stand beside a specific tax: "税务局 印花税" has to
    // end as stamp, not as tax_fee.
    if (containsAny(text, {QStringLiteral("税费"), QStringLiteral("税款"), QStringLiteral("缴税"), QStringLiteral("完税"),
                           QStringLiteral("税务局")}))
        return taxFee;
    return {};
}

QString flowKind(const BankFlowItem &flow)
{
    const QString given = flow.matchType.trimmed();
    return given.isEmpty() ? inferBankFlowMatchType(flow.resume, flow.counterpart) : given;
}

int openItemKeywordScore(const QString &itemType, const QString &lowerFlowText)
{
    struct KindWords {
        QStringList kinds;
        QStringList words;
        int points;
    };
    static const std::vector<KindWords> table = {
        {{payrollNet},
         {QStringLiteral("工资"), QStringLiteral("代发"), QStringLiteral("薪酬"), QStringLiteral("薪资"),
          QStringLiteral("payroll"), QStringLiteral("salary")},
         25},
        {{siPersonal, siCompany},
         {QStringLiteral("社保"), QStringLiteral("医保"), QStringLiteral("公积金"), QStringLiteral("五险"),
          QStringLiteral("社保局")},
         25},
        {{iit}, {QStringLiteral("个税"), QStringLiteral("个人所得税")}, 30},
        {{vat}, {QStringLiteral("增值税"), QStringLiteral("未交增值税")}, 30},
        {{stamp}, {QStringLiteral("印花税")}, 30},
        {{urban}, {QStringLiteral("城建税"), QStringLiteral("城市维护建设税")}, 30},
        {{surcharge}, {QStringLiteral("教育费附加"), QStringLiteral("地方教育附加"), QStringLiteral("附加税")}, 30},
        {{cit}, {QStringLiteral("企业所得税")}, 30},
        {{taxFine}, {QStringLiteral("罚款"), QStringLiteral("罚金")}, 25},
        {{lateFee}, {QStringLiteral("滞纳金")}, 25},
    };
    for (const KindWords &row : table) {
        // The row that lists the kind settles the result even when none of its words occur. A kind
        // without a row, such as other_tax, scores 0.
        if (row.kinds.contains(itemType))
            return containsAny(lowerFlowText, row.words) ? row.points : 0;
    }
    return 0;
}

bool isActive(const OpenItem &item)
{
    // The threshold lets a last cent (0.01) keep the item open, while a rounding residue such as
    // 0.004 does not.
    return item.status != 2 && item.remaining > 0.009;
}

QString nextPeriod(const QString &period)
{
    const QString text = period.trimmed();
    // Only the first seven characters count and the separator is not checked: "2024-12-31" is read
    // as 2024 and 12 and gives "2025-01", while "202412" is too short and gives "".
    if (text.size() < 7)
        return {};
    bool yearOk = false;
    bool monthOk = false;
    const int year = text.left(4).toInt(&yearOk);
    const int month = text.mid(5, 2).toInt(&monthOk);
    if (!yearOk || !monthOk || month < 1 || month > 12)
        return {};
    const int nextYear = month == 12 ? year + 1 : year;
    const int nextMonth = month == 12 ? 1 : month + 1;
    // The month is padded to two digits so that the result equals a stored "YYYY-MM" when compared
    // as text.
    return QString::number(nextYear) + QLatin1Char('-') + QStringLiteral("%1").arg(nextMonth, 2, 10, QLatin1Char('0'));
}

} // namespace PaymentKinds
