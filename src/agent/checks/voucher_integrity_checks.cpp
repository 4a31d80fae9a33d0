/*
 * Checks one period's vouchers for signs of faulty or unusual booking and reports them without
 * changing any. Except for voidedVoucher, which counts trashed vouchers, the methods share one
 * path: walk the context's vouchers, collect findings as pointers or small records, let
 * shownFindings turn them into text lines and hits, then put a headline on top. The pointers lead
 * into the voucher list held by each method's local reference, so findings must not outlive the
 * call. Two duties recur: an empty month must not read as a passed check, and a count must come
 * from the findings, not from the lines shown.
 */
#include "agent/checks/voucher_integrity_checks.h"

#include "agent/checks/check_context.h"
#include "agent/checks/check_routines.h"
#include "local/trash/voucher_trash.h"
#include "util/agent_answer_text.h"
#include "util/amount.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace VoucherIntegrityChecks {

namespace {

using CheckRoutines::debitTotal;
using CheckRoutines::entryAmt;
using CheckRoutines::zeroTolerance;
using CheckRoutines::ShownFindings;
using CheckRoutines::shownFindings;
using CheckRoutines::voucherLabel;

// With reversalToo the looser word "对冲" counts as well. sameDayReverse can afford it because a
// matching amount is demanded too; redVoucher passes false, since there the summary alone is
// enough for a finding.
bool summaryLooksRed(const QString &resume, bool reversalToo)
{
    return resume.contains(QStringLiteral("红字")) || resume.contains(QStringLiteral("冲红"))
        || resume.contains(QStringLiteral("冲销")) || (reversalToo && resume.contains(QStringLiteral("对冲")));
}

// Either side of the entry counts. Amounts within the tolerance of zero are ignored, so rounding
// remnants do not mark a voucher red.
bool hasNegativeLine(const MonthVoucher &voucher)
{
    return std::any_of(voucher.entries.begin(), voucher.entries.end(),
                       [](const MonthVoucherLine &line) { return entryAmt(line) < -zeroTolerance; });
}

// The same-day pairing compares sizes: absolute values of the debit lines.
double absoluteDebitTotal(const MonthVoucher &voucher)
{
    // Lines cannot cancel here: debits of 300 and -300 give 600. A voucher of -500 gets size 500
    // and can therefore match the original of 500.
    double total = 0;
    for (const MonthVoucherLine &line : voucher.entries) {
        if (line.classSide == 0)
            total += std::abs(entryAmt(line));
    }
    return total;
}

// Close enough to be one business booked and reversed: within 1 yuan or 2 %.
bool amountsAgree(double difference, double scale)
{
    // Both limits must be exceeded to disagree. A gap of 1 on 5 passes although it is 20 %, 15 on
    // 1000 passes at 1.5 %, and 25 on 1000 fails at 2.5 %. The division is reached only for gaps
    // above 1, and callers screen out near-zero sizes beforehand.
    return !(difference > 1 && difference / scale > 0.02);
}

} // namespace

