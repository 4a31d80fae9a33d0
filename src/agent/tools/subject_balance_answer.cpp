/*
 * Answers what balance is left on the subjects that were asked for. subjectHits collects pointers
 * to the matching rows, subjectBalances sorts them and splits off those with an amount, and
 * subjectHitRecord writes the records of the summary. The message then has a headline row with
 * details, says that there is no balance, or says that no such subject was found.
 */
#include "agent/tools/ledger_read_answers.h"
#include "agent/tools/ledger_summary_answers.h"
#include "agent/checks/check_routines.h"
#include "models/subject_balance_row.h"
#include "util/agent_answer_text.h"
#include "util/amount.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <iterator>

// What is left on the subjects a step names: found by exact code, else code prefix; by name; and by
// keyword only when codes and names found nothing.

namespace {

// Limits the records only; "hit_count" still gives the number of all rows with an amount.
constexpr qsizetype subjectBalanceShownHits = 15;
// Counts the lines after the headline row, so the message tells of nine subjects at most.
constexpr qsizetype subjectBalanceDetailLines = 8;
constexpr qsizetype subjectBalanceQuietHits = 8;

using CheckRoutines::rowNet;

// Strictly above half a cent: exactly 0.005 is no amount.
bool subjectHasAmount(const SubjectBalanceRow &row)
{
    // One of the three figures is enough: a row with 500 debit and 500 credit in the period passes
    // even if its net balance is 0, because there was movement on it.
    return std::abs(rowNet(row)) > 0.005 || std::abs(row.periodDebit) > 0.005
        || std::abs(row.periodCredit) > 0.005;
}

// A nameless row (a parent code the chart does not know) is never found by name: its empty name
// would be contained in every asked name.
bool subjectNameMatches(const SubjectBalanceRow &row, const QString &asked)
{
    // Containment is tried both ways: asking for "应收账款余额" finds a row named "应收账款", and asking for
    // "存款" finds "银行存款".
    return !row.name.isEmpty() && (row.name.contains(asked) || asked.contains(row.name));
}

// The hits in table order, each row once.
std::vector<const SubjectBalanceRow *> subjectHits(const std::vector<SubjectBalanceRow> &table, const SubjectBalanceAsk &ask)
{
    // The pointers lead into the caller's table and hold only while that vector lives unchanged.
    // Codes are worked through before names, and the table is scanned anew for each; the caller
    // sorts the result afterwards.
    std::vector<const SubjectBalanceRow *> hits;
    // Codes of the rows already taken, so that a row found by its code and again by its name, or
    // through two overlapping prefixes, enters once and is counted once.
    QSet<QString> taken;
    const auto take = [&](const SubjectBalanceRow &row) {
        if (!taken.contains(row.classId)) {
            taken.insert(row.classId);
            hits.push_back(&row);
        }
    };
    for (const QString &code : ask.classIds) {
        // If "1002" is asked and the table has that row, it alone is taken, without its children,
        // whose amounts would otherwise stand beside those of their parent. If the table has only
        // 100201 and 100202, both are taken by prefix.
        const bool ownRow = std::any_of(table.begin(), table.end(), [&](const SubjectBalanceRow &row) { return row.classId == code; });
        for (const SubjectBalanceRow &row : table) {
            if (ownRow ? row.classId == code : row.classId.startsWith(code))
                take(row);
        }
    }
    for (const QString &name : ask.classNames) {
        for (const SubjectBalanceRow &row : table) {
            if (subjectNameMatches(row, name))
                take(row);
        }
    }
    // The empty keyword has to be shut out, because every string contains the empty string and the
    // whole table would match.
    if (hits.empty() && !ask.keyword.isEmpty()) {
        for (const SubjectBalanceRow &row : table) {
            if (row.name.contains(ask.keyword) || row.classId.contains(ask.keyword))
                take(row);
        }
    }
    return hits;
}

// Without amounts the same keys are written with plain zeros, which keeps the record in line with
// a message that says no balance is left.
OrderedJsonMap subjectHitRecord(const SubjectBalanceRow &row, bool withAmounts)
{
    return {
        {"class_id", row.classId},
        {"class_name", row.name},
        {"ending_balance", withAmounts ? roundedToCents(rowNet(row)) : 0.0},
        {"period_debit", withAmounts ? roundedToCents(row.periodDebit) : 0.0},
        {"period_credit", withAmounts ? roundedToCents(row.periodCredit) : 0.0},
        {"level", row.effectiveLevel()},
    };
}

} // namespace

