/*
 * Runs two checks on a month's ledger and turns the findings into a Chinese message plus ordered
 * JSON fields. The first groups voucher lines by voucher date, so that days with revenue can be
 * compared with days on which stock was credited or cost of sales debited. The second sets subject
 * balances for stock against the impairment allowance, then walks the vouchers for entries that
 * build or use that allowance. Both read everything through the context and keep no state between
 * calls.
 */
#include "agent/checks/inventory_checks.h"

#include "agent/checks/check_context.h"
#include "agent/checks/check_routines.h"
#include "local/statements/text_match.h"
#include "util/amount.h"

#include <QDate>
#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <optional>

namespace InventoryChecks {

namespace {

using CheckRoutines::entryAmt;
using CheckRoutines::rowNet;
using CheckRoutines::zeroTolerance;

// Compared with a day's summed revenue, not with single lines: two sales of 300 on one date make
// 600 and qualify. The headline prints this constant too, so text and test stay in step.
constexpr double substantialRevenue = 500;

// Codes match by prefix, so a sub-account such as 140501 counts as 1405. The name test catches
// stock accounts kept under other codes.
bool isInventoryLine(const MonthVoucherLine &line)
{
    return startsWithAny(line.classId, {QStringLiteral("1405"), QStringLiteral("1403"), QStringLiteral("1406")})
        || containsAny(line.className, {QStringLiteral("库存商品"), QStringLiteral("原材料"), QStringLiteral("发出商品")});
}

bool isAllowanceSubject(const QString &code, const QString &name)
{
    return code.startsWith(QStringLiteral("1407")) || containsAny(name, {QStringLiteral("存货跌价"), QStringLiteral("跌价准备")});
}

} // namespace

bool hasNearbyDate(const QString &date, const QSet<QString> &dates)
{
    // Comparing the raw text first lets a date that cannot be parsed still match an identical
    // entry.
    if (dates.contains(date))
        return true;
    // Qt's ISO parser expects dashes, so 2024/03/05 has to become 2024-03-05 before it can be
    // read.
    const QString text = QString(date).replace(QLatin1Char('/'), QLatin1Char('-'));
    QDate day = QDateTime::fromString(text, Qt::ISODate).date();
    if (!day.isValid())
        day = QDate::fromString(text, Qt::ISODate);
    // Without a calendar date there are no neighbours to compute, so unreadable text counts as
    // having no match.
    if (!day.isValid())
        return false;
    // Offset 0 is absent because the day itself was looked up above. addDays crosses month ends:
    // 2024-03-01 tries 2024-02-27 through 2024-03-04.
    for (int offset : {-3, -2, -1, 1, 2, 3}) {
        const QDate near = day.addDays(offset);
        // The set holds voucher dates as they were written, so each neighbour is looked up both
        // padded (2024-03-05) and unpadded (2024-3-5).
        if (dates.contains(near.toString(QStringLiteral("yyyy-MM-dd")))
            || dates.contains(QStringLiteral("%1-%2-%3").arg(near.year()).arg(near.month()).arg(near.day())))
            return true;
    }
    return false;
}

AgentStepLocalResult inventoryOut(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("inventory_out");
    const MonthVouchers &vouchers = context.vouchers();
    // Keyed by the voucher's date text, the same text that goes into issueDays, which is what lets
    // hasNearbyDate compare the two.
    QHash<QString, double> revenueOfDay;
    QSet<QString> issueDays;
    for (const MonthVoucher &voucher : vouchers) {
        for (const MonthVoucherLine &line : voucher.entries) {
            if (line.classSide == 1 && CheckRoutines::isRevenueCredit(line))
                revenueOfDay[voucher.date] += entryAmt(line);
            // Either half of the cost entry is enough: a credit on a stock account (goods leaving)
            // or a debit on cost of sales. Side 1 is credit and side 0 is debit.
            if ((line.classSide == 1 && isInventoryLine(line)) || (line.classSide == 0 && CheckRoutines::isCogsDebit(line)))
                issueDays.insert(voucher.date);
        }
    }
    if (revenueOfDay.isEmpty()) {
        return context.noDataAnswer(check, vouchers.empty() ? QStringLiteral("暂无凭证可核收入出库") : QStringLiteral("暂无收入分录可核对出库"));
    }
    // With no issue in the whole period, every substantial revenue day would be flagged. That
    // pattern fits a service business, so the answer says so with service_like and zero hits
    // instead.
    if (issueDays.isEmpty()) {
        return LedgerCheckContext::answer(
            context.periodZh() + QStringLiteral("本期未见存货出库/营业成本分录；若公司以服务收入为主，通常无需逐日匹配出库。本期收入发生日 ")
                + QString::number(revenueOfDay.size()) + QStringLiteral(" 天。"),
            {{"check", check}, {"hit_count", 0}, {"service_like", true}, {"revenue_days", qint64(revenueOfDay.size())}});
    }
    // QHash returns keys in no fixed order; sorting makes the list repeatable and, for padded
    // dates, chronological.
    QStringList days = revenueOfDay.keys();
    std::sort(days.begin(), days.end());
    QStringList flagged;
    for (const QString &day : std::as_const(days)) {
        if (CheckRoutines::reaches(revenueOfDay.value(day), substantialRevenue) && !hasNearbyDate(day, issueDays))
            flagged << day;
    }
    if (flagged.isEmpty()) {
        return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("未发现「大额收入日附近无明显出库/成本」的异常（±3 天窗口）。"),
                                          {{"check", check}, {"hit_count", 0}});
    }
    // At most 12 days are listed in the text and in "dates", while hit_count and the headline give
    // the full number.
    const QStringList shown = flagged.mid(0, 12);
    QStringList lines;
    for (const QString &day : shown)
        lines << day + QStringLiteral("（收入 ") + twoDecimalText(revenueOfDay.value(day)) + QStringLiteral("）");
    const QString headline = context.periodZh() + QStringLiteral("以下日期有实质收入（≥") + CheckRoutines::fixedText(substantialRevenue, 0)
        + QStringLiteral(" 元）但附近未见出库/成本（共 ") + QString::number(flagged.size()) + QStringLiteral(" 天）");
    return LedgerCheckContext::answer(LedgerCheckContext::withFindingLines(headline, lines),
                                      {{"check", check}, {"hit_count", qint64(flagged.size())}, {"dates", shown}});
}

