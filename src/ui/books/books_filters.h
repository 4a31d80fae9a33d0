#pragma once

#include "models/ledger_book_rows.h"
#include "models/subject_balance_row.h"

#include <QString>

#include <optional>
#include <vector>

// The filters of the account book screens: a level (1 to 5, none for all) and a search text,
// trimmed and lower-cased, found in the code, the name or the two-decimal text of an amount
// (zero as 0.00, so "0.00" finds the zero amounts that the tables leave empty). The rows keep
// their order.
std::vector<GeneralLedgerRow> filterGeneralLedgerRows(const std::vector<GeneralLedgerRow> &rows,
                                                      std::optional<int> level, const QString &search);
std::vector<SubjectBalanceRow> filterSubjectBalanceRows(const std::vector<SubjectBalanceRow> &rows,
                                                        std::optional<int> level, const QString &search);
