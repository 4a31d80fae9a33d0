/*
 * Reads the record of an attached statement file from a local row and names report types in
 * Chinese for display.
 */
#include "models/declare_report_file.h"

#include "models/json_read.h"

DeclareReportFile DeclareReportFile::fromLocalRow(const QVariantMap &row)
{
    const QJsonObject json = json::fromRow(row);
    return DeclareReportFile{
        .period = json::text(json, "period"),
        .reportType = json::text(json, "report_type"),
        .filePath = json::text(json, "file_path"),
        .fileName = json::text(json, "file_name"),
        .updatedAt = json::text(json, "updated_at"),
    };
}

QString declareReportDisplayName(const QString &reportType)
{
    // The comparison is exact and case-sensitive: "profit" gives "利润表", but "Profit" falls through
    // to the end and is returned as it is.
    if (reportType == QLatin1String("profit"))
        return QStringLiteral("利润表");
    if (reportType == QLatin1String("balance"))
        return QStringLiteral("资产负债表");
    if (reportType == QLatin1String("cashflow"))
        return QStringLiteral("现金流量表");
    return reportType;
}
