/*
 * Derives a subject's level from the length of its code and splits a net amount by its sign.
 */
#include "models/subject_balance_row.h"

int SubjectBalanceRow::inferSubjectLevel(const QString &classId)
{
    const qsizetype length = classId.trimmed().size();
    if (length <= 4)
        return 1;
    if (length <= 7)
        return 2;
    if (length <= 10)
        return 3;
    if (length <= 13)
        return 4;
    return 5;
}

int SubjectBalanceRow::effectiveLevel() const
{
    return level >= 1 && level <= 5 ? level : inferSubjectLevel(classId);
}

SidedAmount SidedAmount::ofNet(double net)
{
    // A net of -250 gives debit 0 and credit 250.
    return {net > 0 ? net : 0, net < 0 ? -net : 0};
}
