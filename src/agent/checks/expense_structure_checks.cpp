/*
 * Compares a month's selling, administrative and finance expenses with revenue, ranks expense
 * subjects by their share of it, and splits selling and administrative spending by department. The
 * ratio starts from the income statement and falls back to voucher lines, the subject shares use
 * the debit side of the balances, and the department table uses voucher lines alone. The ratio
 * fallback and the department table share the same line tests, so changing a test moves both. Sums
 * and divisions use unrounded amounts; rounding comes when a row or an answer is built.
 */
#include "agent/checks/expense_structure_checks.h"

#include "agent/checks/check_context.h"
#include "agent/checks/check_routines.h"
#include "util/agent_answer_text.h"
#include "util/amount.h"
#include "util/period_util.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace ExpenseStructureChecks {

namespace {

using CheckRoutines::fixedText;
using CheckRoutines::startsWithAnyCode;
using CheckRoutines::zeroTolerance;

// Absorbs the tiny remainders that floating-point sums leave, so a total that should cancel out is
// not used as a divisor.
bool expenseIsZero(double value)
{
    return std::abs(value) < zeroTolerance;
}

// Either the subject code or the subject name is enough, so a line with an unfamiliar code still
// counts when its name contains the expense title. A line can therefore pass more than one of
// these tests, and callers depend on asking about selling first.
bool isSellingLine(const MonthVoucherLine &line)
{
    return startsWithAnyCode(line.classId, {"5601", "6601"}) || line.className.contains(QStringLiteral("销售费用"));
}

bool isAdminLine(const MonthVoucherLine &line)
{
    return startsWithAnyCode(line.classId, {"5602", "6602"}) || line.className.contains(QStringLiteral("管理费用"));
}

bool isFinanceLine(const MonthVoucherLine &line)
{
    return startsWithAnyCode(line.classId, {"5603", "6603"}) || line.className.contains(QStringLiteral("财务费用"));
}

// Joins the three line tests for balance rows, where the kind of expense does not matter. Keep its
// codes and names in step with them, or the subject shares will cover other subjects than the
// ratio does.
bool isExpenseShareRow(const SubjectBalanceRow &row)
{
    return startsWithAnyCode(row.classId, {"5601", "5602", "5603", "6601", "6602", "6603"}) || row.name.contains(QStringLiteral("销售费用"))
        || row.name.contains(QStringLiteral("管理费用")) || row.name.contains(QStringLiteral("财务费用"));
}

struct StatedExpenses {
    double revenue = 0;
    double sale = 0;
    double admin = 0;
    double fin = 0;
};

// The braces fill the struct by position, so these four calls must stay in the order in which the
// fields are declared: revenue, selling, administrative, finance.
StatedExpenses statedExpenses(const std::vector<IncomeStatementLine> &lines)
{
    return {CheckRoutines::lineAmount(lines, {QStringLiteral("营业收入"), QStringLiteral("主营业务收入")}),
            CheckRoutines::lineAmount(lines, {QStringLiteral("销售费用")}),
            CheckRoutines::lineAmount(lines, {QStringLiteral("管理费用")}),
            CheckRoutines::lineAmount(lines, {QStringLiteral("财务费用")})};
}

// The department a selling or administrative line is booked for: named in the line's and the
// voucher's summaries, else the last part of the subject name, else none.
QString departmentOf(const MonthVoucherLine &line, const MonthVoucher &voucher)
{
    // Two to twelve Chinese characters must stand before the ending, so "销售部" matches and a lone
    // "部" does not.
    static const QRegularExpression inSummary(QStringLiteral("([\\x{4e00}-\\x{9fff}]{2,12}(?:部|中心|组|处|团队))"));
    static const QRegularExpression departmentEnd(QStringLiteral("(部|中心|组|处|团队)$"));
    // The line's summary is put first and the leftmost match is taken, so a department named on
    // the line comes before one named on the voucher.
    const QRegularExpressionMatch match = inSummary.match(line.resume + voucher.resume);
    if (match.hasMatch())
        return match.captured(1);
    // The dash needs text on both sides. "销售费用-市场部" gives "市场部", while the tail of "管理费用-办公费" has
    // no department ending and falls through to the placeholder.
    const qsizetype dash = line.className.lastIndexOf(QLatin1Char('-'));
    if (dash > 0 && dash < line.className.size() - 1) {
        const QString tail = line.className.mid(dash + 1).trimmed();
        if (departmentEnd.match(tail).hasMatch())
            return tail;
    }
    // deptExpense compares against this same text to decide on its hint, so both must change
    // together.
    return QStringLiteral("未标注部门");
}

} // namespace

