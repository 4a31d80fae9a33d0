/*
 * Reports on two kinds of balance from the month's subject table: prepayments still carried, and
 * advances received with the share released in the month. Both look at leaf subjects only and give
 * a no-data answer when nothing is carried. The prepayment check takes its entries from AgedItems.
 * The advance check sums its rows itself and falls back to the month's vouchers when the table
 * shows no release. Each result pairs a Chinese message with structured figures rounded to cents.
 */
#include "agent/checks/advance_recognition_checks.h"

#include "agent/checks/aged_items.h"
#include "agent/checks/check_context.h"
#include "agent/checks/check_routines.h"
#include "local/statements/text_match.h"
#include "util/amount.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace AdvanceRecognitionChecks {

namespace {

using CheckRoutines::carriesBalance;
using CheckRoutines::rowNet;
using CheckRoutines::zeroTolerance;

// Either test is enough: a code such as 220301 qualifies whatever its name, and a subject under
// another code qualifies by a name containing one of the two terms.
bool isAdvanceSubject(const QString &code, const QString &name)
{
    return code.startsWith(QLatin1String("2203")) || containsAny(name, {QStringLiteral("预收"), QStringLiteral("合同负债")});
}

// One advance row's figures for the month.
struct AdvanceRow {
    QString className;
    double opening = 0;
    double newAdvance = 0; // received in the month: the credit side
    double ending = 0;
    double recognized = 0; // released in the month: the debit side
};

AdvanceRow advanceRowOf(const SubjectBalanceRow &row)
{
    const double openingCredit = std::abs(row.openingCredit - row.openingDebit);
    // Takes the distance between the two opening sides, so credit 900 and debit 100 give 800. When
    // the sides cancel out, a credit side above the tolerance is used as it stands.
    const double opening = openingCredit > zeroTolerance ? openingCredit : row.openingCredit > zeroTolerance ? row.openingCredit : 0;
    return {.className = row.name,
            .opening = opening,
            .newAdvance = row.periodCredit,
            .ending = std::abs(rowNet(row)),
            .recognized = row.periodDebit};
}

// Debits of advance subjects in the month's vouchers that also credit revenue; a refund, which
// credits no revenue, releases nothing.
double recognizedFromVouchers(const LedgerCheckContext &context)
{
    double recognized = 0;
    for (const MonthVoucher &voucher : context.vouchers()) {
        // A voucher qualifies as a whole: one credit line on revenue is enough for all its advance
        // debits to count. Debit advance 500 against credit revenue 500 adds 500; debit advance
        // 200 against a bank credit adds nothing.
        const bool creditsRevenue = std::any_of(voucher.entries.begin(), voucher.entries.end(), [](const MonthVoucherLine &line) {
            return line.classSide == 1 && CheckRoutines::isRevenueCredit(line);
        });
        if (!creditsRevenue)
            continue;
        for (const MonthVoucherLine &line : voucher.entries) {
            if (line.classSide == 0 && isAdvanceSubject(line.classId, line.className))
                recognized += CheckRoutines::entryAmt(line);
        }
    }
    return recognized;
}

} // namespace

AgentStepLocalResult prepaidStuck(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("prepaid_stuck");
    // A subject is taken by code prefix or by name. The helper drops parent subjects and rows
    // without a balance, so what is left can be counted directly.
    const std::vector<AgedItems::AgedEntry> stuck
        = AgedItems::balanceEntries(context.balances(), context.period(), [](const SubjectBalanceRow &row) {
              return row.classId.startsWith(QLatin1String("1123")) || row.name.contains(QStringLiteral("预付"));
          });
    if (stuck.empty())
        return context.noDataAnswer(check, QStringLiteral("暂无预付账款挂账"));

    const CheckRoutines::ShownFindings shown = CheckRoutines::shownFindings(
        stuck, 15,
        [](const AgedItems::AgedEntry &entry) -> QString {
            return QStringLiteral("· ") + entry.name + QLatin1Char(' ') + twoDecimalText(entry.amount) + QStringLiteral(" 元");
        },
        [](const AgedItems::AgedEntry &entry) {
            return OrderedJsonMap{{"class_name", entry.name}, {"ending", roundedToCents(entry.amount)}};
        });
    // The count is that of all entries found, not of the lines listed below it.
    const QString message = context.periodZh() + QStringLiteral("仍有预付挂账 ") + QString::number(stuck.size())
        + QStringLiteral(" 项（可能只有付款未费用化）：\n") + shown.lines.join(u'\n') + QStringLiteral("\n建议核对是否已收票/已入成本费用。");
    return LedgerCheckContext::answer(message, {{"check", check}, {"hit_count", qint64(stuck.size())}, {"hits", shown.hits}});
}

