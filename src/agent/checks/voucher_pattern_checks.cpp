/*
 * Scans one month's vouchers, and for the revenue check its invoices too, for patterns worth a
 * second look: weak summaries, large or round totals, weekend dates and signs of another period.
 * Each check walks the list from the context, collects findings, and passes them to shownFindings,
 * which yields the text lines and the JSON hits of the answer. A month without hits gets a
 * different message depending on whether it had data at all. The date helpers turn loosely written
 * dates into numbers and report unreadable ones as no value, so such vouchers drop out of the date
 * tests instead of failing them.
 */
#include "agent/checks/voucher_pattern_checks.h"

#include "agent/checks/check_context.h"
#include "agent/checks/check_routines.h"
#include "local/statements/text_match.h"
#include "models/local_invoice.h"
#include "util/amount.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>

namespace VoucherPatternChecks {

namespace {

using CheckRoutines::debitTotal;
using CheckRoutines::entryAmt;
using CheckRoutines::ShownFindings;
using CheckRoutines::shownFindings;
using CheckRoutines::voucherLabel;
using CheckRoutines::zeroTolerance;

// A voucher with its rounded debit total, the shape of the amount checks' findings.
struct AmountFinding {
    // Borrowed from the month's voucher list, so a finding must not outlive the list the check
    // iterates over.
    const MonthVoucher *voucher;
    // For sorting and display; the threshold tests run on the unrounded total before this is
    // filled.
    double amount;
};

// label（date）summary · 金额 x 元
QString patternAmountLine(const MonthVoucher &voucher, const QString &dateNote, double amount)
{
    // A blank summary also drops its " · " separator, so the line goes straight from the date to
    // the amount.
    const QString resume = voucher.resume.trimmed();
    return voucherLabel(voucher) + QStringLiteral("（") + dateNote + QStringLiteral("）")
        + (resume.isEmpty() ? QString() : resume + QStringLiteral(" · ")) + QStringLiteral("金额 ") + twoDecimalText(amount)
        + QStringLiteral(" 元");
}

// Carries the plain stored date; weekendVoucher builds its own map because it adds a weekday key.
OrderedJsonMap patternAmountMap(const AmountFinding &f)
{
    return {{"voucher", voucherLabel(*f.voucher)}, {"date", f.voucher->date}, {"resume", f.voucher->resume.trimmed()},
            {"amount", f.amount}};
}

void sortByAmountDescending(std::vector<AmountFinding> &findings)
{
    // The stable sort leaves equal totals in the order of the month's voucher list, so repeated
    // runs over the same list give the same answer.
    std::stable_sort(findings.begin(), findings.end(),
                     [](const AmountFinding &a, const AmountFinding &b) { return a.amount > b.amount; });
}

// A date stored as "20YY-MM-DD": year, month and day read without a pattern, as the patterns
// below would read them.
std::optional<std::array<int, 3>> patternPlainDate(const QString &date)
{
    // The length test has to come first: at(4) and at(7) would read out of range on a shorter
    // text. Anything else, such as "2024-3-05" or a padded date, is left to the patterns of the
    // callers.
    if (date.size() != 10 || !date.startsWith(QStringLiteral("20")) || date.at(4) != QLatin1Char('-') || date.at(7) != QLatin1Char('-'))
        return std::nullopt;
    // Positions 0 and 1 are settled by the "20" prefix, 4 and 7 by the dashes. Only ASCII digits
    // pass, so the conversions below cannot fail. Ranges are not checked: "2024-13-40" comes back
    // as 2024, 13, 40.
    for (qsizetype i : {2, 3, 5, 6, 8, 9}) {
        if (date.at(i).unicode() < '0' || date.at(i).unicode() > '9')
            return std::nullopt;
    }
    return std::array<int, 3>{date.left(4).toInt(), date.mid(5, 2).toInt(), date.mid(8, 2).toInt()};
}

// Whether a "20YY" in the text (read left to right, each after the one before) lies before the year.
bool mentionsYearBefore(const QString &text, int year)
{
    // Reads without a bounds check; the loop condition guarantees that i + 3 is still inside the
    // text.
    const auto digit = [&text](qsizetype i) { return text.at(i).unicode() >= '0' && text.at(i).unicode() <= '9'; };
    for (qsizetype i = 0; i + 4 <= text.size(); ++i) {
        if (text.at(i) != QLatin1Char('2') || text.at(i + 1) != QLatin1Char('0') || !digit(i + 2) || !digit(i + 3))
            continue;
        const int y = text.mid(i, 4).toInt();
        if (y > 0 && y < year)
            return true;
        // Together with the loop's own step this jumps past all four digits. In "202023" the year
        // 2020 is read and the scan goes on at "23", so the overlapping 2023 is not seen.
        i += 3;
    }
    return false;
}

// The month as the checks compare it: its first seven characters.
QString patternP7(const QString &period)
{
    // A shorter period comes back whole and an empty one stays empty, which the callers test
    // before comparing.
    return period.left(7);
}

} // namespace

// Gives Qt's numbering, 1 for Monday to 7 for Sunday. The plain form is tried first, then the
// dashed pattern, then the Chinese one; an unreadable date or a zero month or day gives no value.
std::optional<int> weekdayOfDate(const QString &date)
{
    if (const auto plain = patternPlainDate(date)) {
        const auto [year, month, day] = *plain;
        if (month == 0 || day == 0)
            return std::nullopt;
        // Counting on from 1 January lets an excessive month or day roll over instead of giving an
        // invalid date. For "2024-02-30" this goes to 1 February, then 29 days on to 1 March 2024,
        // a Friday, so 5.
        return QDate(year, 1, 1).addMonths(month - 1).addDays(day - 1).dayOfWeek();
    }
    // Not anchored, so a time after the date does no harm, and months and days of one digit are
    // accepted.
    static const QRegularExpression dashed(QStringLiteral("(20\\d{2})-(\\d{1,2})-(\\d{1,2})"));
    static const QRegularExpression chinese(QStringLiteral("(20\\d{2})年(\\d{1,2})月(\\d{1,2})"));
    QString text = date.trimmed();
    // Brings the separators to one form for the dashed pattern: "2024.3.9" becomes "2024-3-9", a
    // Saturday, so 6.
    text.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('.'), QLatin1Char('-'));
    QRegularExpressionMatch match = dashed.match(text);
    if (!match.hasMatch())
        match = chinese.match(date);
    if (!match.hasMatch())
        return std::nullopt;
    const int year = match.captured(1).toInt();
    const int month = match.captured(2).toInt();
    const int day = match.captured(3).toInt();
    if (year == 0 || month == 0 || day == 0)
        return std::nullopt;
    return QDate(year, 1, 1).addMonths(month - 1).addDays(day - 1).dayOfWeek();
}

