/*
 * Answers two questions about one month from the books: which notes receivable or payable are due
 * or nearly due, and whether the bad-debt allowance keeps up with the receivables. The first
 * gathers entries from open items, or from subject balances if those give none, adds the month's
 * vouchers, sorts by amount and reports. The second sets leaf balances against each other, sorts
 * the month's vouchers into provisions and reversals, and derives a list of concerns. Subjects are
 * recognised by code prefix or by words in their names, so either sign is enough.
 */
#include "agent/checks/note_bad_debt_checks.h"

#include "agent/checks/aged_items.h"
#include "agent/checks/check_context.h"
#include "agent/checks/check_routines.h"
#include "local/statements/text_match.h"
#include "util/amount.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace NoteBadDebtChecks {

namespace {

using CheckRoutines::carriesBalance;
using CheckRoutines::zeroTolerance;

// The common form for all three sources, which lets them be sorted, totalled and printed together.
// Amounts stay unrounded until output so that the total does not add up rounding errors.
struct NoteEntry {
    QString source;
    QString name;
    QString className;
    double amount = 0; // not rounded
    QString duePeriod;
    QString status;
    bool fromVoucher = false;
    QString resume; // vouchers only: the trimmed summary
};

// Whether a subject code and text are of the notes the focus asks for.
bool noteMatchesFocus(const QString &focus, const QString &code, const QString &text)
{
    // Code or wording is enough, and both flags can be true for one text that names both kinds.
    const bool receivable = code.startsWith(QLatin1String("1121")) || text.contains(QStringLiteral("应收票据"));
    const bool payable = code.startsWith(QLatin1String("2201")) || text.contains(QStringLiteral("应付票据"));
    if (focus == u"receivable")
        return receivable;
    if (focus == u"payable")
        return payable;
    // Reached for "all" and for any other focus text, which is thus treated as all.
    return receivable || payable;
}

// Takes the months past due, negative while the due month is still ahead: 2 gives 已逾期约2个月, 0 gives
// 本月到期 and -1 gives 即将到期.
QString noteStatus(int monthsOverdue)
{
    if (monthsOverdue >= 1)
        return QStringLiteral("已逾期约") + QString::number(monthsOverdue) + QStringLiteral("个月");
    return monthsOverdue == 0 ? QStringLiteral("本月到期") : QStringLiteral("即将到期");
}

// Open note items due by the end of the window; overdue ones however old.
std::vector<NoteEntry> openItemNotes(const LedgerCheckContext &context, const QString &focus, int within)
{
    std::vector<NoteEntry> entries;
    for (const OpenItem &item : context.openItems()) {
        if (!noteMatchesFocus(focus, item.classId, item.className + item.resume + item.counterpart))
            continue;
        const QString expected = item.expectPayPeriod.trimmed();
        // Without an expected payment month the item's own month stands in, so an older item
        // without one shows as overdue.
        const QString due = expected.isEmpty() ? item.period : expected;
        // Positive once the due month lies behind the checked one. With within at 1, a note due
        // next month gives -1 and stays, one due in two months gives -2 and is dropped; at 0
        // nothing still ahead is kept.
        const int diff = CheckRoutines::monthDiff(due, context.period());
        if (diff < -within)
            continue;
        entries.push_back({.source = QStringLiteral("open_item"),
                           .name = item.counterpart.isEmpty() ? item.className : item.counterpart,
                           .className = item.className,
                           .amount = item.remaining,
                           .duePeriod = due,
                           .status = noteStatus(diff)});
    }
    return entries;
}

// Leaf note subjects carrying a balance, when no open item names a due month.
std::vector<NoteEntry> balanceNotes(const LedgerCheckContext &context, const QString &focus)
{
    std::vector<NoteEntry> entries;
    const auto accepts = [&focus](const SubjectBalanceRow &row) { return noteMatchesFocus(focus, row.classId, row.name); };
    for (const AgedItems::AgedEntry &entry : AgedItems::balanceEntries(context.balances(), context.period(), accepts)) {
        // The month is the one that came with the balance entry, not a registered maturity, as the
        // status text tells the reader; no window is applied to it.
        entries.push_back({.source = QStringLiteral("balance"),
                           .name = entry.name,
                           .className = entry.className,
                           .amount = entry.amount,
                           .duePeriod = entry.period,
                           .status = QStringLiteral("有余额（到期日未在开放项登记）")});
    }
    return entries;
}

// One matching line is enough; a voucher without lines gives false.
bool anyLineCodeStartsWith(const MonthVoucher &voucher, QLatin1String prefix)
{
    return std::any_of(voucher.entries.begin(), voucher.entries.end(),
                       [prefix](const MonthVoucherLine &line) { return line.classId.startsWith(prefix); });
}

// The month's vouchers that speak of a note falling due or being honoured.
std::vector<NoteEntry> voucherNotes(const LedgerCheckContext &context, const QString &focus)
{
    std::vector<NoteEntry> entries;
    for (const MonthVoucher &voucher : context.vouchers()) {
        // The summary, the line summaries and the subject names are pooled, so a due word in one
        // line and a note word in another still qualify the voucher.
        QString text = voucher.resume;
        for (const MonthVoucherLine &line : voucher.entries)
            text += line.resume + line.className;
        const bool receivableLine = anyLineCodeStartsWith(voucher, QLatin1String("1121"));
        const bool payableLine = anyLineCodeStartsWith(voucher, QLatin1String("2201"));
        const bool aboutNotes = containsAny(text, {QStringLiteral("应收票据"), QStringLiteral("应付票据"), QStringLiteral("承兑"), QStringLiteral("汇票")})
            || receivableLine || payableLine;
        // Both signs are required: 承兑汇票到期兑付 passes, while a voucher that says just 收到承兑汇票 has no
        // due word and is left out.
        if (!aboutNotes || !containsAny(text, {QStringLiteral("到期"), QStringLiteral("兑付"), QStringLiteral("托收")}))
            continue;
        // Looser than noteMatchesFocus: 应收 alone will do, as will a line under 1121.
        if (focus == u"receivable" && !text.contains(QStringLiteral("应收")) && !receivableLine)
            continue;
        if (focus == u"payable" && !text.contains(QStringLiteral("应付")) && !payableLine)
            continue;
        // The amount is the debit total of the whole voucher, not of its note lines, and the due
        // month is simply the checked month.
        entries.push_back({.source = QStringLiteral("voucher"),
                           .name = CheckRoutines::voucherLabel(voucher),
                           .className = QStringLiteral("凭证"),
                           .amount = CheckRoutines::debitTotal(voucher),
                           .duePeriod = context.period(),
                           .status = QStringLiteral("本期凭证含到期/兑付摘要"),
                           .fromVoucher = true,
                           .resume = voucher.resume.trimmed()});
    }
    return entries;
}

// Open items and balances leave resume empty, so the last part in the brackets appears just for
// vouchers that have a summary.
QString noteLine(const NoteEntry &entry)
{
    QString line = QStringLiteral("· ") + entry.name + QLatin1Char(' ') + twoDecimalText(entry.amount) + QStringLiteral(" 元（") + entry.duePeriod
        + QStringLiteral(" · ") + entry.status;
    if (!entry.resume.isEmpty())
        line += QStringLiteral(" · ") + entry.resume;
    return line + QStringLiteral("）");
}

OrderedJsonMap noteHit(const NoteEntry &entry)
{
    OrderedJsonMap hit{{"source", entry.source},
                       {"name", entry.name},
                       {"class_name", entry.className},
                       {"amount", roundedToCents(entry.amount)},
                       {"due_period", entry.duePeriod},
                       {"status", entry.status}};
    // Set even when the summary is empty, so a reader of the JSON finds the key on each voucher
    // hit and on no other.
    if (entry.fromVoucher)
        hit.set(QStringLiteral("resume"), entry.resume);
    return hit;
}

// The amount is the allowance side alone, credits for a provision and debits otherwise; the loss
// lines serve just to tell the two apart.
struct AllowanceVoucher {
    QString voucher;
    QString date;
    double amount = 0;
    bool provision = false;
    QString resume;
};

// A voucher crediting the allowance against a loss is a provision; one debiting it a reversal or a
// write-off; none when neither.
std::optional<AllowanceVoucher> allowanceVoucherOf(const MonthVoucher &voucher)
{
    double creditSum = 0;
    double debitSum = 0;
    bool lossDebit = false;
    for (const MonthVoucherLine &line : voucher.entries) {
        // An allowance line is added to the credit sum on side 1 and to the debit sum on side 0. A
        // loss line adds no amount.
        const bool allowance = line.classId.startsWith(QLatin1String("1231")) || line.className.contains(QStringLiteral("坏账准备"));
        const bool loss = containsAny(line.className, {QStringLiteral("信用减值"), QStringLiteral("资产减值"), QStringLiteral("坏账损失")});
        if (allowance && line.classSide == 1)
            creditSum += CheckRoutines::entryAmt(line);
        else if (allowance && line.classSide == 0)
            debitSum += CheckRoutines::entryAmt(line);
        if (loss && line.classSide == 0)
            lossDebit = true;
    }
    // amount and provision keep their defaults until one of the cases below sets them.
    AllowanceVoucher found{.voucher = CheckRoutines::voucherLabel(voucher), .date = voucher.date, .resume = voucher.resume.trimmed()};
    // Debit 信用减值损失 500 and credit 1231 500 make a provision of 500. An allowance credit without a
    // debited loss is no provision and, with no allowance debit either, yields nothing. This case
    // is tested first, so a voucher with both allowance sides and a debited loss counts as a
    // provision, and its allowance debit is ignored.
    if (creditSum > zeroTolerance && lossDebit) {
        found.amount = creditSum;
        found.provision = true;
        return found;
    }
    // Debit 1231 300 against credit 1122 300 ends here as 300, with provision left false.
    if (debitSum > zeroTolerance) {
        found.amount = debitSum;
        return found;
    }
    return std::nullopt;
}

} // namespace

