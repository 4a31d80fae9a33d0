/*
 * Answers an agent's requests about one company's books: an overview, summaries of vouchers,
 * invoices, bank flows and open items, and a hint on closing the month. Each tool first turns away
 * a request without a company, then awaits its reads from the ledger and passes the result to
 * LedgerSummaryAnswers, which makes the answer. Reading and answering sit in the same try block,
 * so an exception from either becomes an answer instead of leaving the tool.
 */
#include "local/agent/ledger_summary_answers.h"
#include "local/agent/local_agent_executor.h"
#include "local/local_ledger.h"
#include "util/agent_answer_text.h"

// The summary tools read the books of the job's company for the period as given, and answer a
// failure to read as their prefix and the error's text.

AgentStepLocalResult LocalAgentExecutor::summaryFailure(const char *prefix)
{
    // Call this only from inside a catch block: std::current_exception is null when no exception
    // is being handled.
    return AgentStepLocalResult::failure(QString::fromUtf8(prefix) + AgentAnswerText::errorText(std::current_exception()));
}

QCoro::Task<AgentStepLocalResult> LocalAgentExecutor::_ledgerOverview(AgentToolRequest request)
{
    // The check has to come before the optional company is dereferenced. The request is taken by
    // value, so it lives in the coroutine's frame and stays valid across the awaits.
    if (!request.company)
        co_return noCompanyAnswer();
    const QString taxId = request.company->taxId;
    InvoiceQuery invoiceQuery;
    invoiceQuery.taxId = taxId;
    invoiceQuery.period = request.period;
    try {
        // The four reads run one after another, and the first that throws ends the overview: the
        // lists already read are dropped and no partial answer is given.
        const std::vector<LocalVoucher> vouchers = co_await _ledger.listVouchers(taxId, std::nullopt, request.period);
        const std::vector<LocalInvoice> invoices = co_await _ledger.listInvoices(invoiceQuery);
        const std::vector<BankFlowItem> flows = co_await _ledger.listBankFlows(taxId, request.period);
        const std::vector<OpenItem> openItems = co_await _ledger.listOpenItems(taxId, true, std::nullopt, request.period);
        co_return LedgerSummaryAnswers::overview(vouchers, invoices, flows, openItems);
    } catch (...) {
        co_return summaryFailure("账本概览失败：");
    }
}

QCoro::Task<AgentStepLocalResult> LocalAgentExecutor::_voucherSummary(AgentToolRequest request)
{
    if (!request.company)
        co_return noCompanyAnswer();
    try {
        const std::vector<LocalVoucher> vouchers =
            co_await _ledger.listVouchers(request.company->taxId, std::nullopt, request.period);
        co_return LedgerSummaryAnswers::vouchers(vouchers);
    } catch (...) {
        co_return summaryFailure("凭证摘要失败：");
    }
}

QCoro::Task<AgentStepLocalResult> LocalAgentExecutor::_invoiceSummary(AgentToolRequest request)
{
    if (!request.company)
        co_return noCompanyAnswer();
    InvoiceQuery invoiceQuery;
    invoiceQuery.taxId = request.company->taxId;
    invoiceQuery.period = request.period;
    try {
        const std::vector<LocalInvoice> invoices = co_await _ledger.listInvoices(invoiceQuery);
        co_return LedgerSummaryAnswers::invoices(invoices);
    } catch (...) {
        co_return summaryFailure("发票摘要失败：");
    }
}

QCoro::Task<AgentStepLocalResult> LocalAgentExecutor::_bankFlowSummary(AgentToolRequest request)
{
    if (!request.company)
        co_return noCompanyAnswer();
    try {
        const std::vector<BankFlowItem> flows = co_await _ledger.listBankFlows(request.company->taxId, request.period);
        co_return LedgerSummaryAnswers::bankFlows(flows);
    } catch (...) {
        co_return summaryFailure("流水摘要失败：");
    }
}

QCoro::Task<AgentStepLocalResult> LocalAgentExecutor::_monthCloseHint(AgentToolRequest request)
{
    if (!request.company)
        co_return noCompanyAnswer();
    try {
        const MonthClosePreview preview = co_await _ledger.previewMonthClose(request.company->taxId, request.period);
        co_return LedgerSummaryAnswers::monthClose(preview);
    } catch (...) {
        // Only a hint: a preview that fails skips it, the job goes on.
        AgentStepLocalResult skipped = summaryFailure("月结检查跳过：");
        // The answer is made as a failure to get the prefix and error text, then turned into a
        // success. Its summary is replaced as a whole, so "skipped" is the only entry set here.
        skipped.ok = true;
        skipped.summary = {{"skipped", true}};
        co_return skipped;
    }
}

QCoro::Task<AgentStepLocalResult> LocalAgentExecutor::_openItemSummary(AgentToolRequest request)
{
    if (!request.company)
        co_return noCompanyAnswer();
    try {
        // These are the same arguments as in the overview, so both tools ask the ledger for the
        // same open items; change them together.
        const std::vector<OpenItem> items =
            co_await _ledger.listOpenItems(request.company->taxId, true, std::nullopt, request.period);
        co_return LedgerSummaryAnswers::openItems(items);
    } catch (...) {
        co_return summaryFailure("开放项摘要失败：");
    }
}
