/*
 * Derives the level and balance text that ledger rows display.
 */
#include "models/ledger_book_rows.h"

#include "models/subject_balance_row.h"

#include <cmath>

int GeneralLedgerRow::effectiveLevel() const
{
    return level >= 1 && level <= 5 ? level : SubjectBalanceRow::inferSubjectLevel(classId);
}

QString DetailLedgerRow::balanceLabel() const
{
    // Compared unrounded, so 0.004 is not level and prints as "借 0.00".
    if (balance == 0)
        return QStringLiteral("平");
    const QString figure = QString::number(std::fabs(balance), 'f', 2);
    return (balance > 0 ? QStringLiteral("借 ") : QStringLiteral("贷 ")) + figure;
}