// Balances supply the standing amounts and vouchers supply the period's movements. Issues are
// raised from the totals, while the voucher findings are added as supporting detail and do not
// affect hit_count.
AgentStepLocalResult invImpair(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("inv_impair");
    const std::vector<SubjectBalanceRow> &table = context.balances();
    const double inventory = CheckRoutines::leafSideSum(
        table,
        [](const SubjectBalanceRow &row) {
            // The exclusion belongs to the name branch: 存货跌价准备 contains 存货 and would otherwise be
            // added to the stock it is meant to reduce.
            return startsWithAny(row.classId, {QStringLiteral("1403"), QStringLiteral("1405"), QStringLiteral("1401"), QStringLiteral("1402")})
                || (containsAny(row.name, {QStringLiteral("库存商品"), QStringLiteral("原材料"), QStringLiteral("存货"), QStringLiteral("在产品")})
                    && !containsAny(row.name, {QStringLiteral("跌价"), QStringLiteral("减值")}));
        },
        false);
    const double allowance = CheckRoutines::leafSideSum(
        table, [](const SubjectBalanceRow &row) { return isAllowanceSubject(row.classId, row.name); }, true);

    // The pointer borrows from the context's voucher list, which must therefore outlive the
    // findings until they are formatted below.
    struct Finding {
        const MonthVoucher *voucher;
        double amount;
        QString kind;
    };
    std::vector<Finding> findings;
    double provision = 0;
    double release = 0;
    for (const MonthVoucher &voucher : context.vouchers()) {
        double provided = 0;
        double released = 0;
        bool lossDebit = false;
        for (const MonthVoucherLine &line : voucher.entries) {
            // The conditional picks which variable receives the amount: a credit raises the
            // allowance, a debit lowers it.
            if (isAllowanceSubject(line.classId, line.className))
                (line.classSide == 1 ? provided : released) += entryAmt(line);
            if (line.classSide == 0
                && containsAny(line.className, {QStringLiteral("资产减值"), QStringLiteral("存货跌价损失"), QStringLiteral("跌价损失")}))
                lossDebit = true;
        }
        const bool saysImpairment = containsAny(voucher.resume, {QStringLiteral("跌价"), QStringLiteral("减值")});
        // A credit on the allowance counts as a provision when a loss debit or the voucher's
        // summary backs it up. A voucher yields at most one finding, with provision tested first.
        if (provided > zeroTolerance && (lossDebit || saysImpairment)) {
            findings.push_back({&voucher, provided, QStringLiteral("计提")});
            provision += provided;
        } else if (released > zeroTolerance) {
            findings.push_back({&voucher, released, QStringLiteral("转回/核销")});
            release += released;
        }
    }
    // All four figures must be near zero before the check reports no data; a provision voucher
    // alone is enough to go on.
    if (std::abs(inventory) < zeroTolerance && std::abs(allowance) < zeroTolerance && std::abs(provision) < zeroTolerance
        && std::abs(release) < zeroTolerance)
        return context.noDataAnswer(check, QStringLiteral("暂无存货/跌价准备可核对"));

    QStringList issues;
    if (inventory > zeroTolerance && std::abs(allowance) < zeroTolerance)
        issues << QStringLiteral("存货有余额但跌价准备为 0（若市价低于成本需评估是否计提）");
    // This condition is the previous one plus the absence of a provision, so it never fires alone.
    // Stock of 20000 with no allowance and no provision gives two issues, and one if a provision
    // was booked.
    if (inventory > zeroTolerance && std::abs(provision) < zeroTolerance && std::abs(allowance) < zeroTolerance)
        issues << QStringLiteral("本期未见存货跌价计提凭证");
    // Left unset when stock is near zero, which avoids the division and shows as a sentence in the
    // text and an empty value in ratio_pct. Stock of 20000 with an allowance of 500 gives 2.5.
    std::optional<double> ratio;
    if (std::abs(inventory) >= zeroTolerance)
        ratio = allowance / inventory * 100;

    QString message = context.periodZh() + QStringLiteral("存货跌价准备核对：存货约 ") + twoDecimalText(inventory) + QStringLiteral(" 元，跌价准备约 ")
        + twoDecimalText(allowance) + QStringLiteral(" 元（")
        + (ratio ? QStringLiteral("跌价准备/存货约 ") + twoDecimalText(*ratio) + QStringLiteral("%") : QStringLiteral("无法计算覆盖率"))
        + QStringLiteral("）；本期计提 ") + twoDecimalText(provision) + QStringLiteral("，转回/核销 ") + twoDecimalText(release) + QStringLiteral("。")
        + (issues.isEmpty() ? QStringLiteral("未见明显跌价计提缺口（示意判断）。")
                            : QStringLiteral("关注：") + issues.join(QStringLiteral("；")) + QStringLiteral("。"));
    const CheckRoutines::ShownFindings shown = CheckRoutines::shownFindings(
        findings, 10,
        [](const Finding &f) -> QString {
            return CheckRoutines::voucherLabel(*f.voucher) + QStringLiteral("（") + f.voucher->date + QStringLiteral("）") + f.kind
                + QLatin1Char(' ') + twoDecimalText(f.amount) + QStringLiteral(" 元");
        },
        [](const Finding &f) {
            return OrderedJsonMap{{"voucher", CheckRoutines::voucherLabel(*f.voucher)}, {"date", f.voucher->date},
                                  {"amount", roundedToCents(f.amount)}, {"kind", f.kind}, {"resume", f.voucher->resume.trimmed()}};
        });
    // The message shows no more than 8 of the findings prepared above, fewer than the limit of 10
    // passed for them.
    if (!findings.empty())
        message += QStringLiteral("\n· ") + shown.lines.mid(0, 8).join(QStringLiteral("\n· "));
    message += QStringLiteral("\n说明：是否计提取决于可变现净值测试，以上仅为账面线索。");
    return LedgerCheckContext::answer(message, {{"check", check},
                                                {"hit_count", qint64(issues.size())},
                                                {"inventory", roundedToCents(inventory)},
                                                {"allowance", roundedToCents(allowance)},
                                                {"ratio_pct", ratio ? OrderedJsonValue(roundedToCents(*ratio)) : OrderedJsonValue()},
                                                {"provision", roundedToCents(provision)},
                                                {"reverse", roundedToCents(release)},
                                                {"issues", issues},
                                                {"hits", shown.hits}});
}

} // namespace InventoryChecks
