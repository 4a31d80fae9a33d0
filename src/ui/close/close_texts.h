#pragma once

#include <QString>
#include <QStringList>

// The sentences of the period close screen that depend on the ledger's answers.
namespace close_texts {

// Whether a month close message is one of the ledger's two success wordings.
bool monthCloseSucceeded(const QString &message);
// Whether a year close message is a refusal ("年度已完成年度结账", "请先完成").
bool yearCloseRefused(const QString &message);
// The year close message without its "；请切换至 …" tail.
QString withoutSwitchHint(const QString &message);
// "已反结账 N 个月（earliest 至 latest）；期间已切至 earliest"; `periods` ascending.
QString reopenedMonths(const QStringList &periods);
// The year's profit, its amount and "（盈利）" or "（亏损）"; nothing after a profit of 0.
QString profitWithSuffix(double profit);

} // namespace close_texts
