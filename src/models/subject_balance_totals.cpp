/*
 * Adds up a balance table without counting a parent's amounts again beside its children's. One
 * function marks, in row order, the rows that count; the other sums the six amounts of just those
 * rows.
 */
#include "models/subject_balance_totals.h"

#include <algorithm>

std::vector<bool> subjectBalanceTotalSources(const std::vector<SubjectBalanceRow> &rows)
{
    // Sorted, the codes that begin with a code follow it directly, so each code needs only a look
    // at the next different one.
    std::vector<QString> codes;
    codes.reserve(rows.size());
    for (const SubjectBalanceRow &row : rows)
        codes.push_back(row.classId);
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    std::vector<bool> sources;
    sources.reserve(rows.size());
    for (const SubjectBalanceRow &row : rows) {
        // upper_bound steps past the code itself, so rows sharing one code do not exclude each
        // other. With 1001, 1001001 and 1002, the code after 1001 begins with it, so 1001 is left
        // out and the other two count.
        const auto next = std::upper_bound(codes.begin(), codes.end(), row.classId);
        sources.push_back(next == codes.end() || !next->startsWith(row.classId));
    }
    return sources;
}

SubjectBalanceRow subjectBalanceTotal(const std::vector<SubjectBalanceRow> &rows)
{
    const std::vector<bool> sources = subjectBalanceTotalSources(rows);
    SubjectBalanceRow total;
    total.classId.clear();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!sources[i])
            continue;
        const SubjectBalanceRow &row = rows[i];
        total.openingDebit += row.openingDebit;
        total.openingCredit += row.openingCredit;
        total.periodDebit += row.periodDebit;
        total.periodCredit += row.periodCredit;
        total.closingDebit += row.closingDebit;
        total.closingCredit += row.closingCredit;
    }
    return total;
}
