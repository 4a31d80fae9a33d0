#pragma once

#include "models/detail_ledger_rows.h"

#include <QString>
#include <QStringList>

#include <vector>

class SqliteDatabase;

// The detail ledger of one code and every code that begins with it, over the given months (each
// month of one continuous range once, in any order): the opening row, every line in date order with
// the running balance, and after each month's lines its month and year-to-date totals.
DetailLedgerRows detailLedger(SqliteDatabase &db, const QString &classId, const QStringList &periods,
                              const QString &taxId);