// Adds up debits only for expenses. A credit on an expense subject, such as the month-end transfer
// to profit, is skipped and not subtracted, because otherwise a closed month would come out near
// zero.
VoucherExpenses periodExpenseFromVouchers(const LedgerCheckContext &context, const QString &period)
{
    VoucherExpenses sums;
    for (const MonthVoucher &voucher : context.vouchers(period)) {
        for (const MonthVoucherLine &line : voucher.entries) {
            // Has to run before the side test below, which drops the credit lines that carry
            // revenue.
            if (line.classSide == 1 && CheckRoutines::isRevenueCredit(line))
                sums.rev += CheckRoutines::entryAmt(line);
            if (line.classSide != 0)
                continue;
            // The chain puts a line into one sum at the most. A line with code 6602 whose name
            // contains "销售费用" counts as selling, and is not added again as administrative.
            if (isSellingLine(line))
                sums.sale += CheckRoutines::entryAmt(line);
            else if (isAdminLine(line))
                sums.admin += CheckRoutines::entryAmt(line);
            else if (isFinanceLine(line))
                sums.fin += CheckRoutines::entryAmt(line);
        }
    }
    return sums;
}

AgentStepLocalResult expenseRatio(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("expense_ratio");
    StatedExpenses month = statedExpenses(context.incomeStatement(context.period(), ReportGranularity::month).lines);
    // The fallback is all or nothing: one stated expense is enough to keep the statement's figures
    // for the three of them, zeros included. Filling single gaps from vouchers would mix two
    // sources within one total.
    if (expenseIsZero(month.sale) && expenseIsZero(month.admin) && expenseIsZero(month.fin)) {
        const VoucherExpenses booked = periodExpenseFromVouchers(context, context.period());
        month.sale = booked.sale;
        month.admin = booked.admin;
        month.fin = booked.fin;
    }
    // Revenue falls back on its own, so stated expenses may be divided by revenue taken from
    // vouchers.
    if (expenseIsZero(month.revenue)) {
        const double booked = periodExpenseFromVouchers(context, context.period()).rev;
        if (std::abs(booked) > zeroTolerance)
            month.revenue = booked;
    }
    if (expenseIsZero(month.revenue) && expenseIsZero(month.sale) && expenseIsZero(month.admin) && expenseIsZero(month.fin))
        return context.noDataAnswer(check, QStringLiteral("暂无期间费用/收入数据"));

    const double total = month.sale + month.admin + month.fin;
    const bool hasRevenue = !expenseIsZero(month.revenue);
    // Without revenue the ratio is reported as 0 while the text shows "-". The answer's ratio is a
    // fraction: 0.41 there reads as 41.00% in the text.
    const double ratio = hasRevenue ? total / month.revenue : 0;
    const auto share = [&](double amount) -> QString {
        return hasRevenue ? fixedText(amount / month.revenue * 100, 2) + QStringLiteral("%") : QStringLiteral("-");
    };

    QString note;
    // Strictly above 0.4: expenses of 41,000 on revenue of 100,000 give 0.41 and bring the hint,
    // 40,000 give exactly 0.4 and do not.
    if (std::abs(month.revenue) > zeroTolerance && ratio > 0.4)
        note = QStringLiteral("\n提示：三费占收入超过 40%，建议结合业务看看是否偏高。");
    else if (!hasRevenue && std::abs(total) > zeroTolerance)
        note = QStringLiteral("\n提示：本期几乎没有营业收入，期间费用占比暂无法按收入计算。");

    // The earlier month is read from its income statement only, with no voucher fallback. When
    // that statement shows neither revenue nor expenses, the comparison is left out.
    const QString previous = PeriodUtil::shift(context.period(), -1);
    const StatedExpenses before = statedExpenses(context.incomeStatement(previous, ReportGranularity::month).lines);
    const double beforeTotal = before.sale + before.admin + before.fin;
    if (std::abs(before.revenue) > zeroTolerance || std::abs(beforeTotal) > zeroTolerance) {
        note += QStringLiteral("\n对比 ") + AgentAnswerText::periodZh(previous) + QStringLiteral("：三费合计 ") + fixedText(beforeTotal, 2)
            + QStringLiteral(" 元，占收入 ")
            + (expenseIsZero(before.revenue) ? QStringLiteral("-") : fixedText(beforeTotal / before.revenue * 100, 2) + QStringLiteral("%"))
            + QStringLiteral("。");
    }

    const QString message = context.periodZh() + QStringLiteral("营业收入 ") + fixedText(month.revenue, 2) + QStringLiteral(" 元；销售费用 ")
        + fixedText(month.sale, 2) + QStringLiteral("（") + share(month.sale) + QStringLiteral("），管理费用 ") + fixedText(month.admin, 2)
        + QStringLiteral("（") + share(month.admin) + QStringLiteral("），财务费用 ") + fixedText(month.fin, 2) + QStringLiteral("（")
        + share(month.fin) + QStringLiteral("）；三费合计 ") + fixedText(total, 2) + QStringLiteral(" 元，占收入 ") + share(total)
        + QStringLiteral("。") + note;
    return LedgerCheckContext::answer(message, {{"check", check},
                                                {"revenue", roundedToCents(month.revenue)},
                                                {"selling", roundedToCents(month.sale)},
                                                {"admin", roundedToCents(month.admin)},
                                                {"finance", roundedToCents(month.fin)},
                                                {"total", roundedToCents(total)},
                                                {"ratio", CheckRoutines::roundedTo(ratio, 4)}});
}

