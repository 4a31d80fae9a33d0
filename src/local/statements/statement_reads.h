#pragma once

#include "local/statements/cash_flow_statement.h"
#include "models/financial_statements.h"
#include "util/report_granularity.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

class SqliteDatabase;

// Several statements of one company from one pass over its vouchers, as the checks of a month ask
// for them: each exactly what its own build gives, each month set summed once however many of them
// share it, the cash flow statements read in the same pass. Periods must already be normalised
// (statementPeriod).
struct StatementAsk {
    QString period;
    ReportGranularity granularity;
};

struct StatementAsks {
    std::vector<StatementAsk> incomeStatements;
    std::vector<StatementAsk> balanceSheets;
    // Months whose income statement month column alone is wanted (incomeMonthColumnOf).
    QStringList incomeMonthColumns;
    std::vector<CashFlowAsk> cashFlowStatements;
};

struct StatementsRead {
    std::vector<IncomeStatementReport> incomeStatements; // one per ask, in order
    std::vector<BalanceSheetReport> balanceSheets;       // one per ask, in order
    QHash<QString, std::vector<IncomeStatementLine>> incomeMonthColumns;
    std::vector<CashFlowStatementReport> cashFlowStatements; // one per ask, in order
};

StatementsRead readStatements(SqliteDatabase &db, const QString &taxId, const StatementAsks &asks);
