#pragma once

#include <QString>
#include <QVariantMap>

// A statement file the user attached for a period; `reportType` is "profit", "balance" or "cashflow".
struct DeclareReportFile {
    QString period;
    QString reportType;
    QString filePath;
    QString fileName;
    QString updatedAt;

    static DeclareReportFile fromLocalRow(const QVariantMap &row);

    bool operator==(const DeclareReportFile &) const = default;
};

// "利润表", "资产负债表", "现金流量表" for "profit", "balance", "cashflow"; any other type as it is.
QString declareReportDisplayName(const QString &reportType);
