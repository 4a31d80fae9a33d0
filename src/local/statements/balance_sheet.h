#pragma once

#include "models/financial_statements.h"
#include "models/report_granularity.h"

#include <QString>

class SqliteDatabase;

// The small-enterprise balance sheet ("会小企01表") of one company at the end of the month, quarter
// or year of period, from its live vouchers alone (imported opening balances do not enter), with the
// balancing that makes it always balance. period must already be normalised (statementPeriod).
BalanceSheetReport buildBalanceSheet(SqliteDatabase &db, const QString &period, ReportGranularity granularity,
                                     const QString &taxId);
