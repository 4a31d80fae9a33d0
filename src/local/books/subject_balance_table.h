#pragma once

#include "models/subject_balance_row.h"

#include <QString>
#include <QStringList>

#include <vector>

class SqliteDatabase;

// The subject balance table of one company over the given months (one continuous range, in any
// order): every code the live vouchers or the applicable opening balances touch, rolled up into all
// of its parent codes, sorted by code. Vouchers before the first month make the opening balance;
// vouchers of a month after the range, or between two given months, are not read.
std::vector<SubjectBalanceRow> subjectBalanceSheet(SqliteDatabase &db, const QStringList &periods, const QString &taxId);