AgentStepLocalResult noteDue(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("note_due");
    const QString focus = CheckArgs::text(context.args(), QStringLiteral("focus"), QStringLiteral("all"));
    const int within = CheckArgs::integer(context.args(), QStringLiteral("within_months"), 1, 0, 12);
    // Balances replace the open items when those give no entry and are not added to them, since
    // one note could otherwise be listed from both.
    std::vector<NoteEntry> entries = openItemNotes(context, focus, within);
    if (entries.empty())
        entries = balanceNotes(context, focus);
    // Vouchers are added in either case. The range-for keeps the returned vector alive, so its
    // elements can be moved from.
    for (NoteEntry &entry : voucherNotes(context, focus))
        entries.push_back(std::move(entry));

    if (entries.empty()) {
        QString message = context.periodZh() + QStringLiteral("未发现票据到期/临近到期线索");
        if (focus != u"all")
            message += QStringLiteral("（focus=") + focus + QStringLiteral("）");
        // With a window of 0 the text says 已到期, as nothing ahead of the checked month was looked
        // for among the open items.
        message += QStringLiteral("（关注窗口 ")
            + (within > 0 ? QString(QStringLiteral("±") + QString::number(within) + QStringLiteral(" 个月")) : QStringLiteral("已到期"))
            + QStringLiteral("）。");
        return LedgerCheckContext::answer(message, {{"check", check}, {"hit_count", 0}, {"focus", focus}, {"within_months", within}});
    }

    // Largest first, and before the list is cut to 15, so that the biggest notes are the ones
    // shown. Equal amounts keep their source order, with vouchers last.
    std::stable_sort(entries.begin(), entries.end(), [](const NoteEntry &a, const NoteEntry &b) { return a.amount > b.amount; });
    // Summed over all entries, so the total, like hit_count, also covers those beyond the 15
    // shown.
    double total = 0;
    for (const NoteEntry &entry : entries)
        total += entry.amount;
    const CheckRoutines::ShownFindings shown = CheckRoutines::shownFindings(entries, 15, noteLine, noteHit);
    const QString message = context.periodZh() + QStringLiteral("票据到期关注 ") + QString::number(entries.size()) + QStringLiteral(" 项，合计约 ")
        + twoDecimalText(total) + QStringLiteral(" 元：\n") + shown.lines.join(u'\n')
        + QStringLiteral("\n提示：开放项无兑付日时仅列科目余额，请对照票面到期日核对。");
    return LedgerCheckContext::answer(message, {{"check", check},
                                                {"hit_count", qint64(entries.size())},
                                                {"focus", focus},
                                                {"within_months", within},
                                                {"total", roundedToCents(total)},
                                                {"hits", shown.hits}});
}

