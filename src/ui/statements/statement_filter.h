#pragma once

#include "models/financial_statements.h"

#include <QString>

#include <vector>

// The search of the statements screen. The query is trimmed and compared in lower case; an empty
// query keeps everything.

// Balance-sheet rows whose asset or liability label or line number contains the query. Amounts
// are not searched.
std::vector<BalanceSheetRow> filterBalanceRows(const std::vector<BalanceSheetRow> &rows, const QString &query);

// Lines whose name, line number or either amount with two decimals (1234.50) contains the query.
std::vector<IncomeStatementLine> filterStatementLines(const std::vector<IncomeStatementLine> &lines,
                                                      const QString &query);
