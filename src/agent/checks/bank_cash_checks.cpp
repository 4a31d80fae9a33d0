/*
 * Checks the month's bank flows and the bank and cash subjects, each time returning a Chinese text
 * together with a keyed summary. Flow figures pass from monthFlows through bankFlowSums; book
 * figures are nets of leaf balance rows, so parents are not added on top of their children.
 * bankRecon brings both sides together and adds vouchers that speak of reconciliation, while
 * cashOnHand sets the cash balance against a threshold and the month's revenue. Findings are
 * collected in full first and capped only when listed, so counts and totals cover more than the
 * lines shown. The checks share helpers but no state, and need no order among themselves.
 */
#include "agent/checks/bank_cash_checks.h"

#include "local/bank_flows/bank_flow_records.h"
#include "agent/checks/check_context.h"
#include "agent/checks/check_routines.h"
#include "util/agent_answer_text.h"
#include "util/amount.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace BankCashChecks {

namespace {

using CheckRoutines::carriesBalance;
using CheckRoutines::flowDirectionZh;
using CheckRoutines::LeafCodes;
using CheckRoutines::rowNet;
using CheckRoutines::zeroTolerance;

// Returns the flows by value. Callers that keep pointers to single flows must hold the vector in a
// local and leave it unchanged until text and summary are built.
std::vector<BankFlowItem> monthFlows(const LedgerCheckContext &context)
{
    return BankFlows::listBankFlows(context.db(), context.taxId(), context.period());
}

// A bank-deposit subject: 1002 and its children, or failing that a name with "银行存款" that is not
// also the cash subject's.
bool isBankRow(const SubjectBalanceRow &row)
{
    if (row.classId.startsWith(QLatin1String("1002")))
        return true;
    return row.name.contains(QStringLiteral("银行存款")) && !row.name.contains(QStringLiteral("库存现金"));
}

// Goes by code alone, unlike isBankRow, so a cash subject with another code is not seen.
bool isCashRow(const SubjectBalanceRow &row)
{
    return row.classId.startsWith(QLatin1String("1001"));
}

// The first `cap` of the items as "· " lines after "\n".
template <class Item, class Line>
QString bankListedLines(const std::vector<Item> &items, size_t cap, Line line)
{
    // An empty list gives an empty string. Nothing marks a cut list, so callers print the full
    // count themselves.
    QStringList lines;
    for (size_t i = 0; i < items.size() && i < cap; ++i)
        lines << QStringLiteral("· ") + line(items[i]);
    return lines.join(QLatin1Char('\n'));
}

// The counterpart of bankListedLines for the summary, keeping the same order. The cap is passed
// separately, so text and summary may show different numbers of items.
template <class Item, class Map>
OrderedJsonList bankHitMaps(const std::vector<Item> &items, size_t cap, Map map)
{
    OrderedJsonList hits;
    for (size_t i = 0; i < items.size() && i < cap; ++i)
        hits.push_back(map(items[i]));
    return hits;
}

// Each direction has its own sum; callers take in minus out when they need a net.
struct FlowSums {
    double in = 0;
    double out = 0;
};

// Direction 1 goes to in and any other value to out, so no flow is lost from the sums. With
// unmatchedOnly, flows linked to a voucher are passed over.
FlowSums bankFlowSums(const std::vector<BankFlowItem> &flows, bool unmatchedOnly)
{
    FlowSums sums;
    for (const BankFlowItem &flow : flows) {
        if (unmatchedOnly && flow.isLinked())
            continue;
        (flow.direction == 1 ? sums.in : sums.out) += flow.amount;
    }
    return sums;
}

} // namespace

// Takes linked and unlinked flows alike, as the question is what moved through the account and not
// what was booked.
AgentStepLocalResult bankInOut(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("bank_in_out");
    const std::vector<BankFlowItem> flows = monthFlows(context);
    if (flows.empty())
        return context.noDataAnswer(check, QStringLiteral("暂无银行流水"));
    const FlowSums sums = bankFlowSums(flows, false);
    // Negative when more went out than came in: 100 in and 150 out give -50.00, printed under the
    // same 净流入 label.
    const double net = sums.in - sums.out;
    const QString message = context.periodZh() + QStringLiteral("对公账户（银行流水）共收入 ") + twoDecimalText(sums.in)
        + QStringLiteral(" 元、支出 ") + twoDecimalText(sums.out) + QStringLiteral(" 元，净流入 ") + twoDecimalText(net)
        + QStringLiteral(" 元（") + QString::number(flows.size()) + QStringLiteral(" 笔）。");
    return LedgerCheckContext::answer(message, {{"check", check},
                                                {"in", roundedToCents(sums.in)},
                                                {"out", roundedToCents(sums.out)},
                                                {"net", roundedToCents(net)},
                                                {"count", qint64(flows.size())}});
}

