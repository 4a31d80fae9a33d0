#pragma once

#include "models/financial_statements.h"
#include "models/report_granularity.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

class SqliteDatabase;

// The small-enterprise income statement ("会小企02表") of one company, from its live vouchers without
// the close's carry vouchers. period must already be normalised (statementPeriod).
IncomeStatementReport buildIncomeStatement(SqliteDatabase &db, const QString &period, ReportGranularity granularity,
                                           const QString &taxId);

// The month column of the month statements of several normalised months, from one pass over the
// vouchers rather than one statement per month: per month, lines whose periodAmount is the second
// column buildIncomeStatement(month, month) shows (ytdAmount is left 0). A look-back over many
// months reads the books once.
QHash<QString, std::vector<IncomeStatementLine>> incomeStatementMonthColumns(SqliteDatabase &db, const QStringList &months,
                                                                             const QString &taxId);

// Several statements and month columns from one pass over the vouchers: each exactly what its own
// read gives, each month set summed once however many of them share it.
struct IncomeStatementAsk {
    QString period; // normalised
    ReportGranularity granularity;
};
struct IncomeStatementsRead {
    std::vector<IncomeStatementReport> statements; // one per ask, in order
    QHash<QString, std::vector<IncomeStatementLine>> monthColumns;
};
IncomeStatementsRead readIncomeStatements(SqliteDatabase &db, const QString &taxId, const std::vector<IncomeStatementAsk> &asks,
                                          const QStringList &monthColumns);