// Returns the day as written, without a calendar check: "2024-02-30" gives 30 here, while
// weekdayOfDate rolls it over into March. A day of 0 can come back too; revenueCutoff ignores it
// because its window starts at 1 or later.
std::optional<int> dayOfMonth(const QString &date)
{
    if (const auto plain = patternPlainDate(date))
        return (*plain)[2];
    static const QRegularExpression dashed(QStringLiteral("20\\d{2}-\\d{1,2}-(\\d{1,2})"));
    static const QRegularExpression compact(QStringLiteral("20\\d{2}\\d{2}(\\d{2})"));
    QString text = date.trimmed();
    // Here the Chinese form is rewritten into the dashed one, "2024年3月9日" to "2024-3-9", so no
    // separate pattern is needed for it.
    text.replace(QLatin1Char('/'), QLatin1Char('-'))
        .replace(QStringLiteral("年"), QStringLiteral("-"))
        .replace(QStringLiteral("月"), QStringLiteral("-"))
        .remove(QStringLiteral("日"));
    QRegularExpressionMatch match = dashed.match(text);
    // Falls back to dates without separators, such as "20240315", which gives 15. Dashes are
    // removed first, so a partly separated "2024-0315" is read as well.
    if (!match.hasMatch())
        match = compact.match(QString(text).remove(QLatin1Char('-')));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

// Expects a period like "2024-02" and answers 31 when it cannot be read, so callers always get a
// usable month end.
int lastDayOfPeriod(const QString &period)
{
    // Makes sure both month characters at positions 5 and 6 exist; "2024-3" therefore takes the
    // fallback.
    if (period.size() <= 6)
        return 31;
    const int year = period.left(4).toInt();
    const int month = period.mid(5, 2).toInt();
    // toInt gives 0 for text that is not a number, so this also catches unreadable parts and keeps
    // QDate from being built with an invalid month.
    if (year <= 0 || month <= 0 || month > 12)
        return 31;
    // Leap years are respected: "2024-02" gives 29, "2023-02" gives 28.
    return QDate(year, month, 1).daysInMonth();
}

// Needs two passes: how many vouchers share a summary must be known for the whole month before the
// first voucher is judged. One voucher gives at most one finding, with all its reasons joined.
AgentStepLocalResult summaryNorm(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("summary_norm");
    static const QRegularExpression generic(QStringLiteral("^(记账|凭证|无|测试|test|转账|付款|收款|费用|报销)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression digitsOnly(QStringLiteral("^[\\d\\s./\\-]+$"));
    static const QRegularExpression stopsOnly(QStringLiteral("^[。．.！!？?\\s]+$"));
    const MonthVouchers &vouchers = context.vouchers();

    // Counts by trimmed text. Blank summaries are left out because they have a reason of their
    // own.
    QHash<QString, int> shared;
    for (const MonthVoucher &voucher : vouchers) {
        const QString resume = voucher.resume.trimmed();
        if (!resume.isEmpty())
            ++shared[resume];
    }
    struct Finding {
        const MonthVoucher *voucher;
        QString resume;
        QString reason;
    };
    std::vector<Finding> findings;
    for (const MonthVoucher &voucher : vouchers) {
        // Stops collecting at 20, so the headline and hit_count never exceed 20 even when more
        // vouchers would qualify.
        if (findings.size() >= 20)
            break;
        const QString r = voucher.resume.trimmed();
        const qsizetype n = r.size();
        QStringList reasons;
        if (r.isEmpty()) {
            reasons << QStringLiteral("摘要为空");
        } else {
            if (n == 1)
                reasons << QStringLiteral("摘要过短");
            // Each pattern is tried only where its first character could start a match.
            const QChar first = r.at(0);
            // The longest word in the pattern has four characters, so the length test skips only
            // texts that could not match. Extend it if a longer word is added.
            if (n <= 4 && generic.match(r).hasMatch())
                reasons << QStringLiteral("摘要过于笼统");
            // The pattern also admits whitespace, but trimmed text cannot start with it, so the
            // list of first characters is complete.
            if (QStringLiteral("0123456789./-").contains(first) && digitsOnly.match(r).hasMatch())
                reasons << QStringLiteral("摘要几乎只有数字/符号");
            // Reasons can pile up: a summary of just "." is too short, matches the
            // digits-and-symbols pattern and matches this one.
            if (QStringLiteral("。．.！!？?").contains(first) && stopsOnly.match(r).hasMatch())
                reasons << QStringLiteral("摘要无效");
            if (shared.value(r) >= 5 && n <= 6)
                reasons << QStringLiteral("多张凭证共用过短摘要");
        }
        // all_of is true for an empty list, so the next condition has to rule out vouchers without
        // lines. A blank voucher summary has n = 0 and can gain this reason too.
        const bool linesBlank = std::all_of(voucher.entries.begin(), voucher.entries.end(),
                                            [](const MonthVoucherLine &line) { return line.resume.trimmed().isEmpty(); });
        if (!voucher.entries.empty() && linesBlank && n <= 2)
            reasons << QStringLiteral("分录行也无摘要");
        // The placeholder for a blank summary goes into the JSON hit as well as the text line.
        if (!reasons.isEmpty())
            findings.push_back({&voucher, r.isEmpty() ? QStringLiteral("（空）") : r, reasons.join(QStringLiteral("、"))});
    }

    if (findings.empty()) {
        const OrderedJsonMap summary{{"check", check}, {"hit_count", 0}, {"voucher_count", qint64(vouchers.size())}};
        if (vouchers.empty())
            return LedgerCheckContext::answer(context.empty(context.periodZh() + QStringLiteral("暂无凭证可检查摘要")), summary);
        return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("抽查摘要信息，未发现明显不规范项。"), summary);
    }
    const ShownFindings shown = shownFindings(
        findings, 12,
        [](const Finding &f) -> QString {
            return voucherLabel(*f.voucher) + QStringLiteral("「") + f.resume + QStringLiteral("」— ") + f.reason;
        },
        [](const Finding &f) {
            return OrderedJsonMap{{"voucher", voucherLabel(*f.voucher)}, {"date", f.voucher->date}, {"resume", f.resume},
                                  {"reason", f.reason}};
        });
    const QString headline = context.periodZh() + QStringLiteral("摘要可能不规范的凭证 ") + QString::number(findings.size()) + QStringLiteral(" 张");
    return LedgerCheckContext::answer(
        LedgerCheckContext::withFindingLines(headline, shown.lines)
            + QStringLiteral("\n建议写清「谁/什么业务/多少钱相关」，例如「收XX公司货款」「付张三差旅报销」。"),
        {{"check", check}, {"hit_count", qint64(findings.size())}, {"hits", shown.hits}});
}

AgentStepLocalResult largeAmount(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("large_amount");
    // The sign of the argument is dropped, so -50000 works like 50000.
    const double threshold = std::abs(CheckArgs::decimal(context.args(), QStringLiteral("threshold"), 50000));
    const MonthVouchers &vouchers = context.vouchers();
    std::vector<AmountFinding> findings;
    for (const MonthVoucher &voucher : vouchers) {
        const double debit = debitTotal(voucher);
        // The tolerance keeps a sum that floating-point addition left a hair under the threshold.
        // The total itself keeps its sign, so a large negative total does not reach a positive
        // threshold.
        if (debit + zeroTolerance >= threshold)
            findings.push_back({&voucher, roundedToCents(debit)});
    }
    if (findings.empty()) {
        const OrderedJsonMap summary{{"check", check}, {"hit_count", 0}, {"threshold", threshold}};
        if (vouchers.empty())
            return LedgerCheckContext::answer(context.empty(context.periodZh() + QStringLiteral("还没有记账凭证")), summary);
        return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("未发现借方合计 ≥ ") + CheckRoutines::fixedText(threshold, 0)
                                              + QStringLiteral(" 元的大额凭证。"),
                                          summary);
    }
    sortByAmountDescending(findings);
    const ShownFindings shown = shownFindings(
        findings, 15, [](const AmountFinding &f) { return patternAmountLine(*f.voucher, f.voucher->date, f.amount); },
        patternAmountMap);
    const QString headline = context.periodZh() + QStringLiteral("大额凭证（阈值 ") + CheckRoutines::fixedText(threshold, 0) + QStringLiteral(" 元）共 ")
        + QString::number(findings.size()) + QStringLiteral(" 张");
    return LedgerCheckContext::answer(
        LedgerCheckContext::withFindingLines(headline, shown.lines),
        {{"check", check}, {"hit_count", qint64(findings.size())}, {"threshold", threshold}, {"hits", shown.hits}});
}

// A voucher must pass three tests in turn: reach the threshold, lie next to a multiple of the
// unit, and have no cents.
AgentStepLocalResult roundAmount(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("round_amount");
    const double threshold = std::abs(CheckArgs::decimal(context.args(), QStringLiteral("threshold"), 10000));
    const double unit = std::abs(CheckArgs::decimal(context.args(), QStringLiteral("round_unit"), 1000));
    const MonthVouchers &vouchers = context.vouchers();
    std::vector<AmountFinding> findings;
    for (const MonthVoucher &voucher : vouchers) {
        const double debit = debitTotal(voucher);
        // Written as a negated comparison so that a NaN total is skipped as well.
        if (!(debit + zeroTolerance >= threshold))
            continue;
        double rest = std::fmod(debit, unit); // NaN for a unit of 0: nothing qualifies
        // fmod keeps the sign of the total. A total slightly below zero can get here only with a
        // threshold of about 0, and is shifted into the range from 0 to the unit.
        if (rest < 0)
            rest += unit;
        // Looks at both sides of a multiple: with a unit of 1000, 12000 leaves 0, while 11999.999
        // leaves 999.999, which is 0.001 short of the next multiple.
        if (!(rest < 0.05 || unit - rest < 0.05))
            continue;
        // The 0.05 margin above would still admit 12000.04; in cents that is 1200004, which leaves
        // 4, so it is dropped here. 11999.999 rounds to 1200000 cents and stays.
        if (std::llround(debit * 100) % 100 != 0)
            continue;
        findings.push_back({&voucher, roundedToCents(debit)});
    }
    const QString thresholdText = CheckRoutines::fixedText(threshold, 0);
    const QString unitText = CheckRoutines::fixedText(unit, 0);
    if (findings.empty()) {
        const OrderedJsonMap summary{{"check", check}, {"hit_count", 0}, {"threshold", threshold}, {"round_unit", unit}};
        if (vouchers.empty())
            return LedgerCheckContext::answer(context.empty(context.periodZh() + QStringLiteral("还没有记账凭证")), summary);
        return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("未发现 ≥") + thresholdText + QStringLiteral(" 元且按 ")
                                              + unitText + QStringLiteral(" 凑整的凭证。"),
                                          summary);
    }
    sortByAmountDescending(findings);
    const ShownFindings shown = shownFindings(
        findings, 15, [](const AmountFinding &f) { return patternAmountLine(*f.voucher, f.voucher->date, f.amount); },
        patternAmountMap);
    const QString headline = context.periodZh() + QStringLiteral("大额整数分录 ") + QString::number(findings.size())
        + QStringLiteral(" 张（阈值 ≥") + thresholdText + QStringLiteral("，按 ") + unitText + QStringLiteral(" 整数）");
    return LedgerCheckContext::answer(LedgerCheckContext::withFindingLines(headline, shown.lines)
                                          + QStringLiteral("\n提示：整数金额不一定错误，但异常高频凑整值得复核。"),
                                      {{"check", check},
                                       {"hit_count", qint64(findings.size())},
                                       {"threshold", threshold},
                                       {"round_unit", unit},
                                       {"hits", shown.hits}});
}

