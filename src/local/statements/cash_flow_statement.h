#pragma once

#include "models/financial_statements.h"
#include "models/report_granularity.h"

#include <QString>

#include <vector>

class SqliteDatabase;

// The small-enterprise cash flow statement ("会小企03表") by the direct method: every cash line of a
// voucher is split over the voucher's other lines in proportion to their amounts and classified by
// the counterpart; the three net lines are then aligned to the real change of the cash balance.
// period must already be normalised (statementPeriod).
CashFlowStatementReport buildCashFlowStatement(SqliteDatabase &db, const QString &period,
                                               ReportGranularity granularity, const QString &taxId);

// Several statements from one pass over the vouchers, each exactly what its own build gives.
struct CashFlowAsk {
    QString period; // normalised
    ReportGranularity granularity;
};
std::vector<CashFlowStatementReport> buildCashFlowStatements(SqliteDatabase &db, const std::vector<CashFlowAsk> &asks,
                                                             const QString &taxId);
