#pragma once

#include "models/agent_step_local_result.h"

#include <QString>
#include <QStringList>

class LedgerCheckContext;

// The company's open receivables and payables: how old they are, counterparties carried on both
// sides, and how much sits with the largest ones. The risk overview reads aging's hit_count and
// long_count (an integer, absent from the no-data answer); those stay as they are.
namespace ReceivableAgingChecks {

// "aging": open items by age, or the receivable and payable leaf balances when no item is due yet.
AgentStepLocalResult aging(const LedgerCheckContext &context);
// "dual_hang": a counterparty with both a receivable and an advance received, or both a payable and
// a prepayment.
AgentStepLocalResult dualHang(const LedgerCheckContext &context);
// "ar_concentration": the share of the largest counterparties ("focus", "top_n" arguments).
AgentStepLocalResult arConcentration(const LedgerCheckContext &context);

// A sub-account's counterparty: the name without the leading family words, then one leading "-",
// "—" or "_", trimmed. The name is not trimmed before the words are tested.
QString dualHangParty(const QString &name, const QStringList &prefixWords);
// A receivable or payable sub-account's counterparty: the family words removed wherever they stand
// and dashes, slashes and blanks trimmed from both ends; the trimmed name when nothing is left.
QString concentrationPartyName(const QString &name);

} // namespace ReceivableAgingChecks
