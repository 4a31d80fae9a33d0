/*
 * Turns rows already read from the books into answers: a Chinese sentence for the user and an
 * ordered summary map for the program. The functions share no state and read nothing themselves,
 * so each answer depends on its arguments alone, and every result here has ok set to true;
 * failures to read are the caller's to report. Invoices and bank flows pass through one tally by
 * direction, while the other answers count and add in their own loops. An empty input still yields
 * a full sentence.
 */
#include "agent/tools/ledger_summary_answers.h"

#include "local/close/month_close.h"
#include "models/bank_flow_item.h"
#include "models/fixed_asset.h"
#include "models/iit_employee_row.h"
#include "models/subject_balance_row.h"
#include "models/local_invoice.h"
#include "models/local_voucher.h"
#include "models/open_item.h"
#include "util/agent_answer_text.h"
#include "util/amount.h"

#include <QRegularExpression>

#include <algorithm>

#include <cmath>

QString LedgerSummaryAnswers::money(double amount)
{
    return twoDecimalText(amount);
}

// Applied to finished sums, so a floating-point tail such as 0.1 + 0.2 = 0.30000000000000004 goes
// out as 0.3.
double LedgerSummaryAnswers::moneyValue(double amount)
{
    return roundedToCents(amount);
}

OrderedJsonMap LedgerSummaryAnswers::voucherRow(const LocalVoucher &voucher)
{
    // A text of exactly 40 stays whole; one of 41 becomes its first 40 and the ellipsis. QString
    // counts UTF-16 units, so a common Chinese character counts as one.
    const QString resume = voucher.resume.size() > 40 ? voucher.resume.left(40) + QStringLiteral("…") : voucher.resume;
    return {{"voucher_no", AgentAnswerText::voucherLabel(voucher.voucherWord, voucher.voucherNo)},
            {"resume", resume},
            {"audit_status", voucher.auditStatus}};
}

AgentStepLocalResult LedgerSummaryAnswers::overview(const std::vector<LocalVoucher> &vouchers,
                                                    const std::vector<LocalInvoice> &invoices,
                                                    const std::vector<BankFlowItem> &flows,
                                                    const std::vector<OpenItem> &openItems)
{
    qint64 unaudited = 0;
    // Only status 0 counts as unaudited; every other value is taken as audited.
    for (const LocalVoucher &voucher : vouchers)
        unaudited += voucher.auditStatus == 0 ? 1 : 0;
    qint64 output = 0;
    for (const LocalInvoice &invoice : invoices)
        output += invoice.direction == 1 ? 1 : 0;
    // Input is what remains after output, so an invoice with any direction other than 1 counts as
    // input and the two parts add up to the total: 10 invoices with 4 of direction 1 give 6 input.
    // invoices() splits them by the same rule.
    const qint64 input = qint64(invoices.size()) - output;
    // Each arg call fills the lowest-numbered place left, so the calls must follow the numbers:
    // input goes in before output, although output is counted first.
    const QString message = QStringLiteral("这个月大概情况：记了 %1 笔账（还有 %2 笔没审核），发票 %3 张（进项%4 / 销项%5），"
                                           "银行流水 %6 笔，还没收清或付清的往来 %7 笔。")
                                .arg(vouchers.size())
                                .arg(unaudited)
                                .arg(invoices.size())
                                .arg(input)
                                .arg(output)
                                .arg(flows.size())
                                .arg(openItems.size());
    // has_activity looks at vouchers, invoices and flows only; a month with nothing but open items
    // reports false.
    return {.ok = true,
            .message = message,
            .summary = {{"voucher_count", qint64(vouchers.size())},
                        {"unaudited_count", unaudited},
                        {"invoice_count", qint64(invoices.size())},
                        {"invoice_in_count", input},
                        {"invoice_out_count", output},
                        {"bank_flow_count", qint64(flows.size())},
                        {"open_item_count", qint64(openItems.size())},
                        {"has_activity", !vouchers.empty() || !invoices.empty() || !flows.empty()}}};
}