// Reports two separate measures: the balances give the coverage ratio, the vouchers the month's
// movement. hit_count is the number of concerns, not of vouchers, so a month full of provisions
// can answer 0.
AgentStepLocalResult badDebt(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("bad_debt");
    // In percent, like the ratio: 0.5 means 0.5%. The sign is dropped, so -2 works as 2.
    const double min = std::abs(CheckArgs::decimal(context.args(), QStringLiteral("min_ratio_pct"), 0.5));
    const std::vector<SubjectBalanceRow> &rows = context.balances();
    const double receivables = CheckRoutines::leafSideSum(
        rows,
        [](const SubjectBalanceRow &row) {
            // The 坏账 exclusion keeps a subject such as 应收账款坏账准备 out of the receivables, where its
            // name would otherwise place it; a code under 1122 is taken whatever its name.
            return row.classId.startsWith(QLatin1String("1122"))
                || (row.name.contains(QStringLiteral("应收账款")) && !row.name.contains(QStringLiteral("坏账")));
        },
        false);
    const double allowance = CheckRoutines::leafSideSum(
        rows,
        [](const SubjectBalanceRow &row) {
            return row.classId.startsWith(QLatin1String("1231")) || containsAny(row.name, {QStringLiteral("坏账准备"), QStringLiteral("信用减值")});
        },
        true);

    std::vector<AllowanceVoucher> vouchers;
    double provision = 0;
    double reversal = 0;
    for (const MonthVoucher &voucher : context.vouchers()) {
        // Both sums cover all recognised vouchers of the month; the display limits further down do
        // not touch them.
        if (std::optional<AllowanceVoucher> found = allowanceVoucherOf(voucher)) {
            (found->provision ? provision : reversal) += found->amount;
            vouchers.push_back(std::move(*found));
        }
    }
    // One figure of the four is enough to go on, so a month with nothing but a write-off is still
    // reported.
    if (!carriesBalance(receivables) && !carriesBalance(allowance) && !carriesBalance(provision) && !carriesBalance(reversal))
        return context.noDataAnswer(check, QStringLiteral("暂无应收账款/坏账准备可核对"));

    // Left empty without receivables, which avoids dividing by zero; the low-coverage concern is
    // then skipped and ratio_pct carries an empty value. An allowance of 300 on 100000 gives 0.3.
    std::optional<double> ratio;
    if (carriesBalance(receivables))
        ratio = allowance / receivables * 100;
    QStringList issues;
    // The concerns are independent and can come together: receivables of 100000 with an allowance
    // of 0 have a ratio of 0, so a threshold above the tolerance adds the low-coverage text to
    // this one.
    if (receivables > zeroTolerance && !carriesBalance(allowance))
        issues << QStringLiteral("应收账款有余额但坏账准备为 0");
    if (receivables > zeroTolerance && !carriesBalance(provision))
        issues << QStringLiteral("本期未见坏账/信用减值计提凭证");
    if (ratio && min > *ratio + zeroTolerance) {
        issues << QStringLiteral("准备覆盖率约 ") + CheckRoutines::fixedText(*ratio, 2) + QStringLiteral("%，低于示意关注线 ")
                + CheckRoutines::fixedText(min, 1) + QStringLiteral("%");
    }

    QString message = context.periodZh() + QStringLiteral("坏账准备核对：应收账款约 ") + twoDecimalText(receivables) + QStringLiteral(" 元，坏账准备约 ")
        + twoDecimalText(allowance) + QStringLiteral(" 元（")
        + (ratio ? QString(QStringLiteral("坏账准备/应收约 ") + CheckRoutines::fixedText(*ratio, 2) + QStringLiteral("%")) : QStringLiteral("无法计算覆盖率"))
        + QStringLiteral("）；本期计提 ") + twoDecimalText(provision) + QStringLiteral("，转回/核销 ") + twoDecimalText(reversal) + QStringLiteral("。")
        + (issues.isEmpty() ? QStringLiteral("未见明显计提缺口（示意判断）。")
                            : QString(QStringLiteral("关注：") + issues.join(QStringLiteral("；")) + QStringLiteral("。")));
    QStringList lines;
    OrderedJsonList hits;
    // Two limits apply: 12 vouchers give 10 hits and 8 printed lines, in the order the context
    // returned them.
    for (size_t i = 0; i < vouchers.size() && i < 10; ++i) {
        const AllowanceVoucher &v = vouchers[i];
        const QString kind = v.provision ? QStringLiteral("计提") : QStringLiteral("转回/核销");
        if (i < 8) {
            lines << QStringLiteral("· ") + v.voucher + QStringLiteral("（") + v.date + QStringLiteral("）") + kind + QLatin1Char(' ')
                    + twoDecimalText(v.amount) + QStringLiteral(" 元");
        }
        hits.push_back(OrderedJsonMap{
            {"voucher", v.voucher}, {"date", v.date}, {"amount", roundedToCents(v.amount)}, {"kind", kind}, {"resume", v.resume}});
    }
    if (!lines.isEmpty())
        message += QLatin1Char('\n') + lines.join(u'\n');
    message += QStringLiteral("\n说明：覆盖率阈值仅为粗略提示，实际计提比例以企业会计政策为准。");
    // min_ratio_pct reports the threshold as it was applied, with its sign already dropped.
    return LedgerCheckContext::answer(message, {{"check", check},
                                                {"hit_count", qint64(issues.size())},
                                                {"ar", roundedToCents(receivables)},
                                                {"allowance", roundedToCents(allowance)},
                                                {"ratio_pct", ratio ? OrderedJsonValue(roundedToCents(*ratio)) : OrderedJsonValue()},
                                                {"provision", roundedToCents(provision)},
                                                {"reverse", roundedToCents(reversal)},
                                                {"min_ratio_pct", min},
                                                {"issues", issues},
                                                {"hits", hits}});
}

} // namespace NoteBadDebtChecks
