#pragma once

#include "models/bank_flow_item.h"
#include "models/open_item.h"

#include <QCoroTask>

#include <optional>
#include <vector>

class QWidget;

// "核销流水 <amount>": the flow's summary and the ranked open items, best first, each with its
// remaining amount, period, subject, the reasons of its score and the score. A press on a
// candidate chooses its item; "取消" or the window going away chooses nothing.
QCoro::Task<std::optional<OpenItem>> showWriteOffCandidates(QWidget *context, BankFlowItem flow,
                                                            std::vector<OpenItemMatchCandidate> candidates);
