/*
 * Combines the answers of single checks into two broader ones: a risk overview and a list of
 * things to settle before closing. The overview runs a fixed table of members, filters their
 * answers through hasIssue and lets addRisk turn each remaining one into a line and a summary key.
 * The closing list calls its four members directly and reads one count from each. Both depend on
 * the key names in the members' summaries, so renaming such a key in a member silently drops its
 * line here.
 */
#include "agent/checks/composite_checks.h"

#include "agent/checks/asset_checks.h"
#include "agent/checks/bank_cash_checks.h"
#include "agent/checks/check_context.h"
#include "agent/checks/close_checks.h"
#include "agent/checks/invoice_rate_checks.h"
#include "agent/checks/ledger_check_table.h"
#include "agent/checks/payroll_checks.h"
#include "agent/checks/period_compare_checks.h"
#include "agent/checks/receivable_aging_checks.h"
#include "agent/checks/statement_tie_checks.h"
#include "agent/checks/stuck_item_checks.h"
#include "agent/checks/voucher_integrity_checks.h"
#include "agent/checks/voucher_pattern_checks.h"
#include "util/agent_answer_text.h"
#include "util/amount.h"

#include <exception>

namespace CompositeChecks {

namespace {

// A summary value read loosely: only an integer or a decimal counts; anything else is absent.
const OrderedJsonValue *summaryNumber(const OrderedJsonMap &summary, const char *key)
{
    // The result points into the given summary, so that summary must outlive it. A missing key, a
    // text or a boolean gives null.
    const OrderedJsonValue *value = summary.find(QLatin1String(key));
    if (value && (value->kind() == OrderedJsonValue::Kind::integer || value->kind() == OrderedJsonValue::Kind::decimal))
        return value;
    return nullptr;
}

// A null value counts as not above, so callers may dereference the pointer once this returns true.
bool numberAbove(const OrderedJsonValue *value, double floor)
{
    return value && value->toDouble() > floor;
}

// A count written as a whole number.
QString wholeText(const OrderedJsonValue &value)
{
    return QString::number(value.toInteger());
}

// Pairs a check's function with the arguments it runs under in the overview.
struct RiskMember {
    LedgerCheck check;
    QJsonObject args;
};

// In the order they run and are read.
const std::vector<RiskMember> &riskMembers()
{
    // The table is built once, on first use. Its order matters beyond running: lines and keys
    // follow it, and since the message shows only the first eight lines, moving a member down can
    // take it out of the text.
    static const std::vector<RiskMember> members = {
        {&VoucherIntegrityChecks::voucherBalance, {}},    {&StatementTieChecks::abnormalBalance, {}},
        {&VoucherIntegrityChecks::duplicateVoucher, {}},  {&VoucherIntegrityChecks::missingAttachment, {}},
        {&StatementTieChecks::bsTie, {}},                 {&ReceivableAgingChecks::aging, {}},
        {&VoucherPatternChecks::crossPeriod, {}},         {&PayrollChecks::unpaidSalary, {}},
        {&AssetChecks::depreciationMiss, {}},             {&VoucherIntegrityChecks::unauditedVoucher, {}},
        {&BankCashChecks::bankUnmatched, {}},             {&PeriodCompareChecks::consecutiveLoss, {}},
        {&VoucherIntegrityChecks::sameDayReverse, {}},    {&StuckItemChecks::advanceStuck, {{"age_months_min", 6}}},
        {&InvoiceRateChecks::taxRateAnomaly, {}},
    };
    return members;
}

// The member's headline for the overview: its first line, trimmed, cut to 80 characters.
QString riskHeadline(const QString &message)
{
    return AgentAnswerText::cutWithEllipsis(message.section(QLatin1Char('\n'), 0, 0).trimmed(), 80);
}

// Adds the overview's line and keys for one member that has an issue.
void addRisk(const OrderedJsonMap &summary, const QString &message, QStringList &lines, OrderedJsonMap &keys)
{
    // The summary's check name chooses the wording. Three checks get a line built from their own
    // figures; the others are quoted by their headline.
    const QString check = summary.value(QStringLiteral("check")).toText();
    if (check == u"aging") {
        // An answer can pass hasIssue through another count and still add nothing here: with
        // hit_count 5 and long_count 0, no aging line is written.
        if (const OrderedJsonValue *longCount = summaryNumber(summary, "long_count"); numberAbove(longCount, 0)) {
            lines << QStringLiteral("往来长期挂账：≥6个月 ") + wholeText(*longCount) + QStringLiteral(" 笔");
            keys.set(QStringLiteral("aging_long_count"), *longCount);
        }
    } else if (check == u"consecutive_loss") {
        // A streak below 2 is left out, because a single month of loss is not a consecutive one.
        if (const OrderedJsonValue *streak = summaryNumber(summary, "streak"); streak && streak->toDouble() >= 2) {
            lines << QStringLiteral("已连续亏损 ") + wholeText(*streak) + QStringLiteral(" 个月");
            keys.set(QStringLiteral("loss_streak"), *streak);
        }
    } else if (check == u"advance_stuck") {
        // hit_count stands in only when long_count is missing or not a number. A long_count of 0
        // is kept and adds no line.
        const OrderedJsonValue *count = summaryNumber(summary, "long_count");
        if (!count)
            count = summaryNumber(summary, "hit_count");
        if (numberAbove(count, 0)) {
            lines << QStringLiteral("预收长期挂账 ") + wholeText(*count) + QStringLiteral(" 项");
            keys.set(QStringLiteral("advance_stuck_count"), *count);
        }
    } else {
        // The line is added even when the answer has no check name or no count. A named check
        // without a count still gets its key, holding a default value.
        lines << riskHeadline(message);
        if (!check.isEmpty()) {
            const OrderedJsonValue *count = summaryNumber(summary, "hit_count");
            if (!count)
                count = summaryNumber(summary, "unbalanced_count");
            keys.set(check + QStringLiteral("_hit"), count ? *count : OrderedJsonValue());
        }
    }
}

} // namespace

bool hasIssue(const AgentStepLocalResult &answer)
{
    // The message text is tested first, so an answer with the no-data phrase is dropped whatever
    // its counts say.
    if (answer.message.contains(AgentAnswerText::noDataPhrase))
        return false;
    // The kind is tested along with the value, so a missing or non-boolean entry is not read as
    // balanced or unbalanced.
    const OrderedJsonValue balanced = answer.summary.value(QStringLiteral("balanced"));
    if (balanced.kind() == OrderedJsonValue::Kind::boolean && balanced.toBool())
        return false;
    // The order of the keys decides, since the first numeric count settles the result. With
    // hit_count 0 and long_count 3 the answer has no issue, because long_count is never reached.
    for (const char *key : {"unbalanced_count", "hit_count", "long_count", "issue_count"}) {
        if (const OrderedJsonValue *count = summaryNumber(answer.summary, key)) {
            if (count->toDouble() == 0)
                return false;
            if (count->toDouble() > 0)
                return true;
            // Reached when the count is neither zero nor above it, such as -1; the balanced flag
            // then decides.
            break;
        }
    }
    return balanced.kind() == OrderedJsonValue::Kind::boolean && !balanced.toBool();
}

AgentStepLocalResult riskOverview(const LedgerCheckContext &context)
{
    std::vector<AgentStepLocalResult> answers;
    std::exception_ptr firstFailure;
    for (const RiskMember &member : riskMembers()) {
        // A member that throws adds no answer, but the rest still run. Only the first exception is
        // kept, and it is raised before the partial list could be summarised.
        try {
            // Each member gets the arguments from the table in place of those of the question
            // being answered.
            answers.push_back(member.check(context.withArgs(member.args)));
        } catch (...) {
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
    }
    if (firstFailure)
        std::rethrow_exception(firstFailure);
    return riskOverviewOf(context, answers);
}

AgentStepLocalResult riskOverviewOf(const LedgerCheckContext &context, const std::vector<AgentStepLocalResult> &answers)
{
    QStringList lines;
    OrderedJsonMap keys;
    for (const AgentStepLocalResult &answer : answers) {
        if (hasIssue(answer))
            addRisk(answer.summary, answer.message, lines, keys);
    }
    // The members' keys go in after check and before issue_count, in the order they were
    // collected.
    OrderedJsonMap summary{{"check", "risk_overview"}};
    for (const auto &[key, value] : keys)
        summary.set(key, value);
    // Counts the lines written, not the answers with an issue, and does so before the cut for
    // display: eleven lines give 11 although the message shows eight.
    summary.set(QStringLiteral("issue_count"), qint64(lines.size()));
    if (lines.isEmpty()) {
        return LedgerCheckContext::answer(
            context.periodZh()
                + QStringLiteral("快速巡检：借贷平衡、余额方向、重复入账、缺附件、资产负债勾稽、长期挂账、跨期费用、未发工资、折旧计提、未审核、流水未匹配、连续亏损、同日对冲、预收挂账、税率异常等均未发现明显异常。若需单项深挖，可继续问存货周转、未开票收入、花名册与工资人数等。"),
            summary);
    }
    return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("账本风险主要集中在：\n")
                                          + LedgerCheckContext::bulletLines(lines.mid(0, 8)),
                                      summary);
}

AgentStepLocalResult closeBlockers(const LedgerCheckContext &context)
{
    // The members run without the question's arguments, so an option meant for this question
    // cannot change their thresholds.
    const LedgerCheckContext plain = context.withArgs({});
    QStringList lines;
    OrderedJsonMap summary{{"check", "close_blockers"}};

    // The summary is copied into a named variable because the count pointer below points into it;
    // the same holds for the other three members.
    const OrderedJsonMap unaudited = VoucherIntegrityChecks::unauditedVoucher(plain).summary;
    if (const OrderedJsonValue *count = summaryNumber(unaudited, "hit_count"); numberAbove(count, 0)) {
        lines << QStringLiteral("未审核凭证 ") + wholeText(*count) + QStringLiteral(" 张");
        summary.set(QStringLiteral("unaudited_count"), *count);
    }
    const OrderedJsonMap unmatched = BankCashChecks::bankUnmatched(plain).summary;
    if (const OrderedJsonValue *count = summaryNumber(unmatched, "hit_count"); numberAbove(count, 0)) {
        lines << QStringLiteral("未匹配凭证的流水 ") + wholeText(*count) + QStringLiteral(" 笔");
        summary.set(QStringLiteral("unmatched_flow_count"), *count);
    }
    const OrderedJsonMap depreciation = AssetChecks::depreciationMiss(plain).summary;
    // Missed depreciation blocks only when it has not been run yet. The line prefers due_amount
    // and falls back to the count, while the summary key takes the count in both cases.
    if (const OrderedJsonValue *count = summaryNumber(depreciation, "hit_count");
        numberAbove(count, 0) && !depreciation.value(QStringLiteral("already_run")).toBool()) {
        const OrderedJsonValue *due = summaryNumber(depreciation, "due_amount");
        lines << QStringLiteral("疑似漏提折旧（应提约 ") + (due ? shortestDecimalText(due->toDouble()) : wholeText(*count)) + QStringLiteral("）");
        summary.set(QStringLiteral("depreciation_miss"), *count);
    }
    const OrderedJsonMap plZero = CloseChecks::plZero(plain).summary;
    if (const OrderedJsonValue *count = summaryNumber(plZero, "non_zero_count"); numberAbove(count, 0)) {
        lines << QStringLiteral("损益科目期末未清零 ") + wholeText(*count) + QStringLiteral(" 个");
        summary.set(QStringLiteral("pl_nonzero"), *count);
    }

    // Both keys hold the number of kinds of blocker, from 0 to 4, not the number of items: seven
    // unaudited vouchers and three unmatched flows give 2.
    summary.set(QStringLiteral("hit_count"), qint64(lines.size()));
    summary.set(QStringLiteral("blocker_count"), qint64(lines.size()));
    if (lines.isEmpty()) {
        return LedgerCheckContext::answer(
            context.periodZh()
                + QStringLiteral("结账前快速检查：未审核凭证、流水未匹配、漏提折旧、损益未结转等未见明显阻塞。若仍要结账，可再说「帮我结这个月的账」。"),
            summary);
    }
    return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("结账前还建议先处理：\n") + LedgerCheckContext::bulletLines(lines)
                                          + QStringLiteral("\n处理完再结账更稳妥。也可分别追问「未审核凭证」「流水未匹配凭证」「漏提折旧」。"),
                                      summary);
}

} // namespace CompositeChecks
