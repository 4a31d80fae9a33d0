#include "local/bank_flows/open_item_matching.h"

#include "local/bank_flows/cents.h"
#include "local/bank_flows/payment_kinds.h"
#include "local/db/open_item_payments.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace BankFlows {

std::vector<OpenItemMatchCandidate> rankOpenItemMatches(const BankFlowItem &flow, const std::vector<OpenItem> &items)
{
    std::vector<OpenItemMatchCandidate> candidates;
    if (!flow.isOutgoing() || !(flow.amount > 0))
        return candidates;
    const QString flowText = (flow.resume + QLatin1Char(' ') + flow.counterpart).toLower();
    const QString flowMonth = flow.tradeDate.size() >= 7 ? flow.tradeDate.left(7) : QString();
    const QString kind = PaymentKinds::flowKind(flow);
    const qint64 paid = toCents(flow.amount);
    // In 128 bits: the millionths of a flow the books read may be past a qint64.
    const __int128 paidMicros = __int128(paid) * OpenItemPayments::microsPerCent;
    const qint64 closeMicros = 100 * OpenItemPayments::microsPerCent;

    for (const OpenItem &item : items) {
        // Amounts far apart are told apart on the doubles already: more than a yuan and two cents
        // between them is more than a yuan however the flow's amount rounds to cents.
        if (!PaymentKinds::isActive(item) || std::fabs(item.remaining - flow.amount) > 1.02)
            continue;
        int score = 0;
        QStringList reasons;
        // What the item owes as stored, exactly: 999.985 is a cent and a half from 1000.00.
        const qint64 owed = OpenItemPayments::toMicros(item.remaining);
        if (OpenItemPayments::equalWithinACent(owed, paid)) {
            score = 100;
            reasons << QStringLiteral("金额精确匹配");
        } else if (owed - paidMicros <= closeMicros && paidMicros - owed <= closeMicros) {
            score = 40;
            reasons << QStringLiteral("金额接近");
        } else {
            continue;
        }

        if (!flowMonth.isEmpty()) {
            if (item.expectPayPeriod == flowMonth) {
                score += 35;
                reasons << QStringLiteral("符合预计付款月(上月计提本月付)");
            } else if (PaymentKinds::nextPeriod(item.period) == flowMonth) {
                score += 30;
                reasons << QStringLiteral("归属期次月");
            } else if (item.period == flowMonth) {
                score += 15;
                reasons << QStringLiteral("归属期同月");
            }
        }

        if (!kind.isEmpty() && kind != PaymentKinds::taxFee && kind == item.itemType) {
            score += 40;
            reasons << QStringLiteral("类型命中") + item.typeLabel();
        } else {
            const int keywordPoints = PaymentKinds::openItemKeywordScore(item.itemType, flowText);
            if (keywordPoints > 0)
                reasons << QStringLiteral("摘要命中") + item.typeLabel();
            score += keywordPoints;
        }

        if (score >= 100)
            candidates.push_back({item, score, reasons.join(QStringLiteral("；"))});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const OpenItemMatchCandidate &a, const OpenItemMatchCandidate &b) { return a.score > b.score; });
    return candidates;
}

} // namespace BankFlows