AgentStepLocalResult weekendVoucher(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("weekend_voucher");
    const MonthVouchers &vouchers = context.vouchers();
    struct Finding {
        const MonthVoucher *voucher;
        QString weekday;
        double amount;
    };
    std::vector<Finding> findings;
    for (const MonthVoucher &voucher : vouchers) {
        const std::optional<int> weekday = weekdayOfDate(voucher.date);
        // An unreadable date has no weekday, and an empty optional equals neither 6 nor 7, so such
        // vouchers are passed over.
        if (weekday == 6 || weekday == 7)
            findings.push_back({&voucher, weekday == 6 ? QStringLiteral("周六") : QStringLiteral("周日"), roundedToCents(debitTotal(voucher))});
    }
    if (findings.empty()) {
        if (vouchers.empty())
            return context.noDataAnswer(check, QStringLiteral("还没有记账凭证"));
        return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("未发现落在周六/周日的入账凭证。"),
                                          {{"check", check}, {"hit_count", 0}});
    }
    // The findings are not sorted by amount here; they keep the order of the voucher list.
    const ShownFindings shown = shownFindings(
        findings, 15,
        [](const Finding &f) { return patternAmountLine(*f.voucher, f.voucher->date + QLatin1Char(' ') + f.weekday, f.amount); },
        [](const Finding &f) {
            return OrderedJsonMap{{"voucher", voucherLabel(*f.voucher)}, {"date", f.voucher->date}, {"weekday", f.weekday},
                                  {"resume", f.voucher->resume.trimmed()}, {"amount", f.amount}};
        });
    const QString headline = context.periodZh() + QStringLiteral("周末入账凭证 ") + QString::number(findings.size())
        + QStringLiteral(" 张（仅按日历周六日判断，不含法定节假日调休）");
    return LedgerCheckContext::answer(LedgerCheckContext::withFindingLines(headline, shown.lines),
                                      {{"check", check}, {"hit_count", qint64(findings.size())}, {"hits", shown.hits}});
}

