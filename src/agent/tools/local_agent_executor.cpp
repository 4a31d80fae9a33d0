/*
 * Carries out one step of a job: run unpacks the step into a tool name and a request, looks the
 * name up, awaits the matching member function and tags its result. A name that isn't found goes
 * to _fallback, which tries the tool named by the step type. The Chinese words that tools put in
 * `missing` are also data, since _errorCodeFromMissing derives the error code from them. The
 * smaller tools, such as the context check and the question to the user, are defined here too.
 */
#include "agent/tools/local_agent_executor.h"

#include "agent/tools/agent_dialog_host.h"
#include "agent/queries/local_agent_ledger_query.h"
#include "agent/checks/local_agent_ledger_check.h"
#include "models/agent_tool_call.h"
#include "models/json_read.h"
#include "util/agent_answer_text.h"
#include "util/error_wording.h"

// The references and pointers are kept, not owned, so what they refer to must outlive the
// executor. The tools are coroutines on this object, so the executor itself must outlive any task
// still suspended.
LocalAgentExecutor::LocalAgentExecutor(LocalLedger &ledger, PostingApi &postingApi, DeclareApi &declareApi,
                                       QString question, AgentDialogHost *dialogs, const AppSession *session)
    : _ledger(ledger), _postingApi(postingApi), _declareApi(declareApi), _question(std::move(question)),
      _dialogs(dialogs), _session(session)
{
}

QCoro::Task<AgentStepLocalResult> LocalAgentExecutor::run(std::optional<CompanyItem> company,
                                                          QPointer<QObject> context, QString period, QString playbook,
                                                          std::vector<AgentJobStep> succeededSteps, AgentJobStep step)
{
    const AgentToolCall call = AgentToolCall::fromStep(step);
    // Takes over the moved parameters, which must not be read after this; that is why the code
    // below uses request.playbook. The arguments are a copy, so changing them leaves the step as
    // it was.
    AgentToolRequest request{
        .company = std::move(company),
        .context = context,
        .period = std::move(period),
        .playbook = std::move(playbook),
        .succeededSteps = std::move(succeededSteps),
        .args = call.args,
    };
    // A playbook given in the step's own arguments wins; the job's fills in only when that one is
    // missing or empty.
    if (call.tool == QLatin1String("user_confirm") && json::textOf(request.args.value("playbook")).isEmpty())
        request.args.insert(QStringLiteral("playbook"), request.playbook);

    // toolNamed gives a null member pointer for an unknown name, which tests false here. The
    // request is moved only inside this branch, so the fallback still gets it whole.
    if (const Tool tool = toolNamed(call.tool)) {
        const AgentStepLocalResult result = co_await (this->*tool)(std::move(request));
        co_return _tagged(result, call.tool);
    }
    co_return co_await _fallback(call.tool, std::move(step), std::move(request));
}

QCoro::Task<AgentStepLocalResult> LocalAgentExecutor::_fallback(QString toolName, AgentJobStep step,
                                                                AgentToolRequest request)
{
    static const QLatin1String localPrefix("local.");
    // "local.check_context" yields "check_context". A step type without the prefix yields an empty
    // name, which matches nothing below and ends as an unknown tool.
    const QString ownTool = step.stepType.startsWith(localPrefix) ? step.stepType.mid(localPrefix.size()) : QString();
    // Only these six names may be reached through the step type; a type that names another tool of
    // the table is still answered as unknown.
    const bool typeHasTool = ownTool == QLatin1String("check_context") || ownTool == QLatin1String("month_close_hint")
        || ownTool == QLatin1String("ensure_reports") || ownTool == QLatin1String("ensure_iit_roster")
        || ownTool == QLatin1String("user_confirm") || ownTool == QLatin1String("posting_file");
    const Tool tool = typeHasTool ? toolNamed(ownTool) : nullptr;
    if (!tool) {
        co_return AgentStepLocalResult::failure(QStringLiteral("未知本地工具: ") + AgentAnswerText::echoed(toolName)
                                                + QStringLiteral(" (") + AgentAnswerText::echoed(step.stepType)
                                                + QStringLiteral(")"));
    }
    // The step type's tool runs without the step's arguments.
    request.args = {};
    // The tag names the tool that ran. A context check standing in for an unrecognised tool
    // instead carries that tool's name, so the answer shows what the step asked for.
    QString tag = ownTool;
    if (ownTool == QLatin1String("check_context") && !step.tool.trimmed().isEmpty())
        tag = AgentAnswerText::echoed(step.tool);
    const AgentStepLocalResult result = co_await (this->*tool)(std::move(request));
    co_return _tagged(result, tag);
}

AgentStepLocalResult LocalAgentExecutor::_tagged(const AgentStepLocalResult &result, const QString &toolName)
{
    // A blank name skips the error code as well as the tag.
    if (toolName.trimmed().isEmpty())
        return result;
    AgentStepLocalResult tagged = result;
    if (!tagged.summary.contains(QStringLiteral("tool")))
        tagged.summary.set(QStringLiteral("tool"), toolName);
    // A code set by the tool itself is kept. Otherwise cancellation comes before missing items,
    // and those before the general exec_failed: noCompanyAnswer, which lists 企业 and sets no code,
    // ends up as missing_context.
    if (!tagged.ok && tagged.errorCode.isEmpty()) {
        if (tagged.cancelled)
            tagged.errorCode = QStringLiteral("cancelled");
        else if (!tagged.missing.isEmpty())
            tagged.errorCode = _errorCodeFromMissing(tagged.missing);
        else
            tagged.errorCode = QStringLiteral("exec_failed");
    }
    return tagged;
}

