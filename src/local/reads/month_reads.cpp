/*
 * Answers repeated month reads from memory, building each result once and sharing it through
 * read-only pointers. Every read first compares the connection and its two change counters with
 * those last seen and empties all stores on a difference. A lookup follows, and on a miss either a
 * single build or a bundled pass that fills several stores at once. Stores are bounded by emptying
 * a full one, not by dropping its oldest entry. Results already handed out stay valid, as their
 * holders share ownership.
 */
#include "local/reads/month_reads.h"

#include "local/books/subject_balance_table.h"
#include "local/db/sqlite_database.h"
#include "local/statements/balance_sheet.h"
#include "local/statements/cash_flow_statement.h"
#include "local/statements/income_statement.h"
#include "local/statements/statement_period.h"
#include "local/reads/month_vouchers.h"
#include "local/statements/statement_reads.h"
#include "models/financial_statements.h"
#include "models/subject_balance_row.h"
#include "util/period_util.h"

#include <algorithm>

namespace {

// Months of vouchers are large (a busy month holds tens of thousands of lines): keep a few.
constexpr qsizetype keptVoucherMonths = 4;
// Applies to each store by itself, not to their sum.
constexpr qsizetype keptTables = 16;
// A month's statements are read with the income month columns of this many months through it:
// the look-backs of the checks ask for them, and more columns add little to the one pass.
constexpr int bundledMonthColumns = 12;

// The separator keeps neighbouring parts from running together, and the granularity keeps a
// month's month and quarter statements apart although their period is the same.
QString monthReadsKey(const QString &taxId, const QString &period, ReportGranularity granularity)
{
    return taxId + QChar(0x1f) + period + QChar(0x1f) + QString::number(int(granularity));
}

} // namespace

MonthReads::MonthReads() = default;
MonthReads::~MonthReads() = default;

// Has to run before any lookup, or a result from before a commit could be returned. The commit
// revision tells of commits on this connection, the data version of those made through another
// one.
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
    // Forgetting the connection is enough to make the next syncWith miss, so the two counters need
    // no reset.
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
                [&] { return MonthVouchers::read(db, taxId, period); });
}

MonthReads::BalanceTable MonthReads::balances(SqliteDatabase &db, const QString &taxId, const QStringList &periods)
{
    syncWith(db);
    // The months are joined in the order given, with a separator different from the one after the
    // company. The same months in another order form another key and are read again.
    return kept(_balances, keptTables, taxId + QChar(0x1f) + periods.join(QChar(0x1e)),
                [&] { return subjectBalanceSheet(db, periods, taxId); });
}

std::shared_ptr<const IncomeStatementReport> MonthReads::incomeStatement(SqliteDatabase &db, const QString &taxId,
                                                                         const QString &period, ReportGranularity granularity)
{
    const QString month = statementPeriod(period);
    syncWith(db);
    const QString key = monthReadsKey(taxId, month, granularity);
    // The year statement is not part of the bundle and is built alone. For the others the bundle
    // stores this very key, so the kept call below finds it and does not build.
    if (granularity != ReportGranularity::year && !_incomeStatements.contains(key))
        keepStatementsOf(db, taxId, month, {});
    return kept(_incomeStatements, keptTables, key, [&] { return buildIncomeStatement(db, month, granularity, taxId); });
}

std::shared_ptr<const BalanceSheetReport> MonthReads::balanceSheet(SqliteDatabase &db, const QString &taxId,
                                                                   const QString &period, ReportGranularity granularity)
{
    const QString month = statementPeriod(period);
    syncWith(db);
    const QString key = monthReadsKey(taxId, month, granularity);
    // Only the month balance sheet is bundled; other granularities go to buildBalanceSheet below.
    if (granularity == ReportGranularity::month && !_balanceSheets.contains(key))
        keepStatementsOf(db, taxId, month, {});
    return kept(_balanceSheets, keptTables, key, [&] { return buildBalanceSheet(db, month, granularity, taxId); });
}

std::shared_ptr<const CashFlowStatementReport> MonthReads::cashFlowStatement(SqliteDatabase &db, const QString &taxId,
                                                                             const QString &period, ReportGranularity granularity)
{
    const QString month = statementPeriod(period);
    syncWith(db);
    const QString key = monthReadsKey(taxId, month, granularity);
    // Here the quarter is the one left out, since the bundle holds the month and year statements.
    if (granularity != ReportGranularity::quarter && !_cashFlowStatements.contains(key))
        keepStatementsOf(db, taxId, month, {});
    return kept(_cashFlowStatements, keptTables, key, [&] { return buildCashFlowStatement(db, month, granularity, taxId); });
}

