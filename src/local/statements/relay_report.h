#pragma once

#include "models/report_line.h"

#include <QString>
#include <QStringList>

#include <vector>

class SqliteDatabase;

// The months a relayed report covers: the trimmed text, cut to its first seven characters. Not
// validated: a text that is no month matches no voucher.
QStringList expandPeriods(const QString &period);

// The short income, balance or cash view of one month answered to relayed requests. Built on the
// subject balance table's leaf rows, so it includes the imported opening balances and the close's
// carry vouchers, unlike the statements.
std::vector<ReportLine> buildFinancialReport(SqliteDatabase &db, const QString &period, const QString &taxId,
                                             FinancialReportType type);