// Has three outcomes: no flows at all, flows that are all linked, and a list of those without a
// voucher.
AgentStepLocalResult bankUnmatched(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("bank_unmatched");
    const std::vector<BankFlowItem> flows = monthFlows(context);
    // Points into flows, which must therefore outlive the two listings below and must not be
    // resized.
    std::vector<const BankFlowItem *> unmatched;
    for (const BankFlowItem &flow : flows) {
        if (!flow.isLinked())
            unmatched.push_back(&flow);
    }
    // An empty list has two meanings, so flows is looked at again: a month without flows is a lack
    // of data, whereas a month with every flow linked is a result with hit_count 0.
    if (unmatched.empty()) {
        if (flows.empty())
            return context.noDataAnswer(check, QStringLiteral("暂无银行流水"));
        return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("银行流水 ") + QString::number(flows.size())
                                              + QStringLiteral(" 笔均已关联凭证。"),
                                          {{"check", check}, {"hit_count", 0}, {"flow_count", qint64(flows.size())}});
    }

    // Uses the same isLinked test as the list above, so the sums match the printed count,
    // including flows beyond the 15 shown.
    const FlowSums sums = bankFlowSums(flows, true);
    // One cap for both listings keeps the text and the hits on the same flows.
    constexpr size_t shown = 15;
    const QString lines = bankListedLines(unmatched, shown, [](const BankFlowItem *flow) {
        QString line = flow->tradeDate + QLatin1Char(' ') + flowDirectionZh(flow->direction) + QLatin1Char(' ')
            + twoDecimalText(flow->amount) + QStringLiteral(" 元");
        // Collects only the details that exist, so a flow with none gets no empty brackets. The
        // hits below keep blank details as empty strings, so their keys are always there.
        QStringList parts;
        if (!flow->counterpart.trimmed().isEmpty())
            parts << flow->counterpart.trimmed();
        if (!flow->resume.trimmed().isEmpty())
            parts << flow->resume.trimmed();
        if (flow->needAccrue)
            parts << QStringLiteral("需暂估");
        if (!parts.isEmpty())
            line += QStringLiteral("（") + parts.join(QStringLiteral(" · ")) + QStringLiteral("）");
        return line;
    });
    const OrderedJsonList hits = bankHitMaps(unmatched, shown, [](const BankFlowItem *flow) {
        return OrderedJsonMap{{"date", flow->tradeDate},
                              {"direction", flowDirectionZh(flow->direction)},
                              {"amount", roundedToCents(flow->amount)},
                              {"counterpart", flow->counterpart.trimmed()},
                              {"resume", flow->resume.trimmed()},
                              {"need_accrue", flow->needAccrue}};
    });
    const QString message = context.periodZh() + QStringLiteral("未匹配凭证的流水 ") + QString::number(unmatched.size())
        + QStringLiteral(" 笔（收入 ") + twoDecimalText(sums.in) + QStringLiteral(" / 支出 ") + twoDecimalText(sums.out)
        + QStringLiteral("）：\n") + lines;
    return LedgerCheckContext::answer(message, {{"check", check},
                                                {"hit_count", qint64(unmatched.size())},
                                                {"flow_count", qint64(flows.size())},
                                                {"unmatched_in", roundedToCents(sums.in)},
                                                {"unmatched_out", roundedToCents(sums.out)},
                                                {"hits", hits}});
}

