/*
 * Connects the agent's read steps to the ledger: JSON arguments become typed values, the ledger
 * supplies the data, and LedgerReadAnswers turns it into the answer. The steps share one order:
 * the company is checked first, then the arguments, and only then are the books read. Reading and
 * answer building both sit inside a try block, so an exception from either ends as a failure
 * answer. The job's question is passed along where an answer may have to quote it.
 */
#include "agent/tools/ledger_read_answers.h"
#include "agent/tools/local_agent_executor.h"
#include "agent/queries/local_agent_ledger_query.h"
#include "local/local_ledger.h"
#include "util/agent_answer_text.h"

#include <QJsonValue>

// The read tools answer questions about balances, statements, money, counterparties and vouchers of
// the job's company and period. They only read; a failure to read is their prefix and the error's text.

namespace {

// The value of the key, or of its alias when the key is absent or null.
QJsonValue readToolArg(const QJsonObject &args, const char *key, const char *alias)
{
    // An empty string is neither undefined nor null, so it hides the alias: an empty "keyword"
    // beside a filled "q" gives the empty text.
    const QJsonValue value = args.value(QLatin1String(key));
    return value.isUndefined() || value.isNull() ? args.value(QLatin1String(alias)) : value;
}

QString readToolArgText(const QJsonValue &value)
{
    // Trimming lets callers treat an argument of spaces as empty.
    return AgentAnswerText::argumentText(value).trimmed();
}

} // namespace

QStringList LocalAgentExecutor::_parseClassIds(const QJsonObject &args)
{
    QStringList codes;
    // The single code goes first, and removing duplicates keeps the first occurrence. A class_id
    // of 1002 with class_ids 1001 and 1002 gives 1002, 1001.
    const QString single = readToolArgText(args.value(QLatin1String("class_id")));
    if (!single.isEmpty())
        codes << single;
    codes << LocalAgentLedgerQuery::stringList(args.value(QLatin1String("class_ids")));
    codes.removeDuplicates();
    return codes;
}

QCoro::Task<AgentStepLocalResult> LocalAgentExecutor::_subjectBalanceQuery(AgentToolRequest request)
{
    if (!request.company)
        co_return noCompanyAnswer();
    // Names and keyword accept an alias each, and codes may come singly or as a list. They are
    // kept apart because the keyword is only a second resort.
    const SubjectBalanceAsk ask{
        .classIds = _parseClassIds(request.args),
        .classNames = LocalAgentLedgerQuery::stringList(readToolArg(request.args, "class_names", "class_name")),
        .keyword = readToolArgText(readToolArg(request.args, "keyword", "q")),
    };
    // Without a code, name or keyword there is nothing to look for, so the step ends before it
    // reads the books.
    if (!ask.namesSubjects() && ask.keyword.isEmpty())
        co_return AgentStepLocalResult::failure(QStringLiteral("请说明要查询的科目名称或编码，例如「应收账款」"));
    try {
        const std::vector<SubjectBalanceRow> table = co_await _monthBalances(request.period, request.company->taxId);
        co_return LedgerReadAnswers::subjectBalances(table, ask, request.period, _question);
    } catch (...) {
        // Only the prefix is passed, so the call belongs inside the handler, while the exception
        // is still current.
        co_return summaryFailure("科目余额查询失败：");
    }
}

