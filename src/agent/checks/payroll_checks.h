#pragma once

#include "models/agent_step_local_result.h"

class LedgerCheckContext;

// Wages and social insurance of the month. The risk overview reads the counts of unpaidSalary's
// summary, whose data answer gives figures only; keep it so.
namespace PayrollChecks {

// "unpaid_salary": wages still to pay, from the open payroll items or else the payroll payable.
AgentStepLocalResult unpaidSalary(const LedgerCheckContext &context);
// "si_unpaid": social insurance and housing fund still to pay.
AgentStepLocalResult siUnpaid(const LedgerCheckContext &context);
// "roster_payroll": the month's roster against its payroll vouchers and the names they carry.
AgentStepLocalResult rosterPayroll(const LedgerCheckContext &context);
// "payroll_complete": whether the month's payroll accrual looks complete.
AgentStepLocalResult payrollComplete(const LedgerCheckContext &context);

} // namespace PayrollChecks
