#pragma once

#include "models/import_posting_result.h"
#include "models/subject_balance_row.h"

#include <QString>

#include <vector>

class SqliteDatabase;

// What closing a year would meet. Fields in the order the screen and the agent read them.
struct YearClosePreview {
    int year = 0;
    QString decemberPeriod; // YYYY-12
    bool decemberClosed = false;
    double profit = 0; // a loss is negative
    QString profitClassId;
    QString profitClassName;
    QString retainedClassId;
    QString retainedClassName;
    bool yearClosed = false;
    bool hasCarryVoucher = false;
    bool nextYearHasVouchers = false;
    QString nextPeriod; // January of the next year

    bool operator==(const YearClosePreview &) const = default;
};

// The closing debit minus credit of one current-year-profit subject (positive is a loss).
struct ProfitNet {
    QString classId;
    QString className;
    double netDebit = 0;

    bool operator==(const ProfitNet &) const = default;
};

// Moving a year's profit from the current-year-profit subject to retained earnings in one audited
// voucher of December, written with the year's row in one transaction.
namespace YearClose {

// The period's first four characters pick the year; the current year when they do not.
YearClosePreview preview(SqliteDatabase &db, const QString &taxId, const QString &period);
// December open or the year closed already are refusals (created false).
ImportPostingResult run(SqliteDatabase &db, const QString &period, const QString &taxId);
// In one transaction: the year-close vouchers voided and the year recorded open. Refused while the
// year is open or the next year holds a live voucher.
void reopen(SqliteDatabase &db, const QString &taxId, int year);

std::vector<ProfitNet> yearProfitNets(const std::vector<SubjectBalanceRow> &rows, const QString &profitClassId,
                                      const QString &profitClassName);
bool nextYearHasVouchers(SqliteDatabase &db, const QString &taxId, int year);

} // namespace YearClose