// Compares the debit and credit sums of each voucher and keeps those that differ, along with those
// that have no entries. The period totals are gathered in the same pass.
AgentStepLocalResult voucherBalance(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("voucher_balance");
    const MonthVouchers &vouchers = context.vouchers();
    if (vouchers.empty())
        return context.noDataAnswer(check, QStringLiteral("还没有记账凭证"));

    struct Finding {
        const MonthVoucher *voucher;
        double debit, credit, diff;
        // Tells the two kinds of finding apart when they are written out, as a voucher without
        // entries has zeros in all its figures.
        bool empty;
    };
    std::vector<Finding> findings;
    qint64 emptyCount = 0;
    double periodDebit = 0;
    double periodCredit = 0;
    for (const MonthVoucher &voucher : vouchers) {
        // Must come before the sums: without entries both sides are 0, which would pass as
        // balanced.
        if (voucher.entries.empty()) {
            findings.push_back({&voucher, 0, 0, 0, true});
            ++emptyCount;
            continue;
        }
        double debit = 0;
        double credit = 0;
        for (const MonthVoucherLine &line : voucher.entries)
            (line.classSide == 0 ? debit : credit) += entryAmt(line);
        // Rounding to cents first removes the residue of adding binary fractions, such as 0.1 +
        // 0.2 against 0.3. The sign is kept: debit 1000 and credit 990 give 10, the reverse gives
        // -10.
        const double diff = roundedToCents(debit - credit);
        if (std::abs(diff) > zeroTolerance)
            findings.push_back({&voucher, roundedToCents(debit), roundedToCents(credit), diff, false});
        // Unbalanced vouchers are included, so the period totals show the same gap that the
        // findings do. They are added unrounded and rounded only for output.
        periodDebit += debit;
        periodCredit += credit;
    }

    OrderedJsonMap summary{{"check", check}, {"voucher_count", qint64(vouchers.size())}, {"voided_count", 0}};
    // The balanced answer carries neither empty_entry_count nor hits; whoever reads the map has to
    // allow for their absence.
    if (findings.empty()) {
        summary.set(QStringLiteral("unbalanced_count"), 0);
        summary.set(QStringLiteral("period_debit"), roundedToCents(periodDebit));
        summary.set(QStringLiteral("period_credit"), roundedToCents(periodCredit));
        return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("共检查 ") + QString::number(vouchers.size())
                                              + QStringLiteral(" 张有效凭证，借贷均平衡。本期借方合计 ") + twoDecimalText(periodDebit)
                                              + QStringLiteral(" 元，贷方合计 ") + twoDecimalText(periodCredit) + QStringLiteral(" 元。"),
                                          std::move(summary));
    }

    // The first function writes the text line, the second the structured hit, both from the same
    // finding. Other checks below follow this pattern, so a change to one form usually needs its
    // partner changed as well.
    const ShownFindings shown = shownFindings(
        findings, 12,
        [](const Finding &f) -> QString {
            const QString head = voucherLabel(*f.voucher) + QStringLiteral("（") + f.voucher->date + QStringLiteral("）");
            if (f.empty)
                return head + QStringLiteral("无分录");
            return head + QStringLiteral("借 ") + twoDecimalText(f.debit) + QStringLiteral(" / 贷 ") + twoDecimalText(f.credit)
                + QStringLiteral("，差 ") + twoDecimalText(f.diff);
        },
        [](const Finding &f) {
            return OrderedJsonMap{{"voucher", voucherLabel(*f.voucher)}, {"date", f.voucher->date}, {"debit", f.debit},
                                  {"credit", f.credit}, {"diff", f.diff},
                                  {"reason", f.empty ? QStringLiteral("无分录") : QStringLiteral("借贷不平")}};
        });
    QString headline = context.periodZh() + QStringLiteral("有效凭证 ") + QString::number(vouchers.size()) + QStringLiteral(" 张，发现 ")
        + QString::number(findings.size()) + QStringLiteral(" 张异常");
    if (emptyCount > 0)
        headline += QStringLiteral("（其中 ") + QString::number(emptyCount) + QStringLiteral(" 张无分录）");
    summary.set(QStringLiteral("empty_entry_count"), emptyCount);
    // Covers all findings, including those without entries. Two vouchers out of balance and one
    // without entries give unbalanced_count 3 and empty_entry_count 1.
    summary.set(QStringLiteral("unbalanced_count"), qint64(findings.size()));
    summary.set(QStringLiteral("period_debit"), roundedToCents(periodDebit));
    summary.set(QStringLiteral("period_credit"), roundedToCents(periodCredit));
    summary.set(QStringLiteral("hits"), shown.hits);
    return LedgerCheckContext::answer(LedgerCheckContext::withFindingLines(headline, shown.lines), std::move(summary));
}

