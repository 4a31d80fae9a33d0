#include "ui/declare/declare_report_types.h"

namespace declare_report_types {

const QStringList &all()
{
    static const QStringList types = {QStringLiteral("profit"), QStringLiteral("balance"), QStringLiteral("cashflow")};
    return types;
}

QString displayName(const QString &type)
{
    if (type == QLatin1String("profit"))
        return QStringLiteral("利润表");
    if (type == QLatin1String("balance"))
        return QStringLiteral("资产负债表");
    if (type == QLatin1String("cashflow"))
        return QStringLiteral("现金流量表");
    return type;
}

QString folderOf(const QString &period, const QString &type)
{
    return QStringLiteral("declare_") + period + QLatin1Char('_') + type;
}

} // namespace declare_report_types
