/*
 * Turns a chosen month, quarter or year into the "YYYY-MM" text that stands for the period, and
 * gives each statement type its Chinese title.
 */
#include "ui/statements/report_period.h"

#include "util/period_util.h"

#include <algorithm>

namespace {

QString yearMonth(int year, int month)
{
    return QString::number(year) + u'-' + QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
}

} // namespace

QString reportAnchor(ReportGranularity granularity, const QString &month, int year, int quarter)
{
    switch (granularity) {
    case ReportGranularity::month: return PeriodUtil::normalize(month);
    // Quarter 2 of 2024 gives 3 * 2 = 6 and so "2024-06"; a quarter of 0 is clamped to 1 and gives
    // March.
    case ReportGranularity::quarter: return yearMonth(year, 3 * std::clamp(quarter, 1, 4));
    case ReportGranularity::year: return yearMonth(year, 12);
    }
    return {};
}

QString financialReportTypeName(FinancialReportType type)
{
    switch (type) {
    case FinancialReportType::income: return QStringLiteral("利润表");
    case FinancialReportType::balance: return QStringLiteral("资产负债表");
    case FinancialReportType::cashFlow: return QStringLiteral("现金流量表");
    }
    return {};
}
