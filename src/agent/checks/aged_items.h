#pragma once

#include "models/open_item.h"
#include "models/subject_balance_row.h"

#include <QString>

#include <functional>
#include <vector>

// What the aging checks list: open items aged in months from their own month to the check's, or,
// when no item qualifies, leaf balances of the matching subjects, which carry no age.
namespace AgedItems {

struct AgedEntry {
    QString name;
    QString className;
    double amount = 0; // not rounded
    QString period;
    int ageMonths = 0;
    bool fromBalance = false;
    double net = 0; // balance entries: the row's net, debit positive
};

// An open item: named by its counterpart, else its subject; aged up to the check's month.
AgedEntry entryOfItem(const OpenItem &item, const QString &checkPeriod);
// A balance row: named by the row, the absolute net, the check's month, age 0.
AgedEntry entryOfRow(const SubjectBalanceRow &row, const QString &checkPeriod);

// The entries of the leaf rows that carry a balance and that the test accepts, in table order.
std::vector<AgedEntry> balanceEntries(const std::vector<SubjectBalanceRow> &rows, const QString &checkPeriod,
                                      const std::function<bool(const SubjectBalanceRow &)> &accepts);

// Oldest first; equal ages keep their order.
void sortOldestFirst(std::vector<AgedEntry> &entries);

// "· name 12.00 元（约 7 个月）", or with the given words in the brackets when the age is 0 or less.
QString ageLine(const AgedEntry &entry, const QString &withoutAge);

// The sum of the amounts.
double totalOf(const std::vector<AgedEntry> &entries);

} // namespace AgedItems
