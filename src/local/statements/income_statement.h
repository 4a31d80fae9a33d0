#pragma once

#include "models/financial_statements.h"
#include "models/report_granularity.h"

#include <QString>

class SqliteDatabase;

// The small-enterprise income statement ("会小企02表") of one company, from its live vouchers without
// the close's carry vouchers. period must already be normalised (statementPeriod).
IncomeStatementReport buildIncomeStatement(SqliteDatabase &db, const QString &period, ReportGranularity granularity,
                                           const QString &taxId);
