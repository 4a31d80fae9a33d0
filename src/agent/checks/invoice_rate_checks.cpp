/*
 * Looks for unusual tax rates on one month's invoices and answers with a Chinese message plus a
 * JSON map. Both checks take the rate stated on an invoice first and turn to tax divided by amount
 * when that is near zero, then compare it with lists of usual rates. The first covers invoices of
 * both directions; the second keeps output invoices and picks its list by the company's taxpayer
 * type. Rates are fractions inside (0.13) and become percentages just for output. Hits are all
 * counted, but at most 15 are detailed.
 */
#include "agent/checks/invoice_rate_checks.h"

#include "agent/checks/check_context.h"
#include "agent/checks/check_routines.h"
#include "util/amount.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace InvoiceRateChecks {

namespace {

using CheckRoutines::zeroTolerance;

// Below this a stated or tested rate counts as none.
constexpr double rateZero = 0.0005;

// A rate within 0.002 of a member (0.002 itself included; the slack absorbs binary fractions).
bool rateIsOneOf(double rate, std::initializer_list<double> members)
{
    // Rates worked out from rounded tax rarely land on a member exactly, hence the band: 0.1285 is
    // 0.0015 from 0.13 and passes, while 0.12 is 0.01 from both 0.11 and 0.13 and fails.
    return std::any_of(members.begin(), members.end(),
                       [rate](double member) { return std::abs(rate - member) <= 0.002 + 1e-9; });
}

// Tax over amount, when the amount is not zero.
std::optional<double> impliedRateOf(const LocalInvoice &invoice)
{
    // Guards the division; callers then skip the comparison or keep the stated rate. A red invoice
    // of -100 with tax -13 still gives 0.13, as the signs cancel.
    if (std::abs(invoice.amount) <= zeroTolerance)
        return std::nullopt;
    return invoice.taxAmount / invoice.amount;
}

// Takes a fraction, so 0.06 is passed on as 6; the caller appends the percent sign.
QString percentText(double rate)
{
    return twoDecimalText(rate * 100);
}

} // namespace