AgentStepLocalResult LedgerSummaryAnswers::vouchers(const std::vector<LocalVoucher> &vouchers)
{
    // Takes the first eight in the order given, without sorting, so the caller's order decides
    // which count as recent. The counts still cover all: 20 vouchers give a voucher_count of 20
    // and a list of 8.
    OrderedJsonList recent;
    for (const LocalVoucher &voucher : vouchers) {
        if (recent.size() == 8)
            break;
        recent.push_back(voucherRow(voucher));
    }
    const QString message = vouchers.empty() ? QStringLiteral("这个月还没有记账凭证")
                                              : QStringLiteral("这个月一共记了 %1 笔账").arg(vouchers.size());
    return {.ok = true, .message = message,
            .summary = {{"voucher_count", qint64(vouchers.size())}, {"recent", recent}}};
}

namespace {

// The summary keys of a tally by direction: the count of all, then count in, count out, amount in,
// amount out.
struct SummaryDirectionKeys {
    // The pointers own nothing; the callers pass string literals, which live as long as the
    // program. The initialisers are positional, and their order (both counts, then both amounts)
    // differs from that of the sentence's places.
    const char *count, *inCount, *outCount, *inAmount, *outAmount;
};

// A month's invoices or bank flows counted and summed by direction, answered in one shape.
struct SummaryDirectionTally {
    // The sums stay unrounded while rows are added; answer() rounds them once on the way out.
    qint64 inCount = 0;
    qint64 outCount = 0;
    double inAmount = 0;
    double outAmount = 0;

    // Amounts are added with their sign, so a negative one lowers the sum while its count still
    // rises by one.
    void add(bool in, double amount)
    {
        (in ? inCount : outCount) += 1;
        (in ? inAmount : outAmount) += amount;
    }

    // `none` when nothing was counted, else `pattern` filled with count in, amount in, count out,
    // amount out.
    AgentStepLocalResult answer(const QString &none, const QString &pattern, const SummaryDirectionKeys &keys) const
    {
        const qint64 count = inCount + outCount;
        // The test is on the count, not the amounts: rows of 50 and -50 still get the full
        // sentence, with a sum of 0.
        const QString message = count == 0 ? none
                                           : pattern.arg(inCount)
                                                 .arg(LedgerSummaryAnswers::money(inAmount))
                                                 .arg(outCount)
                                                 .arg(LedgerSummaryAnswers::money(outAmount));
        // The summary has the same five keys for an empty month, with zeros, so a reader need not
        // test for their presence.
        return {.ok = true,
                .message = message,
                .summary = {{keys.count, count},
                            {keys.inCount, inCount},
                            {keys.outCount, outCount},
                            {keys.inAmount, LedgerSummaryAnswers::moneyValue(inAmount)},
                            {keys.outAmount, LedgerSummaryAnswers::moneyValue(outAmount)}}};
    }
};

} // namespace

AgentStepLocalResult LedgerSummaryAnswers::invoices(const std::vector<LocalInvoice> &invoices)
{
    SummaryDirectionTally tally;
    // Direction 1 is an issued (output) invoice, hence the inverted test for "in". The tax is
    // added, so the totals include it: 100 with 13 tax counts as 113.
    for (const LocalInvoice &invoice : invoices)
        tally.add(invoice.direction != 1, invoice.amount + invoice.taxAmount);
    return tally.answer(QStringLiteral("这个月发票台账还是空的"),
                        QStringLiteral("这个月发票：收到进项 %1 张（约 %2 元），开出销项 %3 张（约 %4 元）"),
                        {"invoice_count", "in_count", "out_count", "in_amount", "out_amount"});
}