// A voucher is reported only if it has both a hint of another period, from its date or its texts,
// and at least one debit line on a cost or expense account.
AgentStepLocalResult crossPeriod(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("cross_period");
    static const QStringList words{"上月", "上年", "去年", "前期", "跨期", "补记", "补提", "以前期间"};
    // Matched against the start of the account code, so sub-accounts count too; accounts with
    // other codes can still qualify through their name.
    static const QStringList expenseCodes{"5401", "5601", "5602", "5603", "6401", "6601", "6602", "6603"};
    const QString p7 = patternP7(context.period());
    // 0 stands for an unreadable year and switches off the search for earlier years in the text.
    const int year = p7.size() < 4 ? 0 : p7.left(4).toInt();
    const MonthVouchers &vouchers = context.vouchers();

    struct Finding {
        const MonthVoucher *voucher;
        double amount;
        QString reason;
    };
    std::vector<Finding> findings;
    for (const MonthVoucher &voucher : vouchers) {
        // Caps the findings, and with them hit_count, at 15.
        if (findings.size() >= 15)
            break;
        QString clue = voucher.resume;
        for (const MonthVoucherLine &line : voucher.entries)
            clue += line.resume + line.className;
        const QString ym = CheckRoutines::dateToYm(voucher.date);
        // Comparing text works as comparing time only while both sides are zero-padded "YYYY-MM":
        // "2023-12" sorts before "2024-01". A later date is no hint here.
        const bool datedEarlier = !ym.isEmpty() && !p7.isEmpty() && ym < p7;
        // For period "2024-03" a text with "2023年房租" counts as a hint through its year, while
        // "2024年房租" does not.
        const bool hasClue = datedEarlier || containsAny(clue, words) || (year > 0 && mentionsYearBefore(clue, year));
        if (!hasClue)
            continue;
        const bool expense = std::any_of(voucher.entries.begin(), voucher.entries.end(), [](const MonthVoucherLine &line) {
            return line.classSide == 0
                && (startsWithAny(line.classId, expenseCodes)
                    || containsAny(line.className, {QStringLiteral("成本"), QStringLiteral("费用")}));
        });
        if (expense) {
            // The amount is the debit total of the whole voucher, not just its expense lines. When
            // both kinds of hint apply, the earlier date is the reason given.
            findings.push_back({&voucher, roundedToCents(debitTotal(voucher)),
                                datedEarlier ? QStringLiteral("凭证日期早于属期") : QStringLiteral("摘要跨期线索")});
        }
    }
    if (findings.empty()) {
        if (vouchers.empty())
            return context.noDataAnswer(check, QStringLiteral("暂无凭证"));
        return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("未发现明显的跨期费用凭证（摘要/日期线索）。"),
                                          {{"check", check}, {"hit_count", 0}});
    }
    const ShownFindings shown = shownFindings(
        findings, 15,
        [](const Finding &f) -> QString {
            return voucherLabel(*f.voucher) + QLatin1Char(' ') + f.voucher->date + QLatin1Char(' ') + f.voucher->resume + QStringLiteral(" 约 ")
                + twoDecimalText(f.amount) + QStringLiteral(" 元（") + f.reason + QStringLiteral("）");
        },
        [](const Finding &f) {
            return OrderedJsonMap{{"voucher", voucherLabel(*f.voucher)}, {"date", f.voucher->date}, {"resume", f.voucher->resume},
                                  {"amount", f.amount}, {"reason", f.reason}};
        });
    const QString headline = context.periodZh() + QStringLiteral("疑似跨期费用 ") + QString::number(findings.size()) + QStringLiteral(" 张");
    return LedgerCheckContext::answer(LedgerCheckContext::withFindingLines(headline, shown.lines),
                                      {{"check", check}, {"hit_count", qint64(findings.size())}, {"hits", shown.hits}});
}

