#pragma once

#include "models/subject_balance_row.h"

#include <QSet>
#include <QString>

#include <vector>

// Which subjects are profit and loss, by code and name (with the chart's class type when known).
// Code rules cover both charts: 5xxx in the small-enterprise chart, 6xxx in the enterprise chart.
// The relay report, the statements and the period close all classify through these rules.
enum class PlKind { income, expense, other };

class ProfitLossRules {
public:
    // classType: the chart's class of the subject, 0 when unknown (1 to 4 are never P&L, 5 is expense).
    static PlKind plKind(const QString &classId, const QString &className, int classType = 0);

    static bool isNonProfitLossAccount(const QString &classId, const QString &className);
    static bool isIncomeAccount(const QString &classId, const QString &className);
    static bool isExpenseAccount(const QString &classId, const QString &className);
    // 4103 or 3103 and their children, or any name with "本年利润".
    static bool isCurrentYearProfitSubject(const QString &classId, const QString &className);

    // Codes of the rows (untrimmed, empty left out) that no other code among them begins with.
    // Leafness is decided among the given rows only, not against the chart.
    static QSet<QString> leafBalanceClassIds(const std::vector<SubjectBalanceRow> &rows);
    // The same rule over a set of codes.
    static QSet<QString> leafCodes(const QSet<QString> &codes);

    // A profit-and-loss carry voucher written by the month or year close, told by its summary.
    static bool isPlCarryVoucher(const QString &voucherResume);
};
