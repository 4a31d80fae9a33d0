#pragma once

#include "models/report_line.h"
#include "util/report_granularity.h"

#include <QString>

// A statement period as the builders take it: an anchor month and the span around it.
struct ReportPeriodChoice {
    QString anchor; // "YYYY-MM"
    ReportGranularity granularity = ReportGranularity::month;
};

// The month a statement of the granularity is anchored on: the month itself (normalised, empty
// when it is none), the quarter's last month, or December of the year. A year outside four
// digits gives a text that is no period, which the builders refuse.
QString reportAnchor(ReportGranularity granularity, const QString &month, int year, int quarter);

// "利润表", "资产负债表", "现金流量表".
QString financialReportTypeName(FinancialReportType type);
