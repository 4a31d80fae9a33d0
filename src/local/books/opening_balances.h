#pragma once

#include <QString>

#include <vector>

class SqliteDatabase;

// An imported opening balance of one code, as it applies to a range of months.
struct OpeningBalanceRecord {
    QString classId;   // trimmed
    QString className; // as stored, may be empty
    double credit = 0;
    double debit = 0;
};

// For each code, the row with the latest as-of month not later than firstPeriod; older rows of the
// same code are ignored, not added. A blank tax id or any failure while reading gives none: the
// books then show no imported balances rather than fail.
std::vector<OpeningBalanceRecord> openingBalancesApplicable(SqliteDatabase &db, const QString &firstPeriod,
                                                            const QString &taxId);