AgentStepLocalResult expenseShare(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("expense_share");
    const double threshold = CheckArgs::decimal(context.args(), QStringLiteral("threshold_pct"), 5, 1, 50);
    double revenue = CheckRoutines::lineAmount(context.incomeStatement(context.period(), ReportGranularity::month).lines,
                                               {QStringLiteral("营业收入"), QStringLiteral("主营业务收入")});
    // Only the divisor is replaced here; the expense amounts below still come from the balances.
    if (expenseIsZero(revenue))
        revenue = context.periodRevCostFromVouchers(context.period()).rev;
    const bool hasRevenue = !expenseIsZero(revenue);

    struct ExpenseSubject {
        QString code;
        QString name;
        double amount = 0;   // rounded
        double sharePct = 0; // rounded
    };
    const std::vector<SubjectBalanceRow> &rows = context.balances();
    // A parent subject's balance normally includes its children, so only leaves are counted. If
    // 5602 and its child 560201 both show 300, adding both would give 600.
    const CheckRoutines::LeafCodes leaves(rows);
    std::vector<ExpenseSubject> subjects;
    double expenseTotal = 0;
    for (const SubjectBalanceRow &row : rows) {
        // The period debit is used, not the closing balance, which the transfer to profit would
        // have emptied.
        if (!isExpenseShareRow(row) || !leaves.isLeaf(row.classId) || expenseIsZero(row.periodDebit))
            continue;
        // With no revenue the shares are 0, and the stable sort then leaves the subjects in
        // balance order.
        const double sharePct = hasRevenue ? row.periodDebit / revenue * 100 : 0;
        subjects.push_back({row.classId, row.name, roundedToCents(row.periodDebit), roundedToCents(sharePct)});
        expenseTotal += row.periodDebit;
    }
    if (subjects.empty())
        return context.noDataAnswer(check, QStringLiteral("暂无期间费用科目可算占比"));

    std::stable_sort(subjects.begin(), subjects.end(), [](const ExpenseSubject &a, const ExpenseSubject &b) { return a.sharePct > b.sharePct; });
    std::vector<ExpenseSubject> findings;
    // Works on the share already rounded to two decimals, so 4.996% becomes 5.00 and reaches a
    // threshold of 5.
    std::copy_if(subjects.begin(), subjects.end(), std::back_inserter(findings),
                 [threshold](const ExpenseSubject &s) { return s.sharePct >= threshold; });
    // When no subject reaches the threshold, up to eight of the top-ranked ones are shown for
    // orientation. They do not become findings: hit_count can be 0 while hits has entries.
    std::vector<ExpenseSubject> shown = findings;
    if (shown.empty())
        shown.assign(subjects.begin(), subjects.begin() + std::min<size_t>(8, subjects.size()));

    const QString thresholdText = fixedText(threshold, 0);
    QString message = hasRevenue
        ? QString(context.periodZh() + QStringLiteral("费用科目占收入（阈值 ≥") + thresholdText + QStringLiteral("%）：费用合计 ") + fixedText(expenseTotal, 2)
            + QStringLiteral(" 元，约占收入 ") + fixedText(expenseTotal / revenue * 100, 2) + QStringLiteral("%。"))
        : context.periodZh() + QStringLiteral("本期几乎无收入，下列为费用发生额（无法算占比）：");
    if (findings.empty() && hasRevenue)
        message += QStringLiteral("\n未发现单科超过 ") + thresholdText + QStringLiteral("% 的科目，下列为占比最高的几项。");
    OrderedJsonList hits;
    for (const ExpenseSubject &s : shown) {
        message += QStringLiteral("\n· ") + s.name + QStringLiteral("(") + s.code + QStringLiteral(") ") + fixedText(s.amount, 2)
            + QStringLiteral(" 元，占收入 ") + fixedText(s.sharePct, 2) + QStringLiteral("%");
        // Limits the structured list to 15 entries; the message above still names every shown
        // subject.
        if (hits.size() < 15)
            hits.push_back(OrderedJsonMap{{"class_id", s.code}, {"class_name", s.name}, {"amount", s.amount}, {"share_pct", s.sharePct}});
    }
    return LedgerCheckContext::answer(message, {{"check", check},
                                                {"revenue", roundedToCents(revenue)},
                                                {"expense_total", roundedToCents(expenseTotal)},
                                                {"threshold_pct", threshold},
                                                {"hit_count", qint64(findings.size())},
                                                {"hits", std::move(hits)}});
}

