/*
 * Maps the tool name of an agent step to the LocalAgentExecutor member function that carries it
 * out. Names and member pointers sit in one constant table, which toolNamed scans from the top. It
 * runs nothing itself: the caller has to invoke the returned pointer on an executor object.
 */
#include "agent/tools/local_agent_executor.h"

#include <array>
#include <utility>

namespace {

using AgentToolRow = std::pair<const char *, LocalAgentExecutor::Tool>;

} // namespace

// Gives null for a name outside the table, so a caller must test the pointer before invoking it.
// The array's size is written out, so a new row needs the number raised as well; a number above
// the count of rows would leave rows with null names at the end.
LocalAgentExecutor::Tool LocalAgentExecutor::toolNamed(const QString &name)
{
    // The dispatch order: the first row of a name wins; an unknown name is left to the step type.
    static const std::array<AgentToolRow, 25> rows{{
        {"check_context", &LocalAgentExecutor::_checkContextTool},
        {"month_close_hint", &LocalAgentExecutor::_monthCloseHint},
        {"ledger_overview", &LocalAgentExecutor::_ledgerOverview},
        {"voucher_summary", &LocalAgentExecutor::_voucherSummary},
        {"invoice_summary", &LocalAgentExecutor::_invoiceSummary},
        {"bank_flow_summary", &LocalAgentExecutor::_bankFlowSummary},
        {"subject_balance_hint", &LocalAgentExecutor::_subjectBalanceHint},
        {"cash_balance_by_bank", &LocalAgentExecutor::_cashBalanceByBank},
        {"report_query", &LocalAgentExecutor::_reportQuery},
        {"subject_balance_query", &LocalAgentExecutor::_subjectBalanceQuery},
        {"voucher_query", &LocalAgentExecutor::_voucherQuery},
        {"counterparty_balance", &LocalAgentExecutor::_counterpartyBalance},
        {"employee_count", &LocalAgentExecutor::_employeeCountQuery},
        {"open_item_summary", &LocalAgentExecutor::_openItemSummary},
        {"fixed_asset_hint", &LocalAgentExecutor::_fixedAssetHint},
        {"month_close_run", &LocalAgentExecutor::_monthCloseRun},
        {"ask_user", &LocalAgentExecutor::_askUser},
        {"inspect_batch", &LocalAgentExecutor::_inspectBatch},
        {"ledger_check", &LocalAgentExecutor::_ledgerCheck},
        {"ledger_query", &LocalAgentExecutor::_ledgerQuery},
        {"collect_invoice_args", &LocalAgentExecutor::_collectInvoiceArgs},
        {"ensure_reports", &LocalAgentExecutor::_ensureReports},
        {"ensure_iit_roster", &LocalAgentExecutor::_ensureIitRoster},
        {"user_confirm", &LocalAgentExecutor::_userConfirm},
        {"posting_file", &LocalAgentExecutor::_postingFile},
    }};
    // The comparison is exact and case-sensitive: "Ledger_Query" does not find "ledger_query".
    for (const AgentToolRow &row : rows) {
        if (name == QLatin1String(row.first))
            return row.second;
    }
    return nullptr;
}
