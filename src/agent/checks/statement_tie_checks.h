#pragma once

#include "models/agent_step_local_result.h"

#include <vector>

class LedgerCheckContext;
struct BalanceSheetReport;
struct BankFlowItem;
struct CashFlowStatementReport;
struct SubjectBalanceRow;

// The month's statements and balances tied together. The risk overview reads bsTie's balanced and
// abnormalBalance's hit_count and quotes the first line of each message; those stay as they are.
namespace StatementTieChecks {

// "bs_tie": total assets against total liabilities and equity, within 0.05.
AgentStepLocalResult bsTie(const LedgerCheckContext &context);
// "cash_bank": the cash-flow statement's ending cash beside the monetary funds, the cash and bank
// subjects and the month's bank flows.
AgentStepLocalResult cashBank(const LedgerCheckContext &context);
// "three_reports": the key figures of the three statements and the declaration files on record.
AgentStepLocalResult threeReports(const LedgerCheckContext &context);
// "abnormal_balance": leaves with a balance on the wrong side or negative inventory (at most 20).
AgentStepLocalResult abnormalBalance(const LedgerCheckContext &context);

// The judgements of bs_tie and cash_bank over statements already built.
AgentStepLocalResult bsTieOf(const LedgerCheckContext &context, const BalanceSheetReport &sheet);
AgentStepLocalResult cashBankOf(const LedgerCheckContext &context, const CashFlowStatementReport &cashFlow,
                                const BalanceSheetReport &sheet, const std::vector<SubjectBalanceRow> &table,
                                const std::vector<BankFlowItem> &flows);

} // namespace StatementTieChecks