// Looks for bank leaf subjects whose net is on the credit side. rowNet is debit positive, so money
// in the bank is above zero and an overdraft below it.
AgentStepLocalResult bankOverdraft(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("bank_overdraft");
    const std::vector<SubjectBalanceRow> &rows = context.balances();
    const LeafCodes leaves(rows);
    // Holds the finding both ways round: a net of -1234.567 gives ending -1234.57 and overdraft
    // 1234.57. The row pointer refers to the context's balance table, which is held here by
    // reference and not copied.
    struct Finding {
        const SubjectBalanceRow *row;
        double ending;
        double overdraft;
    };
    std::vector<Finding> findings;
    for (const SubjectBalanceRow &row : rows) {
        if (!isBankRow(row) || !leaves.isLeaf(row.classId))
            continue;
        const double ending = rowNet(row);
        // The margin keeps tiny rounding remainders around zero from being reported as overdrafts.
        if (ending < -zeroTolerance)
            findings.push_back({&row, roundedToCents(ending), roundedToCents(-ending)});
    }
    if (findings.empty()) {
        // Runs only without findings, to tell books with no bank subject from books whose bank
        // subjects are in order. Parents count as well as leaves, since only existence matters.
        const bool anyBank = std::any_of(rows.begin(), rows.end(), [](const SubjectBalanceRow &row) {
            return row.classId.startsWith(QLatin1String("1002")) || row.name.contains(QStringLiteral("银行存款"));
        });
        if (!anyBank)
            return context.noDataAnswer(check, QStringLiteral("暂无银行存款科目余额"));
        return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("银行存款科目未见贷方余额/透支。"),
                                          {{"check", check}, {"hit_count", 0}});
    }

    // Sorted before the cap, so the 12 largest overdrafts are the ones listed; equal ones stay in
    // table order.
    std::stable_sort(findings.begin(), findings.end(), [](const Finding &a, const Finding &b) { return a.overdraft > b.overdraft; });
    // Adds the rounded overdrafts, so the total agrees to the cent with the lines when all are
    // shown.
    double total = 0;
    for (const Finding &finding : findings)
        total += finding.overdraft;
    constexpr size_t shown = 12;
    const QString message = context.periodZh() + QStringLiteral("银行存款透支/贷方余额 ") + QString::number(findings.size())
        + QStringLiteral(" 户，合计约 ") + twoDecimalText(total) + QStringLiteral(" 元：\n")
        + bankListedLines(findings, shown,
                          [](const Finding &f) -> QString {
                              // The declared QString return type turns the concatenation into a
                              // real string before the lambda ends; with Qt's string builder
                              // enabled, + yields an object that may refer to temporaries.
                              return f.row->classId + QLatin1Char(' ') + f.row->name + QStringLiteral(" 期末 ") + twoDecimalText(f.ending)
                                  + QStringLiteral(" 元（透支约 ") + twoDecimalText(f.overdraft) + QStringLiteral("）");
                          })
        + QStringLiteral("\n提示：可能是未达账、错记或真实透支，请核对银行对账单。");
    const OrderedJsonList hits = bankHitMaps(findings, shown, [](const Finding &f) {
        return OrderedJsonMap{{"class_id", f.row->classId}, {"class_name", f.row->name}, {"ending", f.ending}, {"overdraft", f.overdraft}};
    });
    return LedgerCheckContext::answer(message, {{"check", check},
                                                {"hit_count", qint64(findings.size())},
                                                {"total_overdraft", roundedToCents(total)},
                                                {"hits", hits}});
}

