#pragma once

#include "models/period_close_info.h"

#include <QCoroTask>
#include <QStringList>

#include <optional>
#include <vector>

class QWidget;

// "月度反结账": one check box per closed month, the newest first, with the months of `preselected`
// ticked. Returns the ticked months (in no particular order) for "反结账 N 个月", which is disabled
// while none is ticked; none for "取消" or when the dialog goes away in any other way.
QCoro::Task<std::optional<QStringList>> showReopenMonthsDialog(QWidget *context, std::vector<PeriodCloseInfo> candidates,
                                                               QStringList preselected);