AgentStepLocalResult LedgerSummaryAnswers::bankFlows(const std::vector<BankFlowItem> &flows)
{
    SummaryDirectionTally tally;
    // Here direction 1 means money in, the reverse of invoices, where 1 goes to the out side.
    for (const BankFlowItem &flow : flows)
        tally.add(flow.direction == 1, flow.amount);
    return tally.answer(QStringLiteral("这个月还没有导入银行流水"),
                        QStringLiteral("这个月银行流水：进账 %1 笔约 %2 元，出账 %3 笔约 %4 元"),
                        {"flow_count", "income_count", "expense_count", "income_amount", "expense_amount"});
}

AgentStepLocalResult LedgerSummaryAnswers::monthClose(const MonthClosePreview &preview)
{
    // A closed month leaves the counts out of the sentence; the summary below carries them in both
    // cases.
    const QString message = preview.closed
        ? QStringLiteral("这个月的账已经结过了")
        : QStringLiteral("这个月还没结账：目前有 %1 笔记账，其中 %2 笔还没审核")
              .arg(preview.voucherCount)
              .arg(preview.unauditedCount);
    return {.ok = true,
            .message = message,
            .summary = {{"already_closed", preview.closed},
                        {"voucher_count", preview.voucherCount},
                        {"unaudited_count", preview.unauditedCount},
                        {"hint_only", true}}};
}

AgentStepLocalResult LedgerSummaryAnswers::openItems(const std::vector<OpenItem> &items)
{
    OrderedJsonMap byType;
    double remaining = 0;
    for (const OpenItem &item : items) {
        // Trimming puts " x" and "x" under one key. Blank types share the key "other" with items
        // whose type really is that text.
        const QString type = item.itemType.trimmed().isEmpty() ? QStringLiteral("other") : item.itemType.trimmed();
        // A type not met before reads as 0, so its first item stores 1 and later ones count up
        // from there.
        byType.set(type, byType.value(type).toInteger() + 1);
        remaining += item.remaining;
    }
    const QString message = items.empty()
        ? QStringLiteral("这个月没有还没收清或付清的往来款项")
        : QStringLiteral("还有 %1 笔往来没结清，合计约 %2 元").arg(items.size()).arg(money(remaining));
    return {.ok = true,
            .message = message,
            .summary = {{"open_count", qint64(items.size())},
                        {"remaining_total", moneyValue(remaining)},
                        {"by_type", byType}}};
}

AgentStepLocalResult LedgerSummaryAnswers::balanceHints(const std::vector<SubjectBalanceRow> &table)
{
    // Matched as substrings anywhere in the account name, so 银行存款-基本户 is found as well. The list
    // is built once, on the first call.
    static const QStringList cashWords = {QStringLiteral("库存现金"), QStringLiteral("银行存款"), QStringLiteral("现金"),
                                          QStringLiteral("银行")};
    OrderedJsonList hints;
    for (const SubjectBalanceRow &row : table) {
        // The limit counts hints, not rows read, so rows that don't qualify use up none of the
        // eight places. With more matches, table order decides which are shown, and hint_count is
        // never above 8.
        if (hints.size() == 8)
            break;
        const int level = row.effectiveLevel();
        const bool cash = std::any_of(cashWords.begin(), cashWords.end(),
                                      [&](const QString &word) { return row.name.contains(word); });
        // Debit minus credit: 1200 against 200 gives 1000, and an account that closes on the
        // credit side comes out negative.
        const double net = row.closingDebit - row.closingCredit;
        // Half a cent is the threshold below which an amount would round to 0.00. Movement in the
        // period is enough by itself: 500 in and 500 out ends at 0 and is still listed.
        const bool moved = std::abs(net) >= 0.005 || std::abs(row.periodDebit) >= 0.005 || std::abs(row.periodCredit) >= 0.005;
        // Accounts below level 2 are left out. A level 1 account and its level 2 accounts can both
        // appear, so the hints are not parts of one total.
        if ((level == 1 || level == 2) && cash && moved)
            hints.push_back(OrderedJsonMap{{"class_id", row.classId}, {"class_name", row.name}, {"ending_balance", moneyValue(net)}});
    }
    const QString message = hints.empty() ? QStringLiteral("重点货币资金科目无明显余额")
                                          : QStringLiteral("已汇总 %1 个重点科目余额提示").arg(hints.size());
    return {.ok = true, .message = message, .summary = {{"hints", hints}, {"hint_count", qint64(hints.size())}}};
}