// Every outcome is ok = true: a missing balance is an answer, not a failure. "hit_count" means the
// rows with an amount if there are some, otherwise all rows found.
AgentStepLocalResult LedgerReadAnswers::subjectBalances(const std::vector<SubjectBalanceRow> &table,
                                                        const SubjectBalanceAsk &ask, const QString &period,
                                                        const QString &question)
{
    std::vector<const SubjectBalanceRow *> hits = subjectHits(table, ask);
    // The lowest level number comes first, so a parent leads its children and can serve as the
    // headline. Codes are compared as text, and as each occurs once among the hits, no two rows
    // tie and the order is fixed.
    std::sort(hits.begin(), hits.end(), [](const SubjectBalanceRow *a, const SubjectBalanceRow *b) {
        const int levelA = a->effectiveLevel(), levelB = b->effectiveLevel();
        return levelA != levelB ? levelA < levelB : a->classId < b->classId;
    });
    // What was asked for, by first name, else first code, else keyword; it is shown where no row
    // can supply a name of its own.
    const QString label = AgentAnswerText::echoed(!ask.classNames.isEmpty() ? ask.classNames.first()
                                                  : !ask.classIds.isEmpty() ? ask.classIds.first()
                                                                            : ask.keyword);
    const QString p = LedgerSummaryAnswers::periodZh(period);
    OrderedJsonMap summary{{"keyword", AgentAnswerText::echoed(ask.keyword)},
                           {"class_ids", AgentAnswerText::echoed(ask.classIds)},
                           {"class_names", AgentAnswerText::echoed(ask.classNames)}};

    std::vector<const SubjectBalanceRow *> withAmount;
    // copy_if keeps the sorted order, so front() is the topmost subject that has an amount, which
    // need not be the topmost hit.
    std::copy_if(hits.begin(), hits.end(), std::back_inserter(withAmount), [](const SubjectBalanceRow *row) { return subjectHasAmount(*row); });

    if (!withAmount.empty()) {
        const qsizetype shown = std::min<qsizetype>(qsizetype(withAmount.size()), subjectBalanceShownHits);
        const SubjectBalanceRow &first = *withAmount.front();
        QString message = p + QStringLiteral("「") + first.name + QStringLiteral("」(") + first.classId
            + QStringLiteral(") 期末余额 ") + twoDecimalText(rowNet(first)) + QStringLiteral(" 元（本期借方 ")
            + twoDecimalText(first.periodDebit) + QStringLiteral("，贷方 ") + twoDecimalText(first.periodCredit)
            + QStringLiteral("）。");
        QStringList details;
        OrderedJsonList records;
        for (qsizetype i = 0; i < shown; ++i) {
            const SubjectBalanceRow &row = *withAmount[size_t(i)];
            records.push_back(subjectHitRecord(row, true));
            // Row 0 is already told in the headline. With 20 rows, indexes 0 to 14 become records
            // and indexes 1 to 8 become detail lines.
            if (i >= 1 && i <= subjectBalanceDetailLines) {
                details << row.name + QStringLiteral("(") + row.classId + QStringLiteral(") 余额 ")
                        + twoDecimalText(rowNet(row)) + QStringLiteral(" 元");
            }
        }
        if (!details.isEmpty())
            message += QStringLiteral("\n明细：") + details.join(QStringLiteral("；")) + QStringLiteral("。");
        summary.set("hit_count", qint64(withAmount.size()));
        summary.set("hits", records);
        return {.ok = true, .message = message, .summary = summary};
    }

    if (!hits.empty()) {
        QStringList names;
        OrderedJsonList records;
        for (size_t i = 0; i < hits.size(); ++i) {
            if (i < 3)
                names << hits[i]->name;
            if (qsizetype(i) < subjectBalanceQuietHits)
                records.push_back(subjectHitRecord(*hits[i], false));
        }
        // This is empty when the only hit is a nameless row found by its code; the asked label
        // then takes its place in the message.
        const QString joined = names.join(QStringLiteral("、"));
        summary.set("hit_count", qint64(hits.size()));
        summary.set("hits", records);
        summary.set("no_balance", true);
        return {.ok = true,
                .message = p + QStringLiteral("「") + (joined.isEmpty() ? label : joined) + QStringLiteral("」该科目没有余额。"),
                .summary = summary};
    }

    summary.set("hit_count", 0);
    summary.set("hits", OrderedJsonList{});
    // A subject that was named but is not in the table is told as having no balance, while an
    // unmatched keyword is told as not found; the flag follows the same split.
    summary.set("no_balance", ask.namesSubjects());
    const QString message = ask.namesSubjects()
        ? p + QStringLiteral("「") + label + QStringLiteral("」该科目没有余额。")
        : AgentAnswerText::noData(question, p + QStringLiteral("账上没找到叫「") + AgentAnswerText::echoed(ask.keyword) + QStringLiteral("」的科目。"));
    return {.ok = true, .message = message, .summary = summary};
}
