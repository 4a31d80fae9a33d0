#pragma once

#include "models/agent_job.h"
#include "models/agent_step_local_result.h"
#include "models/company_item.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class AgentDialogHost;
class DeclareApi;
class LocalLedger;
class PostingApi;
class QObject;

// What a tool of a local step is given: the job's company (none when the job's tax id is not
// known here), the window context for dialogs, the period, the job's playbook and finished steps,
// and a copy of the step's arguments.
struct AgentToolRequest {
    std::optional<CompanyItem> company;
    QPointer<QObject> context;
    QString period;
    QString playbook;
    std::vector<AgentJobStep> succeededSteps;
    QJsonObject args;
};

// Runs the local steps of one agent job against the local books: one executor per drive of a job,
// holding the job's question. run resolves the step's tool, dispatches it through the tool table
// (local_agent_tool_table.cpp) and tags the answer with the tool's name and an error code.
class LocalAgentExecutor {
public:
    using Tool = QCoro::Task<AgentStepLocalResult> (LocalAgentExecutor::*)(AgentToolRequest request);

    // `dialogs` may be null: a step that needs the user then answers as cancelled.
    LocalAgentExecutor(LocalLedger &ledger, PostingApi &postingApi, DeclareApi &declareApi, QString question,
                       AgentDialogHost *dialogs = nullptr);

    QCoro::Task<AgentStepLocalResult> run(std::optional<CompanyItem> company, QPointer<QObject> context,
                                          QString period, QString playbook, std::vector<AgentJobStep> succeededSteps,
                                          AgentJobStep step);

    // The answer with "tool" added at the end of its summary (unless present) and, for a failure
    // without one, an error code.
    static AgentStepLocalResult _tagged(const AgentStepLocalResult &result, const QString &toolName);
    static QString _errorCodeFromMissing(const QStringList &missing);
    static AgentStepLocalResult _checkContext(const std::optional<CompanyItem> &company, const QString &period);

    // The tool of each name, in dispatch order; null for a name whose tool this build lacks.
    static Tool toolNamed(const QString &name);

private:
    // ---- Tools (local_agent_tool_table.cpp lists them) ----
    QCoro::Task<AgentStepLocalResult> _checkContextTool(AgentToolRequest request);
    QCoro::Task<AgentStepLocalResult> _askUser(AgentToolRequest request);
    QCoro::Task<AgentStepLocalResult> _ledgerCheck(AgentToolRequest request);
    QCoro::Task<AgentStepLocalResult> _ledgerQuery(AgentToolRequest request);
    QCoro::Task<AgentStepLocalResult> _postingFile(AgentToolRequest request);
    // Ledger summaries (ledger_summary_tools.cpp).
    QCoro::Task<AgentStepLocalResult> _ledgerOverview(AgentToolRequest request);
    QCoro::Task<AgentStepLocalResult> _voucherSummary(AgentToolRequest request);
    QCoro::Task<AgentStepLocalResult> _invoiceSummary(AgentToolRequest request);
    QCoro::Task<AgentStepLocalResult> _bankFlowSummary(AgentToolRequest request);
    QCoro::Task<AgentStepLocalResult> _monthCloseHint(AgentToolRequest request);
    QCoro::Task<AgentStepLocalResult> _openItemSummary(AgentToolRequest request);
    QCoro::Task<AgentStepLocalResult> _subjectBalanceHint(AgentToolRequest request);
    QCoro::Task<AgentStepLocalResult> _fixedAssetHint(AgentToolRequest request);
    QCoro::Task<AgentStepLocalResult> _employeeCountQuery(AgentToolRequest request);
    // The no-data message around the detail, quoting the job's question.
    QString _emptyData(const QString &detail) const;
    // The month in one step, and its close (month_batch_tools.cpp).
    QCoro::Task<AgentStepLocalResult> _inspectBatch(AgentToolRequest request);
    QCoro::Task<AgentStepLocalResult> _monthCloseRun(AgentToolRequest request);
    // A summary tool's failure: its prefix and the text of the error being handled.
    static AgentStepLocalResult summaryFailure(const char *prefix);

    // The answer of a tool that needs a company and has none.
    static AgentStepLocalResult noCompanyAnswer();
    // The answer of a step whose tool matches none of the table: the step type's own tool, else
    // "未知本地工具".
    QCoro::Task<AgentStepLocalResult> _fallback(QString toolName, AgentJobStep step, AgentToolRequest request);

    LocalLedger &_ledger;
    PostingApi &_postingApi;
    DeclareApi &_declareApi;
    QString _question;
    AgentDialogHost *_dialogs;
};
