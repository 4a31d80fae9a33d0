#include "local/reads/month_reads.h"

#include "local/books/subject_balance_table.h"
#include "local/db/sqlite_database.h"
#include "local/statements/balance_sheet.h"
#include "local/statements/cash_flow_statement.h"
#include "local/statements/income_statement.h"
#include "local/statements/statement_period.h"
#include "local/vouchers/voucher_reads.h"
#include "models/financial_statements.h"
#include "models/local_voucher.h"
#include "models/subject_balance_row.h"

#include <algorithm>

namespace {

// Months of vouchers are large (a busy month holds tens of thousands of lines): keep a few.
constexpr qsizetype keptVoucherMonths = 4;
constexpr qsizetype keptTables = 16;

QString monthReadsKey(const QString &taxId, const QString &period, ReportGranularity granularity)
{
    return taxId + QChar(0x1f) + period + QChar(0x1f) + QString::number(int(granularity));
}

} // namespace

MonthReads::MonthReads() = default;
MonthReads::~MonthReads() = default;

void MonthReads::syncWith(SqliteDatabase &db)
{
    const qint64 dataVersion = db.dataVersion();
    if (_db == &db && _commitRevision == db.commitRevision() && _dataVersion == dataVersion)
        return;
    clear();
    _db = &db;
    _commitRevision = db.commitRevision();
    _dataVersion = dataVersion;
}

void MonthReads::clear()
{
    _db = nullptr;
    _vouchers.clear();
    _balances.clear();
    _incomeStatements.clear();
    _balanceSheets.clear();
    _cashFlowStatements.clear();
    _incomeMonthColumns.clear();
}

MonthReads::VoucherList MonthReads::vouchers(SqliteDatabase &db, const QString &taxId, const QString &period)
{
    syncWith(db);
    return kept(_vouchers, keptVoucherMonths, taxId + QChar(0x1f) + period,
                [&] { return Vouchers::listVouchers(db, taxId, std::nullopt, period); });
}

MonthReads::BalanceTable MonthReads::balances(SqliteDatabase &db, const QString &taxId, const QStringList &periods)
{
    syncWith(db);
    return kept(_balances, keptTables, taxId + QChar(0x1f) + periods.join(QChar(0x1e)),
                [&] { return subjectBalanceSheet(db, periods, taxId); });
}

std::shared_ptr<const IncomeStatementReport> MonthReads::incomeStatement(SqliteDatabase &db, const QString &taxId,
                                                                         const QString &period, ReportGranularity granularity)
{
    const QString month = statementPeriod(period);
    syncWith(db);
    return kept(_incomeStatements, keptTables, monthReadsKey(taxId, month, granularity),
                [&] { return buildIncomeStatement(db, month, granularity, taxId); });
}

std::shared_ptr<const BalanceSheetReport> MonthReads::balanceSheet(SqliteDatabase &db, const QString &taxId,
                                                                   const QString &period, ReportGranularity granularity)
{
    const QString month = statementPeriod(period);
    syncWith(db);
    return kept(_balanceSheets, keptTables, monthReadsKey(taxId, month, granularity),
                [&] { return buildBalanceSheet(db, month, granularity, taxId); });
}

std::shared_ptr<const CashFlowStatementReport> MonthReads::cashFlowStatement(SqliteDatabase &db, const QString &taxId,
                                                                             const QString &period, ReportGranularity granularity)
{
    const QString month = statementPeriod(period);
    syncWith(db);
    return kept(_cashFlowStatements, keptTables, monthReadsKey(taxId, month, granularity),
                [&] { return buildCashFlowStatement(db, month, granularity, taxId); });
}

MonthReads::IncomeMonthColumns MonthReads::incomeMonthColumns(SqliteDatabase &db, const QString &taxId, const QStringList &months)
{
    syncWith(db);
    if (months.isEmpty())
        return std::make_shared<const QHash<QString, std::vector<IncomeStatementLine>>>();
    // Look-backs of different lengths from the same month share one read: the widest is kept.
    const QString key = taxId + QChar(0x1f) + *std::max_element(months.begin(), months.end());
    if (const IncomeMonthColumns widest = _incomeMonthColumns.value(key)) {
        if (std::all_of(months.begin(), months.end(), [&](const QString &month) { return widest->contains(month); }))
            return widest;
    }
    if (_incomeMonthColumns.size() >= keptTables)
        _incomeMonthColumns.clear();
    auto made = std::make_shared<const QHash<QString, std::vector<IncomeStatementLine>>>(incomeStatementMonthColumns(db, months, taxId));
    _incomeMonthColumns.insert(key, made);
    return made;
}
