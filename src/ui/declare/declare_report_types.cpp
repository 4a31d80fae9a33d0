/*
 * Supplies the three statement keys in one fixed order and joins period and key into a folder
 * name, such as declare_2024-03_profit.
 */
#include "ui/declare/declare_report_types.h"

namespace declare_report_types {

const QStringList &all()
{
    static const QStringList types = {QStringLiteral("profit"), QStringLiteral("balance"), QStringLiteral("cashflow")};
    return types;
}

QString folderOf(const QString &period, const QString &type)
{
    return QStringLiteral("declare_") + period + QLatin1Char('_') + type;
}

} // namespace declare_report_types
