#pragma once

#include "ui/assets/asset_editor_values.h"

#include <QCoroTask>

#include <optional>

class QWidget;

// "新增资产" or "编辑资产": name, category (only for a new asset), cost, years, residual rate, start
// month with its calendar, remark, and the preview of the number prefix, subject and estimated
// monthly depreciation. A locked asset keeps category, cost, years, rate and start month read-only.
// Returns the texts for "保存"; a figure or start month that cannot be saved keeps the editor open
// with the reason (asset_editor::refusalOf). None for "取消" or when the window goes away.
QCoro::Task<std::optional<AssetEditorTexts>> showAssetEditor(QWidget *context, std::optional<LocalFixedAsset> existing,
                                                             QString sessionPeriod);