// Groups vouchers by trimmed summary and debit total, and reports groups of two or more. Dates
// play no part, so equal bookings weeks apart in the period land in one group.
AgentStepLocalResult duplicateVoucher(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("duplicate_voucher");
    const MonthVouchers &vouchers = context.vouchers();
    if (vouchers.empty())
        return context.noDataAnswer(check, QStringLiteral("暂无凭证"));

    struct Group {
        QString key;
        std::vector<const MonthVoucher *> vouchers;
    };
    // The vector keeps groups in order of first appearance, which makes the output order
    // repeatable; QHash gives no such order and serves only for lookup.
    std::vector<Group> groups;
    // Holds positions instead of pointers, because growing the vector may move its groups.
    QHash<QString, size_t> groupOfKey;
    for (const MonthVoucher &voucher : vouchers) {
        const QString resume = voucher.resume.trimmed();
        // Without a summary the amount would be the whole key, and unrelated vouchers of the same
        // amount would be reported as duplicates.
        if (resume.isEmpty())
            continue;
        // Writing the total with two decimals lets sums that differ only in floating-point residue
        // share a key: a rent of 5000 becomes "房租|5000.00".
        const QString key = resume + QLatin1Char('|') + twoDecimalText(debitTotal(voucher));
        const auto found = groupOfKey.constFind(key);
        if (found == groupOfKey.constEnd()) {
            groupOfKey.insert(key, groups.size());
            groups.push_back({key, {&voucher}});
        } else {
            groups[*found].vouchers.push_back(&voucher);
        }
    }
    // Pointers to groups are taken only now that the vector has stopped growing.
    std::vector<const Group *> findings;
    for (const Group &group : groups) {
        if (group.vouchers.size() >= 2)
            findings.push_back(&group);
    }
    if (findings.empty()) {
        return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("未发现金额与摘要完全相同的重复入账。"),
                                          {{"check", check}, {"hit_count", 0}});
    }

    const auto amountOf = [](const Group *group) { return group->key.mid(group->key.lastIndexOf(QLatin1Char('|')) + 1).toDouble(); };
    const auto labelsOf = [](const Group *group) {
        QStringList labels;
        // At most five vouchers are named; the count beside them covers the whole group, so seven
        // repeats show five labels and the number 7.
        for (size_t i = 0; i < group->vouchers.size() && i < 5; ++i)
            labels << voucherLabel(*group->vouchers[i]);
        return labels.join(QStringLiteral("、"));
    };
    const ShownFindings shown = shownFindings(
        findings, 12,
        [&](const Group *group) -> QString {
            return QStringLiteral("摘要「") + group->vouchers.front()->resume + QStringLiteral("」金额 ") + twoDecimalText(amountOf(group))
                + QStringLiteral(" 元出现 ") + QString::number(group->vouchers.size()) + QStringLiteral(" 次（") + labelsOf(group)
                + QStringLiteral("）");
        },
        [&](const Group *group) {
            return OrderedJsonMap{{"resume", group->vouchers.front()->resume}, {"amount", amountOf(group)},
                                  {"count", qint64(group->vouchers.size())}, {"vouchers", labelsOf(group)}};
        });
    const QString headline = context.periodZh() + QStringLiteral("疑似重复入账 ") + QString::number(findings.size()) + QStringLiteral(" 组");
    return LedgerCheckContext::answer(LedgerCheckContext::withFindingLines(headline, shown.lines),
                                      {{"check", check}, {"hit_count", qint64(findings.size())}, {"hits", shown.hits}});
}

// One sign is enough: a negative line, a summary with a reversal word, or a negative debit total.
// Vouchers are judged singly, with no search for the booking they reverse.
AgentStepLocalResult redVoucher(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("red_voucher");
    std::vector<const MonthVoucher *> findings;
    const MonthVouchers &vouchers = context.vouchers();
    for (const MonthVoucher &voucher : vouchers) {
        // Collection ends at 20, so hit_count and the headline do not go beyond 20 even if the
        // period holds more.
        if (findings.size() >= 20)
            break;
        if (hasNegativeLine(voucher) || summaryLooksRed(voucher.resume, false) || debitTotal(voucher) < -zeroTolerance)
            findings.push_back(&voucher);
    }
    // Reached for an empty month and also when vouchers exist but none looks red; both get the
    // no-data answer.
    if (findings.empty())
        return context.noDataAnswer(check, QStringLiteral("暂无红字凭证"));

    const ShownFindings shown = shownFindings(
        findings, 12,
        [](const MonthVoucher *v) -> QString {
            return voucherLabel(*v) + QStringLiteral("（") + v->date + QStringLiteral("）") + v->resume + QStringLiteral(" 金额约 ")
                + twoDecimalText(debitTotal(*v)) + QStringLiteral(" 元");
        },
        [](const MonthVoucher *v) {
            // The debit total keeps its sign here, so a reversal of 500 booked in negative figures
            // appears as -500.
            return OrderedJsonMap{{"voucher", voucherLabel(*v)}, {"date", v->date}, {"resume", v->resume},
                                  {"debit_total", roundedToCents(debitTotal(*v))}};
        });
    const QString headline = context.periodZh() + QStringLiteral("红字/冲销相关凭证 ") + QString::number(findings.size()) + QStringLiteral(" 张");
    return LedgerCheckContext::answer(LedgerCheckContext::withFindingLines(headline, shown.lines),
                                      {{"check", check}, {"hit_count", qint64(findings.size())}, {"hits", shown.hits}});
}