QCoro::Task<AgentStepLocalResult> LocalAgentExecutor::_reportQuery(AgentToolRequest request)
{
    if (!request.company)
        co_return noCompanyAnswer();
    const QJsonValue typeValue = readToolArg(request.args, "report_type", "type");
    // Lower-casing lets "BS" match "bs" below. An absent or null type means the income statement.
    const QString reportType = typeValue.isUndefined() || typeValue.isNull() ? QStringLiteral("income")
                                                                              : readToolArgText(typeValue).toLower();
    const QString keyword = readToolArgText(readToolArg(request.args, "keyword", "q"));
    const QString taxId = request.company->taxId;
    try {
        // The balance sheet goes to a separate answer function because it is a report of its own
        // shape, not a plain list of statement lines.
        if (reportType == QLatin1String("balance") || reportType == QLatin1String("balance_sheet")
            || reportType == QLatin1String("bs")) {
            const BalanceSheetReport sheet = co_await _ledger.buildBalanceSheet(request.period, ReportGranularity::month, taxId);
            co_return LedgerReadAnswers::balanceSheetLines(sheet, reportType, keyword, request.period, _question);
        }
        if (reportType == QLatin1String("cash_flow") || reportType == QLatin1String("cashflow")
            || reportType == QLatin1String("cf")) {
            const CashFlowStatementReport cashFlow =
                co_await _ledger.buildCashFlowStatement(request.period, ReportGranularity::month, taxId);
            co_return LedgerReadAnswers::statementLines(cashFlow.lines, QStringLiteral("现金流量表"), reportType, keyword,
                                                        request.period, _question);
        }
        // Reached by every type that matched neither group above, including a blank one; the type
        // as read is still passed to the answer.
        const IncomeStatementReport income = co_await _ledger.buildIncomeStatement(request.period, ReportGranularity::month, taxId);
        co_return LedgerReadAnswers::statementLines(income.lines, QStringLiteral("利润表"), reportType, keyword,
                                                    request.period, _question);
    } catch (...) {
        co_return summaryFailure("报表查询失败：");
    }
}

QCoro::Task<AgentStepLocalResult> LocalAgentExecutor::_cashBalanceByBank(AgentToolRequest request)
{
    if (!request.company)
        co_return noCompanyAnswer();
    try {
        // The same month balances serve the subject and counterparty queries, so the three answers
        // start from the same kind of table.
        const std::vector<SubjectBalanceRow> table = co_await _monthBalances(request.period, request.company->taxId);
        co_return LedgerReadAnswers::cashBalances(table, request.period);
    } catch (...) {
        co_return summaryFailure("现金余额查询失败：");
    }
}

QCoro::Task<AgentStepLocalResult> LocalAgentExecutor::_counterpartyBalance(AgentToolRequest request)
{
    if (!request.company)
        co_return noCompanyAnswer();
    const QJsonValue sideValue = request.args.value(QLatin1String("side"));
    // An absent side becomes "both". A blank one stays empty, which
    // LedgerReadAnswers::counterparties also takes as both.
    const QString side = sideValue.isUndefined() || sideValue.isNull() ? QStringLiteral("both")
                                                                        : readToolArgText(sideValue).toLower();
    const QString taxId = request.company->taxId;
    try {
        const std::vector<SubjectBalanceRow> table = co_await _monthBalances(request.period, taxId);
        // This call passes no period, whereas the balances above are those of the request's month.
        const std::vector<OpenItem> openItems = co_await _ledger.listOpenItems(taxId, true);
        co_return LedgerReadAnswers::counterparties(table, openItems, side, request.period, _question);
    } catch (...) {
        co_return summaryFailure("往来欠款查询失败：");
    }
}

QCoro::Task<AgentStepLocalResult> LocalAgentExecutor::_voucherQuery(AgentToolRequest request)
{
    if (!request.company)
        co_return noCompanyAnswer();
    const QString keyword = readToolArgText(readToolArg(request.args, "keyword", "q"));
    // The keyword is required here, while the statement query goes on without one.
    if (keyword.isEmpty())
        co_return AgentStepLocalResult::failure(QStringLiteral("请说明要查找的凭证关键词，例如摘要或科目"));
    try {
        // The ledger call is given the company and period but not the keyword, so matching is left
        // to LedgerReadAnswers::vouchers.
        const std::vector<LocalVoucher> vouchers =
            co_await _ledger.listVouchers(request.company->taxId, std::nullopt, request.period);
        co_return LedgerReadAnswers::vouchers(vouchers, keyword, request.period, _question);
    } catch (...) {
        co_return summaryFailure("凭证查询失败：");
    }
}