// Gathers three kinds of clue: flows without a voucher, vouchers that mention reconciliation, and
// a gap between the books' net movement and that of the flows. A clue of one kind does not rule
// out another, so the same payment may show up as a flow and within the gap.
AgentStepLocalResult bankRecon(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("bank_recon");
    const std::vector<SubjectBalanceRow> &rows = context.balances();
    const LeafCodes leaves(rows);
    double bookDebit = 0;
    double bookCredit = 0;
    double bookEnding = 0;
    for (const SubjectBalanceRow &row : rows) {
        if (!isBankRow(row) || !leaves.isLeaf(row.classId))
            continue;
        // The bank is an asset subject, so debits are money in and credits money out, which lines
        // them up with the in and out sums of the flows.
        bookDebit += row.periodDebit;
        bookCredit += row.periodCredit;
        bookEnding += rowNet(row);
    }

    const std::vector<BankFlowItem> flows = monthFlows(context);
    const FlowSums flowSums = bankFlowSums(flows, false);
    // Points into flows above, which has to stay alive and unchanged until the unmatched list is
    // built.
    std::vector<const BankFlowItem *> flowHints;
    for (const BankFlowItem &flow : flows) {
        if (!flow.isLinked())
            flowHints.push_back(&flow);
    }

    struct VoucherHint {
        QString voucher;
        QString date;
        double amount;
        QString resume;
    };
    std::vector<VoucherHint> voucherHints;
    // Static, so the pattern is built on the first call and reused afterwards. One of its words
    // anywhere in the searched text is enough.
    static const QRegularExpression reconWords(QStringLiteral("(未达|调节表|银行调节|对账单差异)"));
    for (const MonthVoucher &voucher : context.vouchers()) {
        // A voucher is taken once however many of the words it contains. Its amount is the debit
        // side alone, as adding both sides would double a balanced voucher.
        if (reconWords.match(CheckRoutines::voucherSearchText(voucher)).hasMatch()) {
            voucherHints.push_back({AgentAnswerText::voucherLabel(voucher.voucherWord, voucher.voucherNo), voucher.date,
                                    roundedToCents(CheckRoutines::debitTotal(voucher)), voucher.resume.trimmed()});
        }
    }

    // All three must be missing. A bank balance without flows still gets an answer, since the gap
    // against zero flows is itself a clue.
    if (std::abs(bookEnding) < zeroTolerance && flows.empty() && voucherHints.empty())
        return context.noDataAnswer(check, QStringLiteral("暂无银行存款科目/流水可做未达粗扫"));

    // Book debits of 1000 and credits of 400 give 600; flows of 1000 in and 450 out give 550. The
    // gap of 50 is above 1, so it is printed and adds one hit.
    const double bookNet = bookDebit - bookCredit;
    const double flowNet = flowSums.in - flowSums.out;
    const double gap = std::abs(bookNet - flowNet);
    // Only a gap that counts is put in the text and in hit_count; the move_gap key carries the
    // figure in either case.
    const bool gapCounts = CheckRoutines::isAbove(gap, 1);

    QString message = context.periodZh() + QStringLiteral("银行未达账项粗扫：\n· 账面银行存款期末约 ") + twoDecimalText(bookEnding)
        + QStringLiteral(" 元\n· 本期科目借贷净发生 ") + twoDecimalText(bookNet) + QStringLiteral("，流水净额 ") + twoDecimalText(flowNet);
    if (gapCounts)
        message += QStringLiteral("（差额 ") + twoDecimalText(gap) + QStringLiteral("）");
    message += QStringLiteral("\n· 未关联凭证流水 ") + QString::number(flowHints.size()) + QStringLiteral(" 笔（常视为未达线索）");
    // Shared by the text and the unmatched list, so both label a flow alike. As in bankFlowSums,
    // whatever is not direction 1 is treated as paid out.
    const auto kindOf = [](const BankFlowItem *flow) {
        return flow->direction == 1 ? QStringLiteral("银行已收企业未记（粗）") : QStringLiteral("银行已付企业未记（粗）");
    };
    if (!flowHints.empty()) {
        // Shows 10 flows, while the summary takes 12; the count printed above covers them all.
        message += QStringLiteral("\n未达流水线索：\n") + bankListedLines(flowHints, 10, [&](const BankFlowItem *flow) {
            QString line = flow->tradeDate + QLatin1Char(' ') + kindOf(flow) + QLatin1Char(' ') + twoDecimalText(flow->amount)
                + QStringLiteral(" 元");
            if (!flow->counterpart.trimmed().isEmpty())
                line += QStringLiteral(" · ") + flow->counterpart.trimmed();
            return line;
        });
    }
    if (!voucherHints.empty()) {
        message += QStringLiteral("\n相关凭证：\n") + bankListedLines(voucherHints, 5, [](const VoucherHint &hint) -> QString {
            return hint.voucher + QStringLiteral("（") + hint.date + QStringLiteral("）") + hint.resume + QLatin1Char(' ')
                + twoDecimalText(hint.amount) + QStringLiteral(" 元");
        });
    }
    message += QStringLiteral("\n说明：本地无完整银行对账单时，仅能按「未关联流水 + 科目与流水差额」粗扫；正式调节请对照对账单。");

    // Lists the same flows in the same order as the text, adding the resume, which the text leaves
    // out.
    const OrderedJsonList unmatched = bankHitMaps(flowHints, 12, [&](const BankFlowItem *flow) {
        return OrderedJsonMap{{"date", flow->tradeDate},
                              {"direction", flowDirectionZh(flow->direction)},
                              {"amount", roundedToCents(flow->amount)},
                              {"counterpart", flow->counterpart.trimmed()},
                              {"resume", flow->resume.trimmed()},
                              {"kind", kindOf(flow)}};
    });
    // Takes up to 8 vouchers where the text shows 5. The amount was rounded when the hint was made
    // and is passed on as it is.
    const OrderedJsonList reconHints = bankHitMaps(voucherHints, 8, [](const VoucherHint &hint) {
        return OrderedJsonMap{{"voucher", hint.voucher},
                              {"date", hint.date},
                              {"amount", hint.amount},
                              {"resume", hint.resume},
                              {"kind", "凭证摘要含未达/调节"}};
    });
    // hit_count adds up the kinds of clue: 3 unlinked flows, 1 voucher and a counting gap make 5.
    // unmatched_count is the flows alone.
    return LedgerCheckContext::answer(message, {{"check", check},
                                                {"hit_count", qint64(flowHints.size() + voucherHints.size() + (gapCounts ? 1 : 0))},
                                                {"book_ending", roundedToCents(bookEnding)},
                                                {"book_net", roundedToCents(bookNet)},
                                                {"flow_net", roundedToCents(flowNet)},
                                                {"move_gap", roundedToCents(gap)},
                                                {"unmatched_count", qint64(flowHints.size())},
                                                {"unmatched", unmatched},
                                                {"recon_hints", reconHints}});
}