// Buckets vouchers by date, splits each day into red and other vouchers, and pairs them by size.
// If the day has both kinds, each red voucher gets at most one partner from the others; if all are
// red, they are compared with one another.
AgentStepLocalResult sameDayReverse(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("same_day_reverse");
    const MonthVouchers &vouchers = context.vouchers();
    if (vouchers.empty())
        return context.noDataAnswer(check, QStringLiteral("还没有记账凭证"));

    struct Day {
        QString date;
        std::vector<const MonthVoucher *> vouchers;
    };
    std::vector<Day> days;
    // Position of each date in days, kept as an index for the same reason as in duplicateVoucher:
    // push_back may move the elements.
    QHash<QString, size_t> dayOfDate;
    for (const MonthVoucher &voucher : vouchers) {
        const QString date = voucher.date.trimmed();
        // Vouchers without a date are left out; grouped under a blank date they would look like
        // bookings of the same day.
        if (date.isEmpty())
            continue;
        const auto found = dayOfDate.constFind(date);
        if (found == dayOfDate.constEnd()) {
            dayOfDate.insert(date, days.size());
            days.push_back({date, {&voucher}});
        } else {
            days[*found].vouchers.push_back(&voucher);
        }
    }

    struct Finding {
        QString date;
        // On a mixed day a is the ordinary voucher and b the red one. On an all-red day they
        // simply follow list order.
        const MonthVoucher *a;
        const MonthVoucher *b;
        double amount;
    };
    std::vector<Finding> findings;
    // A negative line marks a voucher red even when its summary says nothing about a reversal.
    const auto looksRed = [](const MonthVoucher *v) { return summaryLooksRed(v->resume, true) || hasNegativeLine(*v); };
    for (const Day &day : days) {
        if (day.vouchers.size() < 2)
            continue;
        std::vector<const MonthVoucher *> reds;
        std::vector<const MonthVoucher *> others;
        for (const MonthVoucher *v : day.vouchers)
            (looksRed(v) ? reds : others).push_back(v);
        // A day without a red voucher pairs nothing; a busy month has hundreds of vouchers a day.
        if (reds.empty())
            continue;
        // Sizes are worked out once and share their index with others, so the search below
        // compares plain numbers instead of adding up entries for every pair. Keep the two vectors
        // in step.
        std::vector<double> otherSizes;
        for (const MonthVoucher *other : others)
            otherSizes.push_back(absoluteDebitTotal(*other));
        if (!others.empty()) {
            for (const MonthVoucher *red : reds) {
                const double size = absoluteDebitTotal(*red);
                // A red voucher without a debit amount offers nothing to match and would otherwise
                // agree with any voucher of up to 1 yuan.
                if (size < zeroTolerance)
                    continue;
                // For a red voucher of 1000 among others of 400, 1015 and 980, the gaps are 600,
                // 15 and 20, so 1015 is chosen. On equal gaps the earlier voucher stays, as the
                // comparison is strict.
                size_t closest = 0;
                for (size_t k = 1; k < others.size(); ++k) {
                    if (std::abs(otherSizes[k] - size) < std::abs(otherSizes[closest] - size))
                        closest = k;
                }
                // The closest voucher may still be too far off, hence this second test. A partner
                // is not removed after a match, so two red vouchers can both point to the same
                // ordinary one.
                if (amountsAgree(std::abs(otherSizes[closest] - size), size))
                    findings.push_back({day.date, others[closest], red, roundedToCents(size)});
            }
            // Red vouchers are not compared with each other on a day that also has ordinary ones,
            // even if no match was found.
            continue;
        }
        // Every voucher of the day is red: each pair of about the same amount.
        std::vector<double> sizes;
        for (const MonthVoucher *v : day.vouchers)
            sizes.push_back(absoluteDebitTotal(*v));
        // Starting j after i visits each pair once and keeps a voucher from meeting itself. Three
        // red vouchers of equal size give three findings.
        for (size_t i = 0; i < day.vouchers.size(); ++i) {
            for (size_t j = i + 1; j < day.vouchers.size(); ++j) {
                const double a = sizes[i];
                const double b = sizes[j];
                // Dividing by the larger size makes the result independent of order: 985 and 1000
                // differ by 15, or 1.5 %, and agree. The finding then carries the size of the
                // earlier voucher.
                if (a < zeroTolerance || b < zeroTolerance || !amountsAgree(std::abs(a - b), std::max(a, b)))
                    continue;
                findings.push_back({day.date, day.vouchers[i], day.vouchers[j], roundedToCents(a)});
            }
        }
    }
    if (findings.empty()) {
        return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("未发现同日金额接近的红蓝/冲销对。"),
                                          {{"check", check}, {"hit_count", 0}});
    }

    const ShownFindings shown = shownFindings(
        findings, 12,
        [](const Finding &f) -> QString {
            return f.date + QStringLiteral("：") + voucherLabel(*f.a) + QStringLiteral(" ↔ ") + voucherLabel(*f.b) + QStringLiteral("，金额约 ")
                + twoDecimalText(f.amount) + QStringLiteral(" 元（") + f.a->resume.trimmed() + QStringLiteral(" / ")
                + f.b->resume.trimmed() + QStringLiteral("）");
        },
        [](const Finding &f) {
            return OrderedJsonMap{{"date", f.date},          {"voucher_a", voucherLabel(*f.a)},        {"voucher_b", voucherLabel(*f.b)},
                                  {"amount", f.amount},      {"resume_a", f.a->resume.trimmed()}, {"resume_b", f.b->resume.trimmed()}};
        });
    const QString headline = context.periodZh() + QStringLiteral("疑似同日红蓝对冲 ") + QString::number(findings.size()) + QStringLiteral(" 组");
    return LedgerCheckContext::answer(LedgerCheckContext::withFindingLines(headline, shown.lines)
                                          + QStringLiteral("\n提示：同日对冲不一定错误，但需确认是否误操作或人为调账。"),
                                      {{"check", check}, {"hit_count", qint64(findings.size())}, {"hits", shown.hits}});
}

