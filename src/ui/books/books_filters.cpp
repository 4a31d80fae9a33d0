/*
 * Narrows the rows of the general ledger and of the subject balance by level and search text. Both
 * public functions hand one shared template a test for their own kind of row; the template applies
 * the level, prepares the query and copies the rows that pass.
 */
#include "ui/books/books_filters.h"

#include "util/amount.h"

namespace books_filters {

// Matches on the formatted text, not the number: 0.5 is searched as 0.50, so both "0.5" and "50"
// find it.
bool amountContains(double amount, const QString &query)
{
    return twoDecimalText(amount).contains(query);
}

template <class Row, class Matches>
std::vector<Row> filtered(const std::vector<Row> &rows, std::optional<int> level, const QString &search, Matches matches)
{
    // Lower-cased here once; the row tests lower-case their own texts, so both sides must stay in
    // step.
    const QString query = search.trimmed().toLower();
    std::vector<Row> shown;
    shown.reserve(rows.size());
    for (const Row &row : rows) {
        // The level must match exactly: picking 2 drops the level 1 parents as well as the deeper
        // subjects.
        if (level && row.effectiveLevel() != *level)
            continue;
        if (!query.isEmpty() && !matches(row, query))
            continue;
        shown.push_back(row);
    }
    return shown;
}

} // namespace books_filters

std::vector<GeneralLedgerRow> filterGeneralLedgerRows(const std::vector<GeneralLedgerRow> &rows,
                                                      std::optional<int> level, const QString &search)
{
    // The balance is not searched: it is what the table shows under 期末, not an amount booked.
    return books_filters::filtered(rows, level, search, [](const GeneralLedgerRow &row, const QString &query) {
        return row.classId.toLower().contains(query) || row.className.toLower().contains(query)
            || row.summary.toLower().contains(query) || books_filters::amountContains(row.debit, query)
            || books_filters::amountContains(row.credit, query);
    });
}

std::vector<SubjectBalanceRow> filterSubjectBalanceRows(const std::vector<SubjectBalanceRow> &rows,
                                                        std::optional<int> level, const QString &search)
{
    return books_filters::filtered(rows, level, search, [](const SubjectBalanceRow &row, const QString &query) {
        if (row.classId.toLower().contains(query) || row.name.toLower().contains(query))
            return true;
        // One hit among the six amounts is enough, including one in a column the user is not
        // looking at.
        for (double amount : {row.openingDebit, row.openingCredit, row.periodDebit, row.periodCredit,
                              row.closingDebit, row.closingCredit}) {
            if (books_filters::amountContains(amount, query))
                return true;
        }
        return false;
    });
}