// Walks the invoices once, filling the rate distribution and the findings together. The
// distribution is in the answer with or without findings; the hits are added just when something
// was found.
AgentStepLocalResult taxRateAnomaly(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("tax_rate_anomaly");
    const std::vector<LocalInvoice> invoices = context.invoices();
    if (invoices.empty())
        return context.noDataAnswer(check, QStringLiteral("暂无发票可扫描税率"));

    OrderedJsonMap buckets;
    OrderedJsonList hits;
    QStringList shownLines;
    qint64 hitCount = 0;
    for (const LocalInvoice &invoice : invoices) {
        const double stated = CheckRoutines::statedTaxRate(invoice.taxRate);
        const std::optional<double> implied = impliedRateOf(invoice);
        // The stated rate wins; the implied one steps in when the stated one counts as none, and 0
        // when the amount is zero too. With nothing stated, amount 200 and tax 12 give 0.06.
        const double effective = std::abs(stated) > rateZero ? stated : implied.value_or(0);
        const QString bucket = QString::number(effective * 100, 'f', 1);
        // Counted before any test, so the buckets add up to the scanned total. Keys have one
        // decimal: 0.13 becomes "13.0".
        buckets.set(bucket, buckets.value(bucket).toInteger() + 1);

        QStringList reasons;
        if (!rateIsOneOf(effective, {0, 0.01, 0.03, 0.05, 0.06, 0.09, 0.10, 0.11, 0.13, 0.16, 0.17}))
            reasons << QStringLiteral("税率 ") + percentText(effective) + QStringLiteral("% 不在常见档");
        // A mismatch needs both rates: where none is stated, the implied rate is already the
        // effective one and has nothing to contradict.
        if (implied && std::abs(stated) > rateZero && std::abs(*implied - stated) > zeroTolerance) {
            reasons << QStringLiteral("票面税率 ") + percentText(stated) + QStringLiteral("% 与税额/金额隐含 ")
                    + percentText(*implied) + QStringLiteral("% 不一致");
        }
        // With tax at exactly 0 the implied rate is 0, so the mismatch above fires as well and the
        // invoice carries both reasons.
        if (std::abs(invoice.amount) > zeroTolerance && std::abs(invoice.taxAmount) < zeroTolerance && effective > zeroTolerance)
            reasons << QStringLiteral("有税率但税额为 0");
        if (reasons.isEmpty())
            continue;

        // Counting goes on past the detailed ones: 40 flagged invoices give hit_count 40 and 15
        // hits.
        ++hitCount;
        if (hits.size() >= 15)
            continue;
        const QString direction = invoice.direction == 1 ? QStringLiteral("销项") : QStringLiteral("进项");
        const QString reason = reasons.join(QStringLiteral("；"));
        shownLines << direction + QLatin1Char(' ') + invoice.invoiceNo + QLatin1Char(' ') + invoice.counterpart
                + QStringLiteral(" 金额 ") + twoDecimalText(invoice.amount) + QStringLiteral(" / 税额 ")
                + twoDecimalText(invoice.taxAmount) + QStringLiteral("，") + reason;
        hits.push_back(OrderedJsonMap{{"direction", direction},
                                      {"invoice_no", invoice.invoiceNo},
                                      {"counterpart", invoice.counterpart},
                                      {"amount", roundedToCents(invoice.amount)},
                                      {"tax_amount", roundedToCents(invoice.taxAmount)},
                                      {"tax_rate", roundedToCents(effective * 100)},
                                      {"reason", reason}});
    }

    const qint64 scanned = qint64(invoices.size());
    if (hitCount > 0) {
        const QString headline = context.periodZh() + QStringLiteral("税率异常线索 ") + QString::number(hitCount)
            + QStringLiteral(" 张（共扫描 ") + QString::number(scanned) + QStringLiteral(" 张）");
        return LedgerCheckContext::answer(
            LedgerCheckContext::withFindingLines(headline, shownLines)
                + QStringLiteral("\n常见档参考：0/1%/3%/6%/9%/13% 等，具体以票面与税局口径为准。"),
            {{"check", check}, {"hit_count", hitCount}, {"invoice_count", scanned}, {"hits", hits}, {"rate_buckets", buckets}});
    }

    // Collects texts such as 13.0%×4, in the order the map yields its keys.
    QStringList spread;
    for (const auto &[key, count] : buckets)
        spread << key + QStringLiteral("%×") + QString::number(count.toInteger());
    return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("扫描 ") + QString::number(scanned)
                                          + QStringLiteral(" 张发票，未见明显税率异常。税率分布：")
                                          + spread.join(QStringLiteral("，")) + QStringLiteral("。"),
                                      {{"check", check}, {"hit_count", 0}, {"invoice_count", scanned}, {"rate_buckets", buckets}});
}

