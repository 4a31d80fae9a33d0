#pragma once

#include "models/agent_step_local_result.h"

#include <QString>

#include <optional>

class LedgerCheckContext;

// Suspicious patterns in the month's vouchers: poor summaries, large or round amounts, weekend
// dates, expenses of an earlier period and revenue near the month end. The risk overview reads
// crossPeriod's hit_count and first message line; those keys and wordings stay as they are.
namespace VoucherPatternChecks {

// "summary_norm": vouchers whose summary breaks one of six rules (at most 20).
AgentStepLocalResult summaryNorm(const LedgerCheckContext &context);
// "large_amount": vouchers whose debit total reaches the threshold (default 50000).
AgentStepLocalResult largeAmount(const LedgerCheckContext &context);
// "round_amount": large vouchers in whole multiples of the round unit.
AgentStepLocalResult roundAmount(const LedgerCheckContext &context);
// "weekend_voucher": vouchers dated on a Saturday or Sunday.
AgentStepLocalResult weekendVoucher(const LedgerCheckContext &context);
// "cross_period": expense vouchers with a clue of an earlier period (at most 15).
AgentStepLocalResult crossPeriod(const LedgerCheckContext &context);
// "revenue_cutoff": revenue near the month end, with cut-off words or in another month, and output
// invoices dated in another month.
AgentStepLocalResult revenueCutoff(const LedgerCheckContext &context);

// 1 Monday to 7 Sunday; a day or month beyond its end carries over (2024-02-30 is 2024-03-01).
std::optional<int> weekdayOfDate(const QString &date);
std::optional<int> dayOfMonth(const QString &date);
// The last day of the period's month; 31 when the period does not read.
int lastDayOfPeriod(const QString &period);

} // namespace VoucherPatternChecks