MonthReads::IncomeMonthColumns MonthReads::incomeMonthColumns(SqliteDatabase &db, const QString &taxId, const QStringList &months)
{
    syncWith(db);
    if (months.isEmpty())
        return std::make_shared<const QHash<QString, std::vector<IncomeStatementLine>>>();
    // The latest month is found by comparing text, which relies on the months being normalised as
    // the header asks.
    const QString key = taxId + QChar(0x1f) + *std::max_element(months.begin(), months.end());
    const IncomeMonthColumns widest = _incomeMonthColumns.value(key);
    // A kept result serves when it has all the months asked for, so the returned hash may hold
    // more months than that. Callers should look up their own months and not walk the whole hash.
    if (widest && std::all_of(months.begin(), months.end(), [&](const QString &month) { return widest->contains(month); }))
        return widest;
    keepStatementsOf(db, taxId, *std::max_element(months.begin(), months.end()), months);
    return _incomeMonthColumns.value(key);
}

void MonthReads::keepStatementsOf(SqliteDatabase &db, const QString &taxId, const QString &month, QStringList columnMonths)
{
    StatementAsks asks{.incomeStatements = {{month, ReportGranularity::month}, {month, ReportGranularity::quarter}},
                       .balanceSheets = {{month, ReportGranularity::month}},
                       .incomeMonthColumns = {},
                       .cashFlowStatements = {{month, ReportGranularity::month}, {month, ReportGranularity::year}}};
    const QString previous = PeriodUtil::normalize(PeriodUtil::shift(month, -1));
    if (!previous.isEmpty())
        asks.incomeStatements.push_back({previous, ReportGranularity::month});
    QString back = month;
    // Walks back from the month itself, stopping early if no earlier month can be formed. For
    // March 2025 it adds April 2024 to March 2025; a caller that also asked for January 2024 gets
    // thirteen columns, and duplicates are removed after the loop.
    for (int i = 0; i < bundledMonthColumns && !back.isEmpty(); ++i) {
        columnMonths << back;
        back = PeriodUtil::normalize(PeriodUtil::shift(back, -1));
    }
    columnMonths.removeDuplicates();
    asks.incomeMonthColumns = columnMonths;
    // Results are matched to the asks by position below, so the ask lists must not be reordered or
    // extended after this call.
    StatementsRead read = readStatements(db, taxId, asks);

    // Room is made once for the whole batch, because clearing between inserts could drop a
    // statement just stored. With three to add, 13 kept ones still fit (16), while 14 would make
    // 17 and empty the store first.
    if (_incomeStatements.size() + qsizetype(asks.incomeStatements.size()) > keptTables)
        _incomeStatements.clear();
    for (size_t i = 0; i < asks.incomeStatements.size(); ++i)
        _incomeStatements.insert(monthReadsKey(taxId, asks.incomeStatements[i].period, asks.incomeStatements[i].granularity),
                                 std::make_shared<const IncomeStatementReport>(std::move(read.incomeStatements[i])));
    if (_balanceSheets.size() >= keptTables)
        _balanceSheets.clear();
    _balanceSheets.insert(monthReadsKey(taxId, month, ReportGranularity::month),
                          std::make_shared<const BalanceSheetReport>(std::move(read.balanceSheets.front())));
    if (_cashFlowStatements.size() + qsizetype(asks.cashFlowStatements.size()) > keptTables)
        _cashFlowStatements.clear();
    for (size_t i = 0; i < asks.cashFlowStatements.size(); ++i)
        _cashFlowStatements.insert(monthReadsKey(taxId, month, asks.cashFlowStatements[i].granularity),
                                   std::make_shared<const CashFlowStatementReport>(std::move(read.cashFlowStatements[i])));
    if (_incomeMonthColumns.size() >= keptTables)
        _incomeMonthColumns.clear();
    // Keyed by the month the pass was made for, which is the latest month in incomeMonthColumns,
    // so that method finds the entry right after the call. An earlier entry under the key is
    // replaced.
    _incomeMonthColumns.insert(taxId + QChar(0x1f) + month, std::make_shared<const QHash<QString, std::vector<IncomeStatementLine>>>(
                                                                std::move(read.incomeMonthColumns)));
}
