#pragma once

#include "models/ledger_book_rows.h"

#include <QString>
#include <QStringList>

#include <vector>

class SqliteDatabase;

// The general ledger of one company over the given months (each month of one continuous range once,
// in any order): per code, and per parent code of the roll-up, an opening row and for every chosen
// month a month total and a year-to-date total with the running balance. Codes in ascending order.
std::vector<GeneralLedgerRow> generalLedgerSheet(SqliteDatabase &db, const QStringList &periods, const QString &taxId);