// Merges two sources into one list: vouchers with revenue lines, then sales invoices dated in
// another month. Finding holds copies of the texts instead of a voucher pointer because an invoice
// has no voucher to point to.
AgentStepLocalResult revenueCutoff(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("revenue_cutoff");
    static const QStringList words{"上月收入", "跨期确认", "补确认收入", "提前确认", "延后确认", "以前期间收入", "跨月确认"};
    const double threshold = std::abs(CheckArgs::decimal(context.args(), QStringLiteral("threshold"), 10000));
    const int days = CheckArgs::integer(context.args(), QStringLiteral("month_end_days"), 3, 1, 7);
    const int lastDay = lastDayOfPeriod(context.period());
    // With 3 days, a month of 31 days gives a window from the 29th and one of 28 days from the
    // 26th. The clamp keeps the start inside the month.
    const int windowStart = std::clamp(lastDay - days + 1, 1, lastDay);
    const QString p7 = patternP7(context.period());

    struct Finding {
        QString voucher, date, resume;
        double amount;
        QString reason;
    };
    std::vector<Finding> findings;
    const MonthVouchers &vouchers = context.vouchers();
    for (const MonthVoucher &voucher : vouchers) {
        double revenue = 0;
        for (const MonthVoucherLine &line : voucher.entries) {
            if (line.classSide == 1 && CheckRoutines::isRevenueCredit(line))
                revenue += entryAmt(line);
        }
        // Vouchers without revenue lines, or whose revenue lines cancel out, stop here, so the
        // reasons below apply only to vouchers with net revenue.
        if (std::abs(revenue) < zeroTolerance)
            continue;
        QStringList reasons;
        // This reason and the date mismatch apply at any amount; only the month-end reason asks
        // for the threshold.
        if (containsAny(CheckRoutines::voucherSearchText(voucher), words))
            reasons << QStringLiteral("摘要含跨期/截止线索");
        const std::optional<int> day = dayOfMonth(voucher.date);
        // Uses the absolute value, so a large negative revenue near the month end counts as well.
        // Only the day number is compared; a date in another month gets its own reason below.
        if (day && *day >= windowStart && std::abs(revenue) + zeroTolerance >= threshold)
            reasons << QStringLiteral("月末") + QString::number(days) + QStringLiteral("日内大额收入");
        const QString ym = CheckRoutines::dateToYm(voucher.date);
        // Unlike crossPeriod, this reports dates after the period as well as before it.
        if (!ym.isEmpty() && !p7.isEmpty() && ym != p7)
            reasons << QStringLiteral("凭证日期属期与账期不一致");
        if (!reasons.isEmpty()) {
            findings.push_back({voucherLabel(voucher), voucher.date, voucher.resume.trimmed(), roundedToCents(revenue),
                                reasons.join(QStringLiteral("；"))});
        }
    }
    const std::vector<LocalInvoice> invoices =
        context.invoices();
    for (const LocalInvoice &invoice : invoices) {
        if (invoice.direction != 1)
            continue;
        const QString ym = CheckRoutines::dateToYm(invoice.invoiceDate);
        // Stricter than for vouchers: an invoice needs both a different month and an amount that
        // reaches the threshold, in either sign. An unreadable date or missing period rules it
        // out.
        if (ym.isEmpty() || p7.isEmpty() || ym == p7 || std::abs(invoice.amount) + zeroTolerance < threshold)
            continue;
        // The shared fields are reused: the voucher field carries the invoice label and the resume
        // field the counterpart, so both kinds of hit have the same JSON keys.
        findings.push_back({QStringLiteral("销项发票 ") + invoice.invoiceNo, invoice.invoiceDate, invoice.counterpart,
                            roundedToCents(invoice.amount),
                            QStringLiteral("票面日期 ") + ym + QStringLiteral(" 与属期 ") + p7 + QStringLiteral(" 不一致")});
    }

    if (findings.empty()) {
        const OrderedJsonMap summary{{"check", check}, {"hit_count", 0}, {"threshold", threshold}, {"month_end_days", days}};
        // The no-data answer needs both lists empty. Invoices of any direction count as data here,
        // although only direction 1 is checked above.
        if (vouchers.empty() && invoices.empty()) {
            return LedgerCheckContext::answer(context.empty(context.periodZh() + QStringLiteral("暂无凭证/销项发票可做收入截止检查")),
                                              summary);
        }
        return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("未发现明显收入截止风险（阈值 ≥") + CheckRoutines::fixedText(threshold, 0)
                                              + QStringLiteral(" 元，关注月末 ") + QString::number(days) + QStringLiteral(" 日及跨期摘要）。"),
                                          summary);
    }
    // Sorts by signed amount, so negative revenue comes last although the tests above use its
    // size. At equal amounts vouchers stay ahead of invoices.
    std::stable_sort(findings.begin(), findings.end(), [](const Finding &a, const Finding &b) { return a.amount > b.amount; });
    const ShownFindings shown = shownFindings(
        findings, 15,
        [](const Finding &f) -> QString {
            return f.voucher + QStringLiteral("（") + f.date + QStringLiteral("）") + f.resume + QLatin1Char(' ') + twoDecimalText(f.amount)
                + QStringLiteral(" 元 — ") + f.reason;
        },
        [](const Finding &f) {
            return OrderedJsonMap{{"voucher", f.voucher}, {"date", f.date}, {"resume", f.resume}, {"amount", f.amount}, {"reason", f.reason}};
        });
    const QString headline = context.periodZh() + QStringLiteral("收入截止关注 ") + QString::number(findings.size()) + QStringLiteral(" 项");
    return LedgerCheckContext::answer(LedgerCheckContext::withFindingLines(headline, shown.lines)
                                          + QStringLiteral("\n提示：月末大额或跨期摘要不一定违规，请结合合同与履约时点判断。"),
                                      {{"check", check},
                                       {"hit_count", qint64(findings.size())},
                                       {"threshold", threshold},
                                       {"month_end_days", days},
                                       {"hits", shown.hits}});
}

} // namespace VoucherPatternChecks