// Judges the cash balance in two separate ways: against the threshold, which decides high and
// hit_count, and against revenue, which adds only a remark and the vs_revenue key.
AgentStepLocalResult cashOnHand(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("cash_on_hand");
    // The size is taken, so a minus sign in the argument has no effect; a negative threshold would
    // mark even an empty till as high.
    const double threshold = std::abs(CheckArgs::decimal(context.args(), QStringLiteral("threshold"), 50000));
    const std::vector<SubjectBalanceRow> &rows = context.balances();
    // Read in the order the books are asked for, so that a refused period fails the check.
    const IncomeStatementReport &income = context.incomeStatement();

    const LeafCodes leaves(rows);
    bool anyCash = false;
    double cash = 0;
    for (const SubjectBalanceRow &row : rows) {
        if (!isCashRow(row))
            continue;
        // Set before the leaf test and whatever the balance, so a cash subject standing at zero
        // gets a proper answer; only a table without such a subject counts as no data.
        anyCash = true;
        if (leaves.isLeaf(row.classId))
            cash += rowNet(row);
    }
    if (!anyCash)
        return context.noDataAnswer(check, QStringLiteral("暂无库存现金科目余额"));

    // In cents, so that leaves summing to exactly the threshold or to 30 % of revenue compare as such.
    const double cashInCents = roundedToCents(cash);
    // Reaching the threshold is enough: a sum of 49999.999999 becomes 50000.00 and is high under
    // the default.
    const bool high = cashInCents >= threshold;
    const double revenue = CheckRoutines::lineAmount(income.lines, {QStringLiteral("营业收入"), QStringLiteral("主营业务收入")});
    // Left empty when revenue is about zero, which avoids the division and leaves out both the
    // remark and the vs_revenue key.
    std::optional<double> ratio;
    if (std::abs(revenue) >= zeroTolerance)
        ratio = cashInCents / revenue;

    QString message = context.periodZh() + QStringLiteral("库存现金期末约 ") + twoDecimalText(cash) + QStringLiteral(" 元。");
    const QString thresholdText = CheckRoutines::fixedText(threshold, 0);
    if (high)
        message += QStringLiteral("已超过关注阈值 ") + thresholdText + QStringLiteral(" 元，现金留存偏多，注意坐支与安全保管。");
    else
        message += QStringLiteral("未超过关注阈值 ") + thresholdText + QStringLiteral(" 元。");
    // Strictly above, so cash of 30000 on revenue of 100000 adds nothing. Cash of 45000 on the
    // same revenue adds the remark with 45.0%, yet stays below the default threshold and leaves
    // hit_count at 0.
    if (ratio && *ratio > 0.3)
        message += QStringLiteral("约为本期收入的 ") + CheckRoutines::fixedText(*ratio * 100, 1) + QStringLiteral("%，占比偏高。");

    OrderedJsonMap summary{{"check", check},
                           {"cash", roundedToCents(cash)},
                           {"threshold", threshold},
                           {"high", high},
                           {"hit_count", high ? 1 : 0}};
    // Stored as a fraction with four decimals, not as the percentage of the text: 0.45 for 45.0%.
    if (ratio)
        summary.set(QStringLiteral("vs_revenue"), CheckRoutines::roundedTo(*ratio, 4));
    return LedgerCheckContext::answer(message, std::move(summary));
}

} // namespace BankCashChecks
