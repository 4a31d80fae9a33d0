#pragma once

#include "models/bank_flow_item.h"
#include "models/open_item.h"

#include <vector>

namespace BankFlows {

// The active open items that an outgoing flow could pay, best first: an amount within 0.01 (100
// points) or within 1.00 (40), the month it falls due, the flow's kind or its keywords; items below
// 100 points are left out, equal scores keep the given order. Pure; an incoming flow or one without
// an amount gets none.
std::vector<OpenItemMatchCandidate> rankOpenItemMatches(const BankFlowItem &flow, const std::vector<OpenItem> &items);

} // namespace BankFlows
