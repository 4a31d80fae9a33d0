#pragma once

#include <QString>

// One row of the subject balance table: a code booked on vouchers or in the opening balances, or a
// parent code that the roll-up formed. Balances are split by side: at most one of each pair is
// non-zero, both are 0 when the net is 0. Period amounts are gross totals, never netted.
struct SubjectBalanceRow {
    QString classId;
    QString name;
    int level = 1;
    double openingDebit = 0;
    double openingCredit = 0;
    double periodDebit = 0;
    double periodCredit = 0;
    double closingDebit = 0;
    double closingCredit = 0;

    // The level implied by the length of the trimmed code (4-3-3-3-3): up to 4 characters 1,
    // up to 7 2, up to 10 3, up to 13 4, longer 5; an empty code 1.
    static int inferSubjectLevel(const QString &classId);
    // level when it lies within 1 to 5, else the level implied by the code.
    int effectiveLevel() const;

    bool operator==(const SubjectBalanceRow &) const = default;
};

// A net (debit minus credit) split onto its side, as the table shows it.
struct SidedAmount {
    double debit = 0;
    double credit = 0;

    static SidedAmount ofNet(double net);
};