AgentStepLocalResult LedgerSummaryAnswers::fixedAssets(const std::vector<LocalFixedAsset> &assets,
                                                       const DepreciationPreview &preview, const QString &noAssets)
{
    double netValue = 0;
    // Each asset is rounded before it is added, so the total matches the sum of the single figures
    // in cents: two assets of 10.004 give 20.00, where rounding only the sum would give 20.01.
    for (const LocalFixedAsset &asset : assets)
        netValue += roundedToCents(asset.originalValue - asset.accumulatedDepreciation);
    // The caller's text stands only when the list is empty. The depreciation figures then drop out
    // of the sentence but stay in the summary.
    QString message = noAssets;
    if (!assets.empty()) {
        message = QStringLiteral("在用资产 %1 项，账面价值合计 %2 元；本期应提折旧 %3 项（金额 %4）")
                      .arg(assets.size())
                      .arg(money(netValue))
                      .arg(preview.dueCount)
                      .arg(money(preview.dueAmount));
        if (preview.alreadyRun)
            message += QStringLiteral("，本期已计提");
    }
    return {.ok = true,
            .message = message,
            .summary = {{"active_count", qint64(assets.size())},
                        {"net_value", moneyValue(netValue)},
                        {"due_count", preview.dueCount},
                        {"due_amount", moneyValue(preview.dueAmount)},
                        {"already_run", preview.alreadyRun}}};
}

AgentStepLocalResult LedgerSummaryAnswers::employees(const std::vector<IitEmployeeRow> &roster, const QString &period,
                                                     const QString &noPeople)
{
    // This early answer has no sample_names key, so a reader must allow for its absence when the
    // count is 0.
    if (roster.empty()) {
        return {.ok = true, .message = noPeople, .summary = {{"period", period}, {"employee_count", 0}}};
    }
    QStringList names;
    // Keeps up to six names in roster order. Blank names are skipped without using up a place, and
    // equal names are not merged.
    for (const IitEmployeeRow &person : roster) {
        const QString name = person.xm.trimmed();
        if (!name.isEmpty() && names.size() < 6)
            names << name;
    }
    QString message = QStringLiteral("属期 %1 花名册共 %2 名员工").arg(period).arg(roster.size());
    if (!names.isEmpty()) {
        // The names are appended after the numbered places were filled, so a name containing "%1"
        // would stay as typed.
        message += QStringLiteral("，例如：") + names.join(QStringLiteral("、"));
        // " 等" appears whenever fewer names than people are shown, whether through the limit or
        // through blank names: 8 people give six names and 等, and 3 people with one blank name
        // give two and 等.
        if (qsizetype(names.size()) < qsizetype(roster.size()))
            message += QStringLiteral(" 等");
    }
    message += QStringLiteral("。");
    return {.ok = true,
            .message = message,
            .summary = {{"period", period}, {"employee_count", qint64(roster.size())}, {"sample_names", names}}};
}

QString LedgerSummaryAnswers::periodZh(const QString &period)
{
    static const QRegularExpression yearMonth(QStringLiteral("^([0-9]{4})-([0-9]{2})$"));
    const QString trimmed = period.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("本期");
    // The pattern must cover the whole trimmed text; something like "2024Q1" fails it and is
    // returned as it stands.
    const QRegularExpressionMatch match = yearMonth.match(trimmed);
    if (!match.hasMatch())
        return trimmed;
    // Going through a number drops the leading zero, "05" becoming 5. The pattern has already
    // ensured two digits, so the conversion cannot fail; the year stays text.
    return match.captured(1) + QStringLiteral("年") + QString::number(match.captured(2).toInt()) + QStringLiteral("月");
}