QString LocalAgentExecutor::_errorCodeFromMissing(const QStringList &missing)
{
    // The comma keeps a word from forming across two neighbouring entries. The tests are for
    // substrings, so an entry that merely contains a word counts.
    const QString joined = missing.join(QLatin1Char(','));
    const auto mentions = [&](const char *first, const char *second = nullptr) {
        return joined.contains(QString::fromUtf8(first)) || (second && joined.contains(QString::fromUtf8(second)));
    };
    // The groups are tried in order and the first match wins: 花名册 together with 属期 gives
    // missing_context, not missing_roster.
    if (mentions("企业", "属期"))
        return QStringLiteral("missing_context");
    if (mentions("花名册", "证件"))
        return QStringLiteral("missing_roster");
    if (mentions("账本", "报表"))
        return QStringLiteral("missing_reports");
    if (mentions("文件"))
        return QStringLiteral("missing_file");
    return QStringLiteral("exec_failed");
}

AgentStepLocalResult LocalAgentExecutor::_checkContext(const std::optional<CompanyItem> &company, const QString &period)
{
    // Both gaps are collected before answering, so the user learns of them together. These exact
    // words are what _errorCodeFromMissing looks for; rewording them changes the error code.
    QStringList missing;
    // A company whose tax id is blank counts as no company.
    if (!company || company->taxId.trimmed().isEmpty())
        missing << QStringLiteral("企业");
    if (period.trimmed().isEmpty())
        missing << QStringLiteral("属期");
    if (!missing.isEmpty())
        return {.ok = false, .message = QStringLiteral("上下文不完整"), .missing = missing};
    // The company can be dereferenced here because an empty one has already led to the return
    // above.
    return {
        .ok = true,
        .message = QStringLiteral("当前企业：") + company->companyName + QStringLiteral("（税号 ") + company->taxId
            + QStringLiteral("），属期 ") + period,
        .summary = {{"tax_id", company->taxId}, {"company_name", company->companyName}, {"period", period}},
    };
}

QCoro::Task<AgentStepLocalResult> LocalAgentExecutor::_checkContextTool(AgentToolRequest request)
{
    // Wraps the plain check in a coroutine so that it fits the Tool signature.
    co_return _checkContext(request.company, request.period);
}

QCoro::Task<AgentStepLocalResult> LocalAgentExecutor::_ledgerCheck(AgentToolRequest request)
{
    if (!request.company)
        co_return noCompanyAnswer();
    // A local of this coroutine, so it must last until its run has finished. Awaiting the inner
    // task, instead of handing it back, ensures that; _ledgerQuery works the same way.
    LocalAgentLedgerCheck check(_ledger, _question);
    co_return co_await check.run(request.args, *request.company, request.period);
}

QCoro::Task<AgentStepLocalResult> LocalAgentExecutor::_ledgerQuery(AgentToolRequest request)
{
    if (!request.company)
        co_return noCompanyAnswer();
    LocalAgentLedgerQuery query(_ledger, _question);
    co_return co_await query.run(request.args, *request.company, request.period);
}

QCoro::Task<AgentStepLocalResult> LocalAgentExecutor::_postingFile(AgentToolRequest)
{
    co_return AgentStepLocalResult::failure(QStringLiteral("本地分录执行器未就绪"));
}

QCoro::Task<AgentStepLocalResult> LocalAgentExecutor::_askUser(AgentToolRequest request)
{
    // The question comes from the server: cleaned like every server text before it is shown.
    QString question = sanitizeClientFacingText(json::textOf(request.args.value("question"))).trimmed();
    // Tested after cleaning and trimming, so a question of which nothing is left also gets the
    // standard text.
    if (question.isEmpty())
        question = QStringLiteral("请补充完成任务所需信息");
    // Stays empty when there is no dialog host, when the window context is gone, or when the
    // dialog returns no answer; all three are reported as cancelled.
    std::optional<QString> answer;
    if (_dialogs && request.context)
        answer = co_await _dialogs->askQuestion(request.context.data(), dialogCompanyName(request), question);
    if (!answer) {
        co_return AgentStepLocalResult{.ok = false, .message = QStringLiteral("用户取消补充"), .cancelled = true,
                                       .errorCode = QStringLiteral("cancelled")};
    }
    const QString text = answer->trimmed();
    // Confirming with blank text is not a cancellation: `cancelled` stays false. The code is set
    // here because 用户回答 matches no group in _errorCodeFromMissing and would become exec_failed.
    if (text.isEmpty()) {
        co_return AgentStepLocalResult{.ok = false, .message = QStringLiteral("未填写补充信息"),
                                       .missing = {QStringLiteral("用户回答")},
                                       .errorCode = QStringLiteral("missing_context")};
    }
    co_return AgentStepLocalResult{
        .ok = true,
        .message = QStringLiteral("已收到补充：") + text,
        .summary = {{"answer", text}, {"question", AgentAnswerText::echoed(question)}, {"asked", true}},
    };
}

// Leaves the error code empty; _tagged fills it in from the missing 企业.
AgentStepLocalResult LocalAgentExecutor::noCompanyAnswer()
{
    return {.ok = false, .message = QStringLiteral("未选择企业"), .missing = {QStringLiteral("企业")}};
}
