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
class AppSession;
class DeclareApi;
class LocalLedger;
class PostingApi;
class QObject;
struct SubjectBalanceRow;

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

    // `dialogs` may be null: a step that needs the user then answers as cancelled. With a session, a
    // step that writes after a server call writes nothing once the company chosen on it changed.
    LocalAgentExecutor(LocalLedger &ledger, PostingApi &postingApi, DeclareApi &declareApi, QString question,
                       AgentDialogHost *dialogs = nullptr, const AppSession *session = nullptr);

    QCoro::Task<AgentStepLocalResult> run(std::optional<CompanyItem> company, QPointer<QObject> context,
                                          QString period, QString playbook, std::vector<AgentJobStep> succeededSteps,
                                          AgentJobStep step);

    // The answer with "tool" added at the end of its summary (unless present) and, for a failure
    // without one, an error code.
    static AgentStepLocalResult _tagged(const AgentStepLocalResult &result, const QString &toolName);
    static QString _errorCodeFromMissing(const QStringList &missing);
    static AgentStepLocalResult _checkContext(const std::optional<CompanyItem> &company, const QString &period);

    // The tool of each name, in dispatch order; null for an unknown name.
    static Tool toolNamed(const QString &name);

    // ---- Routines of the read tools (ledger_read_tools.cpp) ----
    // "class_id" trimmed, then the codes of "class_ids"; each code once, where it first appears.
    static QStringList _parseClassIds(const QJsonObject &args);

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
    // Read tools over balances, statements, open items and vouchers (ledger_read_tools.cpp).
    QCoro::Task<AgentStepLocalResult> _subjectBalanceQuery(AgentToolRequest request);
    QCoro::Task<AgentStepLocalResult> _reportQuery(AgentToolRequest request);
    QCoro::Task<AgentStepLocalResult> _cashBalanceByBank(AgentToolRequest request);
    QCoro::Task<AgentStepLocalResult> _counterpartyBalance(AgentToolRequest request);
    QCoro::Task<AgentStepLocalResult> _voucherQuery(AgentToolRequest request);
    // Statements and roster for a declaration step (declaration_prep_tools.cpp).
    QCoro::Task<AgentStepLocalResult> _ensureReports(AgentToolRequest request);
    QCoro::Task<AgentStepLocalResult> _ensureIitRoster(AgentToolRequest request);
    // The no-data message around the detail, quoting the job's question.
    QString _emptyData(const QString &detail) const;
    // The month in one step, and its close (month_batch_tools.cpp).
    QCoro::Task<AgentStepLocalResult> _inspectBatch(AgentToolRequest request);
    QCoro::Task<AgentStepLocalResult> _monthCloseRun(AgentToolRequest request);
    // The user's confirmation and the invoice form (user_step_tools.cpp).
    QCoro::Task<AgentStepLocalResult> _userConfirm(AgentToolRequest request);
    QCoro::Task<AgentStepLocalResult> _collectInvoiceArgs(AgentToolRequest request);
    // A summary tool's failure: its prefix and the text of the error being handled.
    static AgentStepLocalResult summaryFailure(const char *prefix);
    // The subject balance table of one month of a company.
    QCoro::Task<std::vector<SubjectBalanceRow>> _monthBalances(QString period, QString taxId);

    // The answer of a tool that needs a company and has none.
    static AgentStepLocalResult noCompanyAnswer();
    // The name of the job's company as the dialogs show it; "未选企业" without one.
    static QString dialogCompanyName(const AgentToolRequest &request);
    // The answer of a step whose tool matches none of the table: the step type's own tool, else
    // "未知本地工具".
    QCoro::Task<AgentStepLocalResult> _fallback(QString toolName, AgentJobStep step, AgentToolRequest request);

    LocalLedger &_ledger;
    PostingApi &_postingApi;
    DeclareApi &_declareApi;
    QString _question;
    AgentDialogHost *_dialogs;
    const AppSession *_session;
};
