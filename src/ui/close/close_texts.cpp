/*
 * Reads the outcome of a close from the ledger's wording and builds the sentences shown for it.
 * The outcome tests are plain substring matches, so they depend on the ledger keeping these
 * phrases.
 */
#include "ui/close/close_texts.h"

#include "util/amount.h"

#include <QRegularExpression>

namespace close_texts {

bool monthCloseSucceeded(const QString &message)
{
    return message.contains(QStringLiteral("已直接结账")) || message.contains(QStringLiteral("完成月结"));
}

bool yearCloseRefused(const QString &message)
{
    return message.contains(QStringLiteral("年度已完成年度结账")) || message.contains(QStringLiteral("请先完成"));
}

QString withoutSwitchHint(const QString &message)
{
    // The match runs up to the next whitespace: "已完成；请切换至 2025-01" becomes "已完成".
    static const QRegularExpression switchHint(QStringLiteral("；?请切换至\\s*\\S+"));
    QString shortened = message;
    return shortened.remove(switchHint);
}

QString reopenedMonths(const QStringList &periods)
{
    if (periods.isEmpty())
        return {};
    QString range = periods.first();
    // A single month is named alone, without 至.
    if (periods.size() >= 2)
        range += QStringLiteral(" 至 ") + periods.last();
    return QStringLiteral("已反结账 ") + QString::number(periods.size()) + QStringLiteral(" 个月（") + range
        + QStringLiteral("）；期间已切至 ") + periods.first();
}

QString profitWithSuffix(double profit)
{
    QString text = twoDecimalText(profit);
    if (profit > 0)
        text += QStringLiteral("（盈利）");
    else if (profit < 0)
        text += QStringLiteral("（亏损）");
    return text;
}

} // namespace close_texts