// Works on the trash listing instead of the month's vouchers, because trashed entries are fetched
// through VoucherTrash with the database and tax id.
AgentStepLocalResult voidedVoucher(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("voided_voucher");
    const std::vector<LocalVoucher> bin = VoucherTrash::listTrashed(context.db(), context.taxId());
    // The listing is asked for by tax id without a period, so the period has to be filtered here.
    const qint64 count = std::count_if(bin.begin(), bin.end(),
                                       [&context](const LocalVoucher &v) { return v.period == context.period(); });
    if (count == 0)
        return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("没有作废凭证。"), {{"check", check}, {"hit_count", 0}});
    const QString n = QString::number(count);
    // Both numbers in the headline are the same count.
    const QString headline = context.periodZh() + QStringLiteral("作废凭证 ") + n + QStringLiteral(" 张（回收站另有本期相关记录，合计约 ") + n
        + QStringLiteral(" 张）");
    // Only the count is reported: hits stays an empty list, and the text line refers to the
    // recycle bin for details.
    return LedgerCheckContext::answer(LedgerCheckContext::withFindingLines(headline, {QStringLiteral("（详见回收站）")}),
                                      {{"check", check}, {"hit_count", count}, {"hits", OrderedJsonList()}});
}

// Lists each voucher whose audit status is not 1. There is no early stop while collecting, so
// hit_count is the full number.
AgentStepLocalResult unauditedVoucher(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("unaudited_voucher");
    const MonthVouchers &vouchers = context.vouchers();
    std::vector<const MonthVoucher *> findings;
    for (const MonthVoucher &voucher : vouchers) {
        if (voucher.auditStatus != 1)
            findings.push_back(&voucher);
    }
    if (findings.empty()) {
        const OrderedJsonMap summary{{"check", check}, {"hit_count", 0}, {"voucher_count", qint64(vouchers.size())}};
        // An empty month also has no unaudited voucher. Without this test the answer would claim
        // that all 0 vouchers had been audited.
        if (vouchers.empty())
            return LedgerCheckContext::answer(context.empty(context.periodZh() + QStringLiteral("还没有记账凭证")), summary);
        return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("有效凭证均已审核（共 ") + QString::number(vouchers.size())
                                              + QStringLiteral(" 张）。"),
                                          summary);
    }

    const ShownFindings shown = shownFindings(
        findings, 15,
        [](const MonthVoucher *v) -> QString {
            const QString resume = v->resume.trimmed();
            // A blank summary is dropped together with its separator, so the line goes straight
            // from the date to the amount.
            return voucherLabel(*v) + QStringLiteral("（") + v->date + QStringLiteral("）") + (resume.isEmpty() ? QString() : resume + QStringLiteral(" · "))
                + QStringLiteral("借方 ") + twoDecimalText(roundedToCents(debitTotal(*v))) + QStringLiteral(" 元");
        },
        [](const MonthVoucher *v) {
            return OrderedJsonMap{{"voucher", voucherLabel(*v)}, {"date", v->date}, {"resume", v->resume.trimmed()},
                                  {"amount", roundedToCents(debitTotal(*v))}};
        });
    const QString headline = context.periodZh() + QStringLiteral("未审核凭证 ") + QString::number(findings.size()) + QStringLiteral(" 张");
    return LedgerCheckContext::answer(LedgerCheckContext::withFindingLines(headline, shown.lines),
                                      {{"check", check}, {"hit_count", qint64(findings.size())}, {"hits", shown.hits}});
}

