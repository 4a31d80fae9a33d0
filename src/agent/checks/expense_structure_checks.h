#pragma once

#include "models/agent_step_local_result.h"

#include <QString>

class LedgerCheckContext;

// How a month's period expenses are made up: against revenue, by subject and by department.
namespace ExpenseStructureChecks {

// A month's selling, administrative and finance expenses (debit lines) and revenue (credit lines)
// straight from its live vouchers, not rounded.
struct VoucherExpenses {
    double sale = 0;
    double admin = 0;
    double fin = 0;
    double rev = 0;
};
VoucherExpenses periodExpenseFromVouchers(const LedgerCheckContext &context, const QString &period);

// "expense_ratio": the three period expenses and their share of revenue, with the previous month.
AgentStepLocalResult expenseRatio(const LedgerCheckContext &context);
// "expense_share": expense subjects whose amount reaches a share of revenue ("threshold_pct").
AgentStepLocalResult expenseShare(const LedgerCheckContext &context);
// "dept_expense": selling and administrative expenses by department.
AgentStepLocalResult deptExpense(const LedgerCheckContext &context);

} // namespace ExpenseStructureChecks
