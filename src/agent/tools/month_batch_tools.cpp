/*
 * Runs two agent tools that work on a whole month: an inspection that gathers the answers of six
 * other executor tools into one, and a month close handed to the ledger. Both answer a request
 * without a company with the code "missing_context" before doing any work, and both turn an
 * exception from the awaited work into a failed answer. MonthBatchRules holds the shaping of these
 * answers.
 */
#include "agent/tools/local_agent_executor.h"
#include "local/local_ledger.h"
#include "util/agent_answer_text.h"

#include <array>

namespace {

struct MonthBatchRules {
    // The six answers in the order started: messages joined by line breaks, summaries merged into
    // one that begins with "batch" (a key already present keeps its place and takes the later value).
    static AgentStepLocalResult merged(const std::vector<AgentStepLocalResult> &answers)
    {
        QStringList messages;
        OrderedJsonMap summary{{"batch", true}};
        for (const AgentStepLocalResult &answer : answers) {
            // An empty message is left out, as joining it would put a blank line into the text.
            if (!answer.message.isEmpty())
                messages << answer.message;
            for (const auto &[key, value] : answer.summary)
                summary.set(key, value);
        }
        return {.ok = true, .message = messages.join(QLatin1Char('\n')), .summary = summary};
    }

    static AgentStepLocalResult failed(const QString &prefix)
    {
        // Works only inside a catch block: std::current_exception() is null when no exception is
        // being handled.
        AgentStepLocalResult failure =
            AgentStepLocalResult::failure(prefix + AgentAnswerText::errorText(std::current_exception()));
        failure.errorCode = QStringLiteral("exec_failed");
        return failure;
    }

    static AgentStepLocalResult closeAnswer(const ImportPostingResult &outcome, const QString &period)
    {
        // The ledger's own message wins; the created flag chooses the wording only when that
        // message is empty, but goes into the summary either way.
        QString message = outcome.message;
        if (message.isEmpty())
            message = outcome.created ? QStringLiteral("已完成月末结账") : QStringLiteral("月末结账完成");
        return {.ok = true,
                .message = message,
                .summary = {{"created", outcome.created}, {"voucher_id", outcome.voucherId}, {"period", period}}};
    }
};

} // namespace

QCoro::Task<AgentStepLocalResult> LocalAgentExecutor::_inspectBatch(AgentToolRequest request)
{
    if (!request.company) {
        AgentStepLocalResult none = noCompanyAnswer();
        none.errorCode = QStringLiteral("missing_context");
        co_return none;
    }
    try {
        // All six start before any is awaited; their answers are taken in this order.
        std::array<QCoro::Task<AgentStepLocalResult>, 6> started{
            _ledgerOverview(request), _voucherSummary(request),  _invoiceSummary(request),
            _bankFlowSummary(request), _openItemSummary(request), _monthCloseHint(request),
        };
        std::vector<AgentStepLocalResult> answers;
        // Awaiting in array order, not in order of completion, keeps the joined text and the
        // overwriting of equal keys the same from run to run. The first await that throws ends the
        // loop, and the answers collected so far give way to the failure.
        for (QCoro::Task<AgentStepLocalResult> &task : started)
            answers.push_back(co_await task);
        co_return MonthBatchRules::merged(answers);
    } catch (...) {
        co_return MonthBatchRules::failed(QStringLiteral("账本巡检失败："));
    }
}

QCoro::Task<AgentStepLocalResult> LocalAgentExecutor::_monthCloseRun(AgentToolRequest request)
{
    if (!request.company) {
        AgentStepLocalResult none = noCompanyAnswer();
        none.errorCode = QStringLiteral("missing_context");
        co_return none;
    }
    // The co_await has to stay within the try, since an exception of the awaited task is rethrown
    // at that point.
    try {
        // Unaudited vouchers are never audited on the user's behalf here.
        const ImportPostingResult outcome = co_await _ledger.runMonthClose(request.period, request.company->taxId);
        co_return MonthBatchRules::closeAnswer(outcome, request.period);
    } catch (...) {
        co_return MonthBatchRules::failed(QStringLiteral("月末结账失败："));
    }
}
