#pragma once

#include "util/report_granularity.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class SqliteDatabase;
struct BalanceSheetReport;
struct CashFlowStatementReport;
struct IncomeStatementLine;
struct IncomeStatementReport;
class MonthVouchers;
struct SubjectBalanceRow;

// The latest month reads of one open file, kept for the checks, queries and tools that read the
// same months over and over: a month's live vouchers with their lines, balance tables by months and
// the three statements by period and granularity, each per company. Everything is dropped once a
// commit lands on the connection or another connection commits to the file, and when another file
// is read, so an answer is always what reading afresh gives. Lives on the ledger's worker.
class MonthReads {
public:
    MonthReads();
    ~MonthReads();
    MonthReads(const MonthReads &) = delete;
    MonthReads &operator=(const MonthReads &) = delete;

    using VoucherList = std::shared_ptr<const MonthVouchers>;
    using BalanceTable = std::shared_ptr<const std::vector<SubjectBalanceRow>>;

    // The company's live vouchers of the month, newest number first (what Vouchers::listVouchers reads).
    VoucherList vouchers(SqliteDatabase &db, const QString &taxId, const QString &period);
    // The subject balance table of the months (subjectBalanceSheet).
    BalanceTable balances(SqliteDatabase &db, const QString &taxId, const QStringList &periods);
    // The statements of a period that statementPeriod accepts (else its InvalidPeriodError). A
    // month's month and quarter income statements, its month balance sheet and its month and year
    // cash flow statements are read together, in one pass, with the month income statement of the
    // month before and the income month columns of the year through it: the checks of a month ask
    // for all of them.
    std::shared_ptr<const IncomeStatementReport> incomeStatement(SqliteDatabase &db, const QString &taxId,
                                                                 const QString &period, ReportGranularity granularity);
    std::shared_ptr<const BalanceSheetReport> balanceSheet(SqliteDatabase &db, const QString &taxId,
                                                           const QString &period, ReportGranularity granularity);
    std::shared_ptr<const CashFlowStatementReport> cashFlowStatement(SqliteDatabase &db, const QString &taxId,
                                                                     const QString &period, ReportGranularity granularity);

    using IncomeMonthColumns = std::shared_ptr<const QHash<QString, std::vector<IncomeStatementLine>>>;
    // The income statements' month columns of normalised months (incomeStatementMonthColumns). Per
    // company and latest month the widest read is kept: a shorter look-back from it reads nothing.
    IncomeMonthColumns incomeMonthColumns(SqliteDatabase &db, const QString &taxId, const QStringList &months);

    // Forgets everything (the owner switched or the file closed).
    void clear();

private:
    // Reads and keeps the month's statements and month columns (besides those asked) in one pass.
    void keepStatementsOf(SqliteDatabase &db, const QString &taxId, const QString &month, QStringList columnMonths);
    // Drops what was kept when the file or its contents may have changed since.
    void syncWith(SqliteDatabase &db);

    template <class T, class Read>
    static std::shared_ptr<const T> kept(QHash<QString, std::shared_ptr<const T>> &store, qsizetype cap,
                                         const QString &key, Read read)
    {
        if (const auto found = store.constFind(key); found != store.constEnd())
            return *found;
        if (store.size() >= cap)
            store.clear();
        auto made = std::make_shared<const T>(read());
        store.insert(key, made);
        return made;
    }

    const SqliteDatabase *_db = nullptr;
    quint64 _commitRevision = 0;
    qint64 _dataVersion = 0;
    QHash<QString, VoucherList> _vouchers;
    QHash<QString, std::shared_ptr<const std::vector<SubjectBalanceRow>>> _balances;
    QHash<QString, std::shared_ptr<const IncomeStatementReport>> _incomeStatements;
    QHash<QString, std::shared_ptr<const BalanceSheetReport>> _balanceSheets;
    QHash<QString, std::shared_ptr<const CashFlowStatementReport>> _cashFlowStatements;
    QHash<QString, IncomeMonthColumns> _incomeMonthColumns;
};
