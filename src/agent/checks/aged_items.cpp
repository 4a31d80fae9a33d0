/*
 * Brings open items and plain subject balances into one entry form, so that checks can filter,
 * sort, print and total them alike. Open items carry a real age in months; balance rows have no
 * month of origin and are marked as taken from a balance.
 */
#include "agent/checks/aged_items.h"

#include "agent/checks/check_routines.h"
#include "util/amount.h"

#include <algorithm>
#include <cmath>

namespace AgedItems {

AgedEntry entryOfItem(const OpenItem &item, const QString &checkPeriod)
{
    // Without a counterpart the subject's name stands in, so the entry still has a label.
    return {.name = item.counterpart.isEmpty() ? item.className : item.counterpart,
            .className = item.className,
            .amount = item.remaining,
            .period = item.period,
            .ageMonths = CheckRoutines::monthDiff(item.period, checkPeriod)};
}

AgedEntry entryOfRow(const SubjectBalanceRow &row, const QString &checkPeriod)
{
    const double net = CheckRoutines::rowNet(row);
    // The amount loses its sign and net keeps it: a net of -300 is stored as amount 300, net -300.
    return {.name = row.name, .className = row.name, .amount = std::abs(net), .period = checkPeriod, .fromBalance = true, .net = net};
}

std::vector<AgedEntry> balanceEntries(const std::vector<SubjectBalanceRow> &rows, const QString &checkPeriod,
                                      const std::function<bool(const SubjectBalanceRow &)> &accepts)
{
    // Judged against all rows, not just the accepted ones.
    const CheckRoutines::LeafCodes leaves(rows);
    std::vector<AgedEntry> entries;
    for (const SubjectBalanceRow &row : rows) {
        if (accepts(row) && CheckRoutines::carriesBalance(CheckRoutines::rowNet(row)) && leaves.isLeaf(row.classId))
            entries.push_back(entryOfRow(row, checkPeriod));
    }
    return entries;
}

void sortOldestFirst(std::vector<AgedEntry> &entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const AgedEntry &a, const AgedEntry &b) { return a.ageMonths > b.ageMonths; });
}

QString ageLine(const AgedEntry &entry, const QString &withoutAge)
{
    // An age of zero or less prints the caller's wording in place of a month count.
    const QString age = entry.ageMonths > 0 ? QStringLiteral("约 ") + QString::number(entry.ageMonths) + QStringLiteral(" 个月") : withoutAge;
    return QStringLiteral("· ") + entry.name + QLatin1Char(' ') + twoDecimalText(entry.amount) + QStringLiteral(" 元（") + age
        + QStringLiteral("）");
}

double totalOf(const std::vector<AgedEntry> &entries)
{
    // Balance entries add up without offsetting: nets of 300 and -200 total 500. An empty list
    // gives 0.
    double total = 0;
    for (const AgedEntry &entry : entries)
        total += entry.amount;
    return total;
}

} // namespace AgedItems