// Looks only at the attachment path stored with the voucher, where blanks count as missing.
// Whether a file exists at that path is not tested.
AgentStepLocalResult missingAttachment(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("missing_attachment");
    const MonthVouchers &vouchers = context.vouchers();
    if (vouchers.empty())
        return context.noDataAnswer(check, QStringLiteral("暂无凭证"));
    std::vector<const MonthVoucher *> findings;
    for (const MonthVoucher &voucher : vouchers) {
        // As in redVoucher, collection stops at 20, which is then the highest count this check can
        // report.
        if (findings.size() >= 20)
            break;
        if (voucher.attachmentPath.trimmed().isEmpty())
            findings.push_back(&voucher);
    }
    // Reached only when there are vouchers and each has a path, as the empty month was answered
    // above.
    if (findings.empty()) {
        return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("本期凭证均已关联附件，或本地未登记附件路径。"),
                                          {{"check", check}, {"hit_count", 0}});
    }

    const ShownFindings shown = shownFindings(
        findings, 12,
        [](const MonthVoucher *v) -> QString {
            return voucherLabel(*v) + QStringLiteral("（") + v->date + QStringLiteral("）") + v->resume + QStringLiteral(" 约 ")
                + twoDecimalText(roundedToCents(debitTotal(*v))) + QStringLiteral(" 元");
        },
        [](const MonthVoucher *v) {
            return OrderedJsonMap{{"voucher", voucherLabel(*v)}, {"date", v->date}, {"resume", v->resume},
                                  {"amount", roundedToCents(debitTotal(*v))}};
        });
    const QString headline = context.periodZh() + QStringLiteral("未带发票/附件的凭证约 ") + QString::number(findings.size()) + QStringLiteral(" 张");
    return LedgerCheckContext::answer(LedgerCheckContext::withFindingLines(headline, shown.lines),
                                      {{"check", check}, {"hit_count", qint64(findings.size())}, {"hits", shown.hits}});
}

} // namespace VoucherIntegrityChecks
