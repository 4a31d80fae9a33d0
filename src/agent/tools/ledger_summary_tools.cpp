/*
 * Connects the ledger reads to the answer builders, one coroutine per summary tool. Each tool
 * returns early when the request has no company, awaits its reads, and hands the rows to
 * LedgerSummaryAnswers, which does the counting and wording. An exception from a read ends in
 * summaryFailure; the month-close hint alone turns that into a successful, skipped answer. Beyond
 * the request, the tools use only the executor's ledger and, for no-data texts, the job's
 * question.
 */
#include "agent/tools/ledger_summary_answers.h"
#include "agent/tools/local_agent_executor.h"
#include "local/local_ledger.h"
#include "util/agent_answer_text.h"

// The summary tools read the books of the job's company for the period as given, and answer a
// failure to read as their prefix and the error's text.

AgentStepLocalResult LocalAgentExecutor::summaryFailure(const char *prefix)
{
    // std::current_exception is set only while an exception is being handled, so this must be
    // called from inside a catch block. The prefixes are Chinese literals in UTF-8, hence
    // fromUtf8.
    return AgentStepLocalResult::failure(QString::fromUtf8(prefix) + AgentAnswerText::errorText(std::current_exception()));
}

// Both parameters are taken by value, so the coroutine keeps its own copies while it is suspended,
// even after the caller's strings are gone. Both are also QStrings with the period first, so
// swapped arguments would still compile.
QCoro::Task<std::vector<SubjectBalanceRow>> LocalAgentExecutor::_monthBalances(QString period, QString taxId)
{
    // Built before the await: GCC 12 cannot keep a braced list's array across it.
    const QStringList months(period);
    co_return co_await _ledger.subjectBalanceSheet(months, taxId);
}

QCoro::Task<AgentStepLocalResult> LocalAgentExecutor::_ledgerOverview(AgentToolRequest request)
{
    // Must come before any use of request.company->taxId, since reading through an empty optional
    // is undefined. The other tools here start with the same test.
    if (!request.company)
        co_return noCompanyAnswer();
    const QString taxId = request.company->taxId;
    InvoiceQuery invoiceQuery;
    invoiceQuery.taxId = taxId;
    invoiceQuery.period = request.period;
    try {
        // The four reads run one after another, and a throw in any of them discards the earlier
        // results: the overview is complete or it is a failure. Vouchers, invoices, flows and open
        // items are read with the same arguments as in their single summary tools, so the counts
        // agree as long as both places change together.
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
        // The answer lists the first eight rows as recent, so the order in which listVouchers
        // returns them is visible to the user.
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
    // Lives in the coroutine's frame, so it stays valid across the await below however the ledger
    // takes it.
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
    // A missing company is still a failure here; only an error during the preview is turned into a
    // skip.
    if (!request.company)
        co_return noCompanyAnswer();
    try {
        const MonthClosePreview preview = co_await _ledger.previewMonthClose(request.company->taxId, request.period);
        co_return LedgerSummaryAnswers::monthClose(preview);
    } catch (...) {
        // Only a hint: a preview that fails skips it, the job goes on.
        AgentStepLocalResult skipped = summaryFailure("月结检查跳过：");
        // With ok true, _tagged adds no error code, while the message keeps the error's text
        // behind the "skipped" prefix.
        skipped.ok = true;
        // Replaces the whole summary, so already_closed and the counts are absent; a reader has to
        // look for "skipped" first.
        skipped.summary = {{"skipped", true}};
        co_return skipped;
    }
}

QCoro::Task<AgentStepLocalResult> LocalAgentExecutor::_openItemSummary(AgentToolRequest request)
{
    if (!request.company)
        co_return noCompanyAnswer();
    try {
        const std::vector<OpenItem> items =
            co_await _ledger.listOpenItems(request.company->taxId, true, std::nullopt, request.period);
        co_return LedgerSummaryAnswers::openItems(items);
    } catch (...) {
        co_return summaryFailure("开放项摘要失败：");
    }
}

QCoro::Task<AgentStepLocalResult> LocalAgentExecutor::_subjectBalanceHint(AgentToolRequest request)
{
    if (!request.company)
        co_return noCompanyAnswer();
    try {
        // Loads the whole table; balanceHints picks the cash and bank rows out of it.
        const std::vector<SubjectBalanceRow> table = co_await _monthBalances(request.period, request.company->taxId);
        co_return LedgerSummaryAnswers::balanceHints(table);
    } catch (...) {
        co_return summaryFailure("科目余额提示失败：");
    }
}

QCoro::Task<AgentStepLocalResult> LocalAgentExecutor::_fixedAssetHint(AgentToolRequest request)
{
    if (!request.company)
        co_return noCompanyAnswer();
    // The asset list is asked for by company, without setting a period; only the depreciation
    // preview below depends on the requested month.
    FixedAssetQuery inUse;
    inUse.taxId = request.company->taxId;
    inUse.includeDisposed = false;
    try {
        const std::vector<LocalFixedAsset> assets = co_await _ledger.listFixedAssets(inUse);
        const DepreciationPreview preview = co_await _ledger.previewDepreciation(request.company->taxId, request.period);
        // The no-data text is built on every call, but fixedAssets uses it only when the list is
        // empty.
        co_return LedgerSummaryAnswers::fixedAssets(assets, preview, _emptyData(QStringLiteral("本地暂无在用固定资产。")));
    } catch (...) {
        co_return summaryFailure("固定资产提示失败：");
    }
}

QCoro::Task<AgentStepLocalResult> LocalAgentExecutor::_employeeCountQuery(AgentToolRequest request)
{
    if (!request.company)
        co_return noCompanyAnswer();
    // The period is worded for reading here, so "2024-05" starts the text with "2024年5月" and a
    // blank one with "本期". employees() below gets the raw period, which goes into the summary
    // unchanged.
    const QString noPeople = _emptyData(LedgerSummaryAnswers::periodZh(request.period)
                                        + QStringLiteral("本地花名册还没有员工。可在电脑端「智能申报」维护本月花名册。"));
    try {
        // This read takes the period before the tax id, the other way round from listVouchers and
        // listBankFlows. Both are strings, so the compiler would not notice a swap.
        const std::vector<IitEmployeeRow> roster = co_await _ledger.listIitEmployees(request.period, request.company->taxId);
        co_return LedgerSummaryAnswers::employees(roster, request.period, noPeople);
    } catch (...) {
        co_return summaryFailure("员工人数查询失败：");
    }
}

QString LocalAgentExecutor::_emptyData(const QString &detail) const
{
    return AgentAnswerText::noData(_question, detail);
}
