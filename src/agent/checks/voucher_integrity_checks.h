#pragma once

#include "models/agent_step_local_result.h"

class LedgerCheckContext;

// Faults of the month's vouchers themselves. The risk overview reads unbalanced_count of
// voucherBalance and hit_count of the others, the first line of each message as its headline, and
// counts a message with the no-data phrase as clean; the close blockers read unauditedVoucher's
// hit_count. Those keys and wordings stay as they are.
namespace VoucherIntegrityChecks {

// "voucher_balance": vouchers without lines or whose debit and credit differ by more than 0.005.
AgentStepLocalResult voucherBalance(const LedgerCheckContext &context);
// "duplicate_voucher": groups of vouchers with the same trimmed summary and debit total.
AgentStepLocalResult duplicateVoucher(const LedgerCheckContext &context);
// "red_voucher": red-ink and reversal vouchers (at most 20).
AgentStepLocalResult redVoucher(const LedgerCheckContext &context);
// "same_day_reverse": a red voucher and one of about the same amount on the same day.
AgentStepLocalResult sameDayReverse(const LedgerCheckContext &context);
// "voided_voucher": the month's vouchers in the recycle bin, counted.
AgentStepLocalResult voidedVoucher(const LedgerCheckContext &context);
// "unaudited_voucher": vouchers whose audit status is not 1.
AgentStepLocalResult unauditedVoucher(const LedgerCheckContext &context);
// "missing_attachment": vouchers without a stored source file (at most 20).
AgentStepLocalResult missingAttachment(const LedgerCheckContext &context);

} // namespace VoucherIntegrityChecks
