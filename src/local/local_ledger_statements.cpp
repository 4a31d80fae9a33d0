/*
 * Builds the income statement, balance sheet, cash flow statement and a general financial report.
 * The three statements pass the requested period through statementPeriod and hand the result, with
 * the granularity, to a free function run inside withDb.
 */
#include "local/local_ledger.h"

#include "local/statements/balance_sheet.h"
#include "local/statements/cash_flow_statement.h"
#include "local/statements/income_statement.h"
#include "local/statements/relay_report.h"
#include "local/statements/statement_period.h"

QCoro::Task<IncomeStatementReport> LocalLedger::buildIncomeStatement(QString period, ReportGranularity granularity,
                                                                     QString taxId)
{
    // Worked out before withDb is called, so the callback captures the converted month and not the
    // raw period.
    const QString month = statementPeriod(period);
    auto building = withDb([month, granularity, taxId](SqliteDatabase &db) {
        return ::buildIncomeStatement(db, month, granularity, taxId);
    });
    co_return co_await building;
}

QCoro::Task<BalanceSheetReport> LocalLedger::buildBalanceSheet(QString period, ReportGranularity granularity,
                                                               QString taxId)
{
    // The same conversion as in the other two statements, so one period string selects the same
    // month in all three.
    const QString month = statementPeriod(period);
    auto building = withDb([month, granularity, taxId](SqliteDatabase &db) {
        return ::buildBalanceSheet(db, month, granularity, taxId);
    });
    co_return co_await building;
}

QCoro::Task<CashFlowStatementReport> LocalLedger::buildCashFlowStatement(QString period, ReportGranularity granularity,
                                                                         QString taxId)
{
    const QString month = statementPeriod(period);
    auto building = withDb([month, granularity, taxId](SqliteDatabase &db) {
        return ::buildCashFlowStatement(db, month, granularity, taxId);
    });
    co_return co_await building;
}

QCoro::Task<std::vector<ReportLine>> LocalLedger::buildFinancialReport(QString period, QString taxId,
                                                                       FinancialReportType type)
{
    // Here the period goes on exactly as given, without statementPeriod, and there is no
    // granularity; the report type chooses what is built.
    auto building = withDb([period, taxId, type](SqliteDatabase &db) {
        return ::buildFinancialReport(db, period, taxId, type);
    });
    co_return co_await building;
}