AgentStepLocalResult taxIdentityRate(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("tax_identity_rate");
    const QString taxType = context.company().taxType.trimmed();
    // Matched as substrings, so 小规模 and 小规模纳税人 count alike.
    const bool smallScale = taxType.contains(QStringLiteral("小规模"));
    const bool general = taxType.contains(QStringLiteral("一般"));

    std::vector<LocalInvoice> outputs = context.invoices();
    std::erase_if(outputs, [](const LocalInvoice &invoice) { return invoice.direction != 1; });
    // Tested before the taxpayer type, so a month without output invoices gives hit_count 0 even
    // when the type is blank; the wording then mentions the blank type.
    if (outputs.empty()) {
        const QString detail = taxType.isEmpty()
            ? QString(context.periodZh() + QStringLiteral("暂无销项发票，且纳税人类型未登记"))
            : QString(context.periodZh() + QStringLiteral("暂无销项发票可核对税率与身份（当前「") + taxType + QStringLiteral("」）"));
        return LedgerCheckContext::answer(context.empty(detail), {{"check", check}, {"hit_count", 0}, {"tax_type", taxType}});
    }
    const qint64 outputCount = qint64(outputs.size());
    // A blank type counts as one finding by itself: hit_count is 1 whatever the rates, and no
    // invoice is judged.
    if (taxType.isEmpty()) {
        return LedgerCheckContext::answer(
            context.periodZh() + QStringLiteral("企业未登记纳税人类型，已扫 ") + QString::number(outputCount)
                + QStringLiteral(" 张销项；请先在企业资料补全「小规模/一般纳税人」后再核对税率是否匹配身份。"),
            {{"check", check}, {"hit_count", 1}, {"tax_type", taxType}, {"output_count", outputCount}});
    }

    OrderedJsonList hits;
    QStringList shownLines;
    qint64 hitCount = 0;
    for (const LocalInvoice &invoice : outputs) {
        double rate = CheckRoutines::statedTaxRate(invoice.taxRate);
        // Near zero, tax over amount is tried; with a zero amount the stated value stays.
        if (std::abs(rate) < rateZero)
            rate = impliedRateOf(invoice).value_or(rate);

        QString reason;
        // Near-zero rates pass here, since tax-free sales are normal for this type. A 5% invoice
        // is 0.02 away from 0.03 and gets a reason.
        if (smallScale && std::abs(rate) >= rateZero && !rateIsOneOf(rate, {0.01, 0.03})) {
            reason = QStringLiteral("小规模身份下出现 ") + percentText(rate) + QStringLiteral("% 税率，常见应为 1%/3%（或免税）");
        } else if (general && rateIsOneOf(rate, {0.01})) {
            // Has to come ahead of the list test below: 0.01 is missing from that list too, and
            // would get the vaguer wording there.
            reason = QStringLiteral("一般纳税人开出 1% 征收率，需确认是否误用小规模口径或特定优惠");
        } else if (general && !rateIsOneOf(rate, {0, 0.03, 0.05, 0.06, 0.09, 0.10, 0.11, 0.13, 0.16, 0.17})) {
            reason = QStringLiteral("一般纳税人税率 ") + percentText(rate) + QStringLiteral("% 不在常见档");
        }
        if (reason.isEmpty())
            continue;

        ++hitCount;
        if (hits.size() >= 15)
            continue;
        shownLines << invoice.invoiceNo + QLatin1Char(' ') + invoice.counterpart + QStringLiteral(" 金额 ")
                + twoDecimalText(invoice.amount) + QStringLiteral("，") + reason;
        hits.push_back(OrderedJsonMap{{"invoice_no", invoice.invoiceNo},
                                      {"counterpart", invoice.counterpart},
                                      {"amount", roundedToCents(invoice.amount)},
                                      {"tax_rate_pct", roundedToCents(rate * 100)},
                                      {"reason", reason}});
    }

    if (hitCount > 0) {
        const QString headline = context.periodZh() + QStringLiteral("纳税人类型「") + taxType + QStringLiteral("」，发现 ")
            + QString::number(hitCount) + QStringLiteral(" 张销项税率与身份可能不符");
        return LedgerCheckContext::answer(
            LedgerCheckContext::withFindingLines(headline, shownLines) + QStringLiteral("\n具体适用以税局政策与票面为准。"),
            {{"check", check}, {"hit_count", hitCount}, {"tax_type", taxType}, {"output_count", outputCount}, {"hits", hits}});
    }
    return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("纳税人类型「") + taxType + QStringLiteral("」，扫描销项 ")
                                          + QString::number(outputCount) + QStringLiteral(" 张，未见明显「税率与身份不符」。"),
                                      {{"check", check}, {"hit_count", 0}, {"tax_type", taxType}, {"output_count", outputCount}});
}

} // namespace InvoiceRateChecks
