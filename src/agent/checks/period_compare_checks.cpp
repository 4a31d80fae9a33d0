/*
 * Sets a month's profit and cost figures against other periods: income statement lines against the
 * month before, expense accounts against the same month a year earlier, and monthly profits over a
 * look-back to find a run of losses. The two comparisons share one path: comparedFigure computes
 * the change, a threshold keeps the notable ones, sortByChange orders them and shownFindings turns
 * them into text lines and summary records. The loss check uses none of that and counts months
 * instead. An empty result still gives an answer, whose wording tells no notable change from no
 * data.
 */
#include "agent/checks/period_compare_checks.h"

#include "agent/checks/check_context.h"
#include "agent/checks/check_routines.h"
#include "util/agent_answer_text.h"
#include "util/amount.h"
#include "util/period_util.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <optional>

namespace PeriodCompareChecks {

namespace {

using CheckRoutines::fixedText;
using CheckRoutines::zeroTolerance;

// One compared figure: the amounts as read, the rounded change and, when the earlier amount is not
// zero, the rounded change in percent.
struct ComparedFigure {
    QString name;
    // Filled only by expenseYoy; the income statement lines of periodCompare leave it empty.
    QString code;
    double current = 0;
    double previous = 0;
    double delta = 0;
    std::optional<double> pct;
};

// Both comparisons build their figures here, so delta and pct are rounded in the same way before
// the thresholds are applied.
ComparedFigure comparedFigure(QString name, double current, double previous)
{
    ComparedFigure figure{.name = std::move(name), .current = current, .previous = previous};
    figure.delta = CheckRoutines::roundedTo(current - previous, 2);
    // Dividing by the absolute value keeps the sign of the change. From -200 to 100 the delta is
    // 300 and pct is 150; dividing by -200 would show an improvement as a fall. With an earlier
    // amount near zero, pct stays unset.
    if (std::abs(previous) >= zeroTolerance)
        figure.pct = CheckRoutines::roundedTo((current - previous) / std::abs(previous) * 100, 2);
    return figure;
}

// An unknown percentage becomes null, so that a reader of the summary does not take it for an
// unchanged figure.
OrderedJsonValue pctValue(const std::optional<double> &pct)
{
    return pct ? OrderedJsonValue(*pct) : OrderedJsonValue(nullptr);
}

// Largest |pct| first (an absent pct counts as `absentPct`), equal ones by the larger |delta|;
// equal keys keep their order.
void sortByChange(std::vector<ComparedFigure> &figures, double absentPct)
{
    // Sizes are compared without their sign, so a fall of 50 percent comes before a rise of 40.
    std::stable_sort(figures.begin(), figures.end(), [absentPct](const ComparedFigure &a, const ComparedFigure &b) {
        const double pa = a.pct ? std::abs(*a.pct) : absentPct;
        const double pb = b.pct ? std::abs(*b.pct) : absentPct;
        if (pa != pb)
            return pa > pb;
        return std::abs(a.delta) > std::abs(b.delta);
    });
}

// The labels double as search keys for the income statement and as names in the answer. Any focus
// that is not listed, including the default "all", gets the full set of six.
QStringList comparedLabels(const QString &focus)
{
    if (focus == QStringLiteral("revenue") || focus == QStringLiteral("income"))
        return {QStringLiteral("营业收入"), QStringLiteral("营业成本"), QStringLiteral("净利润")};
    if (focus == QStringLiteral("expense"))
        return {QStringLiteral("销售费用"), QStringLiteral("管理费用"), QStringLiteral("财务费用"), QStringLiteral("营业成本")};
    return {QStringLiteral("营业收入"), QStringLiteral("营业成本"), QStringLiteral("销售费用"),
            QStringLiteral("管理费用"), QStringLiteral("财务费用"), QStringLiteral("净利润")};
}

// The revenue sentence that leads the findings: the first one about revenue, when it changed.
QString revenueSentence(const std::vector<ComparedFigure> &findings)
{
    // Returns at the first name with 收入, and an empty text when there is none, as with the
    // "expense" focus, whose labels contain no revenue.
    for (const ComparedFigure &figure : findings) {
        if (!figure.name.contains(QStringLiteral("收入")))
            continue;
        // The delta is already rounded to cents, so comparing it with exactly 0 works.
        if (figure.delta == 0)
            return {};
        const bool fell = figure.delta < 0;
        QString sentence = (fell ? QStringLiteral("通俗说：本期收入比上月少了 ") : QStringLiteral("通俗说：本期收入比上月多了 "))
            + fixedText(std::abs(figure.delta), 2) + QStringLiteral(" 元");
        // Left out when the month before had no revenue, since there is no percentage then.
        if (figure.pct)
            sentence += (fell ? QStringLiteral("（约降 ") : QStringLiteral("（约增 ")) + fixedText(std::abs(*figure.pct), 1) + QStringLiteral("%）");
        return sentence + QStringLiteral("。\n");
    }
    return {};
}

// Matches by code prefix, so 560201 counts under 5602, or else by name, for ledgers that number
// these accounts differently. Parent accounts match too; expenseYoy removes them with its leaf
// test.
bool isExpenseRow(const SubjectBalanceRow &row)
{
    static const QStringList codes{QStringLiteral("5601"), QStringLiteral("5602"), QStringLiteral("5603"),
                                   QStringLiteral("5401"), QStringLiteral("5402"), QStringLiteral("6601"),
                                   QStringLiteral("6602"), QStringLiteral("6603"), QStringLiteral("6401")};
    static const QStringList names{QStringLiteral("销售费用"), QStringLiteral("管理费用"), QStringLiteral("财务费用"),
                                   QStringLiteral("营业成本"), QStringLiteral("主营业务成本")};
    for (const QString &code : codes) {
        if (row.classId.startsWith(code))
            return true;
    }
    for (const QString &name : names) {
        if (row.name.contains(name))
            return true;
    }
    return false;
}

} // namespace

// Reads both months' income statements, compares the lines chosen by the focus and reports those
// that pass a threshold, led by a plain sentence on revenue if that is among them.
AgentStepLocalResult periodCompare(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("period_compare");
    const QString previous = PeriodUtil::shift(context.period(), -1);
    const QString focus = CheckArgs::text(context.args(), QStringLiteral("focus"), QStringLiteral("all"));
    const std::vector<IncomeStatementLine> &now = context.incomeStatement(context.period(), ReportGranularity::month).lines;
    const std::vector<IncomeStatementLine> &before = context.incomeStatement(previous, ReportGranularity::month).lines;

    // These flags are updated before a line can be skipped. They serve only the empty case, where
    // they separate two quiet months from two months without figures.
    bool nowHasData = false;
    bool beforeHasData = false;
    std::vector<ComparedFigure> findings;
    for (const QString &label : comparedLabels(focus)) {
        const double current = CheckRoutines::lineAmount(now, {label});
        const double earlier = CheckRoutines::lineAmount(before, {label});
        nowHasData = nowHasData || std::abs(current) > zeroTolerance;
        beforeHasData = beforeHasData || std::abs(earlier) > zeroTolerance;
        if (std::abs(current) < zeroTolerance && std::abs(earlier) < zeroTolerance)
            continue;
        const ComparedFigure figure = comparedFigure(label, current, earlier);
        // One condition is enough. From 200 to 230 is 15 percent and counts; from 50000 to 51000
        // is only 2 percent but reaches 1000. With the "revenue" focus a revenue drop from 5000 to
        // 4850 counts as well, though it is 3 percent and 150.
        const bool finding = (figure.pct && std::abs(*figure.pct) >= 10) || std::abs(figure.delta) >= 1000
            || (focus == QStringLiteral("revenue") && label.contains(QStringLiteral("收入")) && figure.delta < -100);
        if (finding)
            findings.push_back(figure);
    }

    const QString periodZh = context.periodZh();
    const QString previousZh = AgentAnswerText::periodZh(previous);
    if (findings.empty()) {
        // Figures in either month are enough to say that nothing notable changed.
        const QString message = nowHasData || beforeHasData
            ? periodZh + QStringLiteral("相对 ") + previousZh + QStringLiteral("，主要损益项目暂无显著异动（阈值：变动≥10% 或金额差≥1000 元）。")
            : context.empty(periodZh + QStringLiteral("与 ") + previousZh + QStringLiteral(" 暂无利润表数据可对比"));
        return LedgerCheckContext::answer(message, {{"check", check}, {"hit_count", 0}, {"focus", focus}});
    }

    // With 0 for an absent percentage, a line that had no amount last month comes after all lines
    // with a percentage other than 0, however large its amount.
    sortByChange(findings, 0);
    const CheckRoutines::ShownFindings shown = CheckRoutines::shownFindings(
        findings, 8,
        [](const ComparedFigure &f) -> QString {
            return f.name + QStringLiteral("：本期 ") + fixedText(f.current, 2) + QStringLiteral("，上期 ") + fixedText(f.previous, 2)
                + QStringLiteral("，差异 ") + fixedText(f.delta, 2)
                + (f.pct ? QStringLiteral("，约 ") + fixedText(*f.pct, 1) + QStringLiteral("%") : QStringLiteral("（上期为 0，无法算比例）"));
        },
        [](const ComparedFigure &f) {
            return OrderedJsonMap{{"name", f.name}, {"current", f.current}, {"previous", f.previous}, {"delta", f.delta}, {"pct", pctValue(f.pct)}};
        });
    // The revenue sentence ends with a line break, so it stands on its own line above the
    // headline; when empty it leaves no gap.
    const QString headline = revenueSentence(findings) + periodZh + QStringLiteral("相对 ") + previousZh + QStringLiteral(" 的费用/收入异动");
    return LedgerCheckContext::answer(LedgerCheckContext::withFindingLines(headline, shown.lines),
                                      {{"check", check},
                                       {"hit_count", qint64(findings.size())},
                                       {"focus", focus},
                                       {"previous_period", previous},
                                       {"hits", shown.hits}});
}

// Counts the unbroken run of loss months from the current month backwards, and separately all loss
// months in the look-back. Profits of -10, -20, 5 and -3, newest first, give a streak of 2 and 3
// loss months.
AgentStepLocalResult consecutiveLoss(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("consecutive_loss");
    // Defaults to 12 months, within 3 to 24.
    const int lookback = CheckArgs::integer(context.args(), QStringLiteral("lookback"), 12, 3, 24);

    struct MonthProfit {
        QString period;
        double profit = 0; // rounded
        bool loss = false;
    };
    std::vector<MonthProfit> months;
    // The loss is judged on the profit as read, before it is rounded. The order of lookBack is
    // kept, and the streak below needs the newest month first.
    for (const LedgerCheckContext::MonthProfitRevCost &month : context.lookBack(lookback))
        months.push_back({month.period, roundedToCents(month.profit), month.profit < -zeroTolerance});

    // Also true for an empty list, so the code below has at least one month to work with.
    if (std::all_of(months.begin(), months.end(), [](const MonthProfit &m) { return std::abs(m.profit) < zeroTolerance; })) {
        return LedgerCheckContext::answer(
            context.empty(QStringLiteral("近 ") + QString::number(lookback) + QStringLiteral(" 个月暂无足够利润数据判断是否连续亏损")),
            {{"check", check}, {"hit_count", 0}, {"streak", 0}});
    }

    int streak = 0;
    // Stops at the first month without a loss. The bound is lookback and not the size of the list,
    // so lookBack has to return one entry for each month asked for.
    while (streak < lookback && months[size_t(streak)].loss)
        ++streak;
    const int lossMonths = int(std::count_if(months.begin(), months.end(), [](const MonthProfit &m) { return m.loss; }));

    QString status;
    if (streak >= 3) {
        status = QStringLiteral("截至当前已连续亏损 ") + QString::number(streak) + QStringLiteral(" 个月，需要重点关注收入与费用。");
    } else if (streak == 2) {
        status = QStringLiteral("已连续亏损 2 个月，建议盯一下下月能否扭亏。");
    } else if (streak == 1) {
        // A streak of 1 means that the month before was checked and showed no loss: the look-back
        // is at least 3 months, so the run cannot have ended for lack of months.
        status = QStringLiteral("本月亏损，但尚未形成连续亏损（上月未亏或持平）。");
    } else {
        status = QStringLiteral("当前月末未处于连续亏损状态");
        // Earlier losses are still mentioned, so that one good month does not hide them.
        if (lossMonths >= 1)
            status += QStringLiteral("（近 ") + QString::number(lookback) + QStringLiteral(" 个月中有 ") + QString::number(lossMonths)
                + QStringLiteral(" 个月亏损）");
        status += QStringLiteral("。");
    }

    QStringList recent;
    OrderedJsonList records;
    for (const MonthProfit &m : months) {
        // The text lists the first six months only, while the records in the summary hold them
        // all.
        if (recent.size() < 6) {
            const QString mark = m.profit > zeroTolerance ? QStringLiteral("盈") : m.profit < -zeroTolerance ? QStringLiteral("亏") : QStringLiteral("平");
            recent << AgentAnswerText::periodZh(m.period) + QLatin1Char(' ') + mark + QLatin1Char(' ') + fixedText(m.profit, 2);
        }
        records.push_back(OrderedJsonMap{{"period", m.period}, {"profit", m.profit}, {"loss", m.loss}});
    }
    const QString message = context.periodZh() + QStringLiteral("连续亏损检查（回看 ") + QString::number(lookback) + QStringLiteral(" 个月）：")
        + status + QStringLiteral("\n近况：") + recent.join(QStringLiteral("；"));
    // A single loss month is no run, so hit_count is 0 for a streak of 1 and equals the streak
    // from 2 upwards.
    return LedgerCheckContext::answer(message, {{"check", check},
                                                {"lookback", lookback},
                                                {"streak", streak},
                                                {"loss_months", lossMonths},
                                                {"hit_count", streak < 2 ? 0 : streak},
                                                {"months", std::move(records)}});
}

// Compares the debit turnover of each expense leaf account with that of the same code twelve
// months earlier.
AgentStepLocalResult expenseYoy(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("expense_yoy");
    const QString yearAgo = PeriodUtil::shift(context.period(), -12);
    const std::vector<SubjectBalanceRow> &rows = context.balances(context.period());
    const std::vector<SubjectBalanceRow> &earlierRows = context.balances(yearAgo);
    // Keyed by code and not by name, so an account that was renamed during the year still finds
    // its earlier amount.
    QHash<QString, double> earlierDebit;
    for (const SubjectBalanceRow &row : earlierRows)
        earlierDebit.insert(row.classId, row.periodDebit);

    // The leaves come from the current month's table, as does the loop below, so a code that
    // exists only in the earlier table is not compared.
    const CheckRoutines::LeafCodes leaves(rows);
    std::vector<ComparedFigure> findings;
    for (const SubjectBalanceRow &row : rows) {
        if (!isExpenseRow(row) || !leaves.isLeaf(row.classId))
            continue;
        // The debit side alone is used, because closing an expense account to profit credits it
        // and would bring a net figure close to zero.
        const double current = row.periodDebit;
        // A code unknown a year ago counts as 0, which leaves pct unset; such an account can then
        // qualify only by its amount.
        const double previous = earlierDebit.value(row.classId, 0);
        if (std::abs(current) < zeroTolerance && std::abs(previous) < zeroTolerance)
            continue;
        ComparedFigure figure = comparedFigure(row.name, current, previous);
        figure.code = row.classId;
        // The limits are higher than in periodCompare. From 1000 to 1300 is 30 percent and counts,
        // from 20000 to 23000 counts by its amount, and from 20000 to 22000 passes neither limit.
        if ((figure.pct && std::abs(*figure.pct) >= 30) || std::abs(figure.delta) >= 3000)
            findings.push_back(figure);
    }

    const QString periodZh = context.periodZh();
    const QString yearAgoZh = AgentAnswerText::periodZh(yearAgo);
    if (findings.empty()) {
        // Parent rows count here as well, since the question is only whether either month has
        // expense accounts at all.
        const bool anyExpense = std::any_of(rows.begin(), rows.end(), isExpenseRow) || std::any_of(earlierRows.begin(), earlierRows.end(), isExpenseRow);
        const QString message = anyExpense
            ? periodZh + QStringLiteral("相对 ") + yearAgoZh + QStringLiteral("，费用/成本叶子科目暂无显著同比异动（阈值：变动≥30% 或差额≥3000 元）。")
            : context.empty(periodZh + QStringLiteral("暂无费用科目可做同比"));
        return LedgerCheckContext::answer(message, {{"check", check}, {"hit_count", 0}, {"yoy_period", yearAgo}});
    }

    // With 9999 for an absent percentage, accounts without an amount a year ago come first, ahead
    // of a rise of 400 percent, and are ordered among themselves by amount. periodCompare puts
    // them last instead.
    sortByChange(findings, 9999);
    const CheckRoutines::ShownFindings shown = CheckRoutines::shownFindings(
        findings, 15,
        [](const ComparedFigure &f) -> QString {
            return f.name + QStringLiteral("(") + f.code + QStringLiteral(")：本期 ") + fixedText(f.current, 2) + QStringLiteral(" / 去年同期 ")
                + fixedText(f.previous, 2) + QStringLiteral("，差 ") + fixedText(f.delta, 2)
                + (f.pct ? QStringLiteral("，约 ") + fixedText(*f.pct, 1) + QStringLiteral("%") : QStringLiteral("（去年同期为 0）"));
        },
        [](const ComparedFigure &f) {
            // The amounts are rounded here because the figure holds them as read; delta and pct
            // were rounded when it was built.
            return OrderedJsonMap{{"class_id", f.code},
                                  {"class_name", f.name},
                                  {"current", roundedToCents(f.current)},
                                  {"previous", roundedToCents(f.previous)},
                                  {"delta", f.delta},
                                  {"pct", pctValue(f.pct)}};
        });
    // Gives the number of all findings, which can be larger than the number of lines listed below
    // it.
    const QString headline = periodZh + QStringLiteral("费用科目同比（对照 ") + yearAgoZh + QStringLiteral("）异常 ") + QString::number(findings.size())
        + QStringLiteral(" 项");
    return LedgerCheckContext::answer(LedgerCheckContext::withFindingLines(headline, shown.lines),
                                      {{"check", check}, {"yoy_period", yearAgo}, {"hit_count", qint64(findings.size())}, {"hits", shown.hits}});
}

} // namespace PeriodCompareChecks
