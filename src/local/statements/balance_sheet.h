#pragma once

#include "local/statements/net_balances.h"
#include "models/financial_statements.h"
#include "util/report_granularity.h"

#include <QString>

class SqliteDatabase;

// The small-enterprise balance sheet ("会小企01表") of one company at the end of the month, quarter
// or year of period, from its live vouchers alone (imported opening balances do not enter), with the
// balancing that makes it always balance. period must already be normalised (statementPeriod).
BalanceSheetReport buildBalanceSheet(SqliteDatabase &db, const QString &period, ReportGranularity granularity,
                                     const QString &taxId);

// The balance sheet at the end of endMonth from its two sums: every live voucher through endMonth,
// and those before endMonth's year (the opening column). Carry vouchers count in both.
BalanceSheetReport balanceSheetOf(const QString &endMonth, const NetBalanceMap &ending, const NetBalanceMap &opening);
