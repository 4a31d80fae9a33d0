/*
 * Turns the lines of a statement, or the rows of a balance sheet, into one answer with a text
 * message and a structured summary. Each public method filters its input into ReportHit entries
 * and passes them to reportAnswer, which decides the wording, the cut to the shown limit and the
 * reply to a keyword without hits. Nothing is sorted: hits keep the order of the statement.
 */
#include "agent/tools/ledger_read_answers.h"
#include "agent/tools/ledger_summary_answers.h"
#include "agent/checks/check_routines.h"
#include "models/financial_statements.h"
#include "util/agent_answer_text.h"
#include "util/amount.h"


// Figures read off one monthly statement: with a keyword the lines whose label holds it, without one
// the lines that carry an amount (and the bold totals of a statement).

namespace {

using CheckRoutines::carriesBalance;

constexpr qsizetype reportShownHits = 12;

// The sentence and the record of one line travel together, so that a cut list leaves message and
// summary speaking of the same lines.
struct ReportHit {
    QString line;
    OrderedJsonMap record;
};

// Expects hits that are already filtered; the keyword serves here only to be echoed and to choose
// the reply when nothing was found. "hit_count" is the full number, while lines and records stop
// at the limit: 20 hits give a count of 20 with 12 entries.
AgentStepLocalResult reportAnswer(const std::vector<ReportHit> &hits, const QString &statementName,
                                  const QString &reportType, const QString &keyword, const QString &period,
                                  const QString &question)
{
    const QString p = LedgerSummaryAnswers::periodZh(period);
    OrderedJsonMap summary{{"report_type", AgentAnswerText::echoed(reportType)},
                           {"keyword", AgentAnswerText::echoed(keyword)},
                           {"hit_count", qint64(hits.size())}};
    // The "hits" key is set to an empty list here too, so a reader of the summary finds it in both
    // branches.
    if (!keyword.isEmpty() && hits.empty()) {
        summary.set("hits", OrderedJsonList{});
        return {.ok = true,
                .message = AgentAnswerText::noData(question, p + QStringLiteral("的") + statementName
                                                                 + QStringLiteral("里，没找到跟「") + AgentAnswerText::echoed(keyword)
                                                                 + QStringLiteral("」对应的数字。")),
                .summary = summary};
    }
    QStringList lines;
    OrderedJsonList records;
    for (size_t i = 0; i < hits.size() && qsizetype(i) < reportShownHits; ++i) {
        lines << QStringLiteral("· ") + hits[i].line;
        records.push_back(hits[i].record);
    }
    summary.set("hits", records);
    // A single hit is told as one sentence without a bullet or the statement's name. One record
    // implies at least one hit, so front() is not reached on an empty vector.
    const QString message = records.size() == 1
        ? p + QStringLiteral("：") + hits.front().line + QStringLiteral("。")
        : p + statementName + QStringLiteral("查到这些：\n") + lines.join(QLatin1Char('\n'));
    return {.ok = true, .message = message, .summary = summary};
}

} // namespace

AgentStepLocalResult LedgerReadAnswers::statementLines(const std::vector<IncomeStatementLine> &lines,
                                                       const QString &statementName, const QString &reportType,
                                                       const QString &keyword, const QString &period,
                                                       const QString &question)
{
    std::vector<ReportHit> hits;
    for (const IncomeStatementLine &line : lines) {
        // Without a keyword one amount is enough, and a bold line passes even when both are zero.
        // With a keyword the amounts are not looked at, so a matching line of zeros is listed as
        // well.
        const bool hit = keyword.isEmpty()
            ? line.bold || carriesBalance(line.periodAmount) || carriesBalance(line.ytdAmount)
            : line.name.contains(keyword);
        if (!hit)
            continue;
        hits.push_back({
            line.name + QStringLiteral("这个月 ") + twoDecimalText(line.periodAmount) + QStringLiteral(" 元，今年累计 ")
                + twoDecimalText(line.ytdAmount) + QStringLiteral(" 元"),
            {{"name", line.name},
             {"row_no", line.rowNo},
             {"period_amount", roundedToCents(line.periodAmount)},
             {"ytd_amount", roundedToCents(line.ytdAmount)}},
        });
    }
    return reportAnswer(hits, statementName, reportType, keyword, period, question);
}

// A row holds an asset and a liability side by side, each with its own label, line number and
// amounts. The sides are tested separately, so one row can give two hits, one or none, the asset
// first.
AgentStepLocalResult LedgerReadAnswers::balanceSheetLines(const BalanceSheetReport &sheet, const QString &reportType,
                                                          const QString &keyword, const QString &period,
                                                          const QString &question)
{
    std::vector<ReportHit> hits;
    // One side of a row; the opening column is the balance at the start of the year.
    const auto consider = [&](const QString &label, int lineNo, double ending, double opening) {
        // The trimmed label is used for matching, for the text and for the record. A side with a
        // blank label is dropped whatever its amounts, as there would be no name to show for them.
        const QString name = label.trimmed();
        if (name.isEmpty())
            return;
        const bool hit = keyword.isEmpty() ? carriesBalance(ending) || carriesBalance(opening) : name.contains(keyword);
        if (!hit)
            return;
        hits.push_back({
            name + QStringLiteral("现在是 ") + twoDecimalText(ending) + QStringLiteral(" 元（年初 ")
                + twoDecimalText(opening) + QStringLiteral(" 元）"),
            {{"name", name}, {"row_no", lineNo}, {"ending", roundedToCents(ending)}, {"opening", roundedToCents(opening)}},
        });
    };
    for (const BalanceSheetRow &row : sheet.rows) {
        consider(row.assetLabel, row.assetLineNo, row.assetEnding, row.assetOpening);
        consider(row.liabilityLabel, row.liabilityLineNo, row.liabilityEnding, row.liabilityOpening);
    }
    return reportAnswer(hits, QStringLiteral("资产负债表"), reportType, keyword, period, question);
}