AgentStepLocalResult deptExpense(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("dept_expense");
    struct Department {
        QString name;
        double sale = 0;
        double admin = 0;
    };
    // A plain list searched by name keeps departments in the order they first appear, and the
    // stable sort below retains that order for equal totals.
    std::vector<Department> departments;
    for (const MonthVoucher &voucher : context.vouchers()) {
        for (const MonthVoucherLine &line : voucher.entries) {
            if (line.classSide != 0)
                continue;
            // The selling test decides the column, so a line that passes both tests lands under
            // selling.
            const bool selling = isSellingLine(line);
            if (!selling && !isAdminLine(line))
                continue;
            const QString name = departmentOf(line, voucher);
            auto found = std::find_if(departments.begin(), departments.end(), [&name](const Department &d) { return d.name == name; });
            // Growing the vector can invalidate iterators, so the one returned by insert must
            // replace the old one before the amount is added.
            if (found == departments.end())
                found = departments.insert(departments.end(), Department{name});
            (selling ? found->sale : found->admin) += CheckRoutines::entryAmt(line);
        }
    }
    if (departments.empty())
        return context.noDataAnswer(check, QStringLiteral("暂无按部门可汇总的销售/管理费用"));

    std::stable_sort(departments.begin(), departments.end(),
                     [](const Department &a, const Department &b) { return a.sale + a.admin > b.sale + b.admin; });
    const CheckRoutines::ShownFindings shown = CheckRoutines::shownFindings(
        departments, 12,
        [](const Department &d) -> QString {
            return d.name + QStringLiteral("：销售 ") + fixedText(d.sale, 2) + QStringLiteral("，管理 ") + fixedText(d.admin, 2);
        },
        [](const Department &d) {
            return OrderedJsonMap{{"dept", d.name}, {"sale", roundedToCents(d.sale)}, {"admin", roundedToCents(d.admin)}};
        });
    QString message = LedgerCheckContext::withFindingLines(context.periodZh() + QStringLiteral("各部门费用汇总"), shown.lines);
    // The hint appears only if the placeholder is the sole group. As soon as one real department
    // turns up, the table is useful without it.
    if (departments.size() == 1 && departments.front().name == QStringLiteral("未标注部门"))
        message += QStringLiteral("\n提示：摘要/科目未标注部门时，已按「未标注部门」汇总；可在摘要写「销售部/财务部」便于归集。");
    // hit_count is the number of departments found, taken before the list is shortened for
    // display.
    return LedgerCheckContext::answer(message, {{"check", check}, {"hit_count", qint64(departments.size())}, {"hits", shown.hits}});
}

} // namespace ExpenseStructureChecks
