#pragma once

#include "local/statements/net_balances.h"
#include "models/financial_statements.h"
#include "util/report_granularity.h"

#include <QString>
#include <QStringList>

#include <vector>

class SqliteDatabase;

// The small-enterprise income statement ("会小企02表") of one company, from its live vouchers without
// the close's carry vouchers. period must already be normalised (statementPeriod).
IncomeStatementReport buildIncomeStatement(SqliteDatabase &db, const QString &period, ReportGranularity granularity,
                                           const QString &taxId);

// The statement from its two sums (the months through the granularity's end, and the month,
// quarter or year before), the close's carry vouchers left out of both: what buildIncomeStatement
// gives when the sums are the same.
IncomeStatementReport incomeStatementOf(ReportGranularity granularity, const QString &lastMonth, const NetBalanceMap &ytd,
                                        const NetBalanceMap &current);
// The lines with only the month column filled (ytdAmount 0), from the month's sums and the leaves
// of the year to date: the second column of that month's statement.
std::vector<IncomeStatementLine> incomeMonthColumnOf(const NetBalanceMap &month, const QStringList &leaves);
