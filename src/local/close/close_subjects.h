#pragma once

#include <QString>

class SqliteDatabase;

// A subject a close posts to.
struct CloseSubject {
    QString classId;
    QString className;

    bool operator==(const CloseSubject &) const = default;
};

// The subjects that month and year close carry into, chosen from the company's chart.
namespace CloseSubjects {

// 4103, else 3103, else the shortest code named 本年利润, else 4103 本年利润.
CloseSubject currentYearProfit(SqliteDatabase &db, const QString &taxId);
// A subject named 未分配利润 (longest code first), else one of the usual codes.
CloseSubject retainedEarnings(SqliteDatabase &db, const QString &taxId);
bool isRetainedEarningsSubject(const QString &classId, const QString &className);

} // namespace CloseSubjects