AgentStepLocalResult advanceProgress(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("advance_progress");
    const std::vector<SubjectBalanceRow> &rows = context.balances();
    // Built from the whole table before the filter, because whether a subject is a leaf depends on
    // the other codes.
    const CheckRoutines::LeafCodes leaves(rows);
    AdvanceRow total;
    std::vector<AdvanceRow> hits;
    for (const SubjectBalanceRow &row : rows) {
        // Parent rows are left out so that their amounts are not added on top of those of their
        // children.
        if (!isAdvanceSubject(row.classId, row.name) || !leaves.isLeaf(row.classId))
            continue;
        const AdvanceRow advance = advanceRowOf(row);
        total.opening += advance.opening;
        total.newAdvance += advance.newAdvance;
        total.ending += advance.ending;
        total.recognized += advance.recognized;
        // A row is listed when it has an ending balance or moved in the month. The totals above
        // take in each leaf row, listed or not.
        if (advance.ending > zeroTolerance || advance.recognized > zeroTolerance || advance.newAdvance > zeroTolerance)
            hits.push_back(advance);
    }
    // Fallback for a table without advance debits. Only the total is replaced; the single hits
    // keep the debit figure of their own row.
    if (std::abs(total.recognized) < zeroTolerance)
        total.recognized = recognizedFromVouchers(context);

    // No data means that all four totals are empty. An advance released in full ends at zero but
    // still has an opening or a release, and so is reported.
    if (!carriesBalance(total.ending) && !carriesBalance(total.opening) && !carriesBalance(total.recognized) && !carriesBalance(total.newAdvance))
        return context.noDataAnswer(check, QStringLiteral("暂无预收/合同负债可看确认进度"));

    // Stays empty when there is no base to divide by. Otherwise opening 1000, new advances 500 and
    // releases of 600 give 600 / 1500, or 40 %.
    std::optional<double> progress;
    if (carriesBalance(total.opening + total.newAdvance))
        progress = total.recognized / (total.opening + total.newAdvance) * 100;
    // Largest ending balance first, since the lists below are cut. The stable sort keeps equal
    // balances in table order.
    std::stable_sort(hits.begin(), hits.end(), [](const AdvanceRow &a, const AdvanceRow &b) { return a.ending > b.ending; });

    QStringList lines;
    OrderedJsonList shownHits;
    // The data carries up to 12 hits and the message text only the first 10 of them.
    for (size_t i = 0; i < hits.size() && i < 12; ++i) {
        const AdvanceRow &hit = hits[i];
        if (i < 10) {
            lines << QStringLiteral("· ") + hit.className + QStringLiteral("：期初 ") + twoDecimalText(hit.opening) + QStringLiteral("，本期确认 ")
                    + twoDecimalText(hit.recognized) + QStringLiteral("，期末 ") + twoDecimalText(hit.ending);
        }
        shownHits.push_back(OrderedJsonMap{{"class_name", hit.className},
                                           {"opening", roundedToCents(hit.opening)},
                                           {"ending", roundedToCents(hit.ending)},
                                           {"recognized", roundedToCents(hit.recognized)},
                                           {"new_advance", roundedToCents(hit.newAdvance)}});
    }
    // The explicit QString gives both arms of the conditional one type, even where string
    // concatenation yields a builder object.
    const QString progressText = progress
        ? QString(QStringLiteral("约确认 ") + CheckRoutines::fixedText(*progress, 1) + QStringLiteral("%（相对期初+本期新增）"))
        : QStringLiteral("无法算进度比例");
    const QString message = context.periodZh() + QStringLiteral("预收/合同负债确认进度：期初 ") + twoDecimalText(total.opening)
        + QStringLiteral("，本期新增 ") + twoDecimalText(total.newAdvance) + QStringLiteral("，本期确认收入（冲减预收） ")
        + twoDecimalText(total.recognized) + QStringLiteral("，期末余额 ") + twoDecimalText(total.ending) + QStringLiteral("。") + progressText
        + QStringLiteral("。\n") + lines.join(u'\n') + QStringLiteral("\n说明：以预收借方发生额近似「确认收入」，正式履约进度以合同为准。");
    // hit_count is a flag here: 1 while an ending balance remains, otherwise 0, whatever the
    // length of hits. progress_pct is an empty value when no ratio could be formed.
    return LedgerCheckContext::answer(message, {{"check", check},
                                                {"opening", roundedToCents(total.opening)},
                                                {"new_advance", roundedToCents(total.newAdvance)},
                                                {"recognized", roundedToCents(total.recognized)},
                                                {"ending", roundedToCents(total.ending)},
                                                {"progress_pct", progress ? OrderedJsonValue(roundedToCents(*progress)) : OrderedJsonValue()},
                                                {"hit_count", total.ending > zeroTolerance ? 1 : 0},
                                                {"hits", shownHits}});
}

} // namespace AdvanceRecognitionChecks
