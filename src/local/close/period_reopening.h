#pragma once

#include <QString>
#include <QStringList>

class SqliteDatabase;

// Undoing month closes. Rule violations fail with UserError.
namespace PeriodReopening {

// Each month normalised ("2024/3" is 2024-03; what does not read as a month is dropped), each once,
// newest first. An error stops the loop; months reopened before it stay reopened.
void reopenPeriods(SqliteDatabase &db, const QString &taxId, const QStringList &periods);
// In one transaction: the carry voucher voided (not into the recycle bin), the month's depreciation
// reverted, the month recorded open. A month that is not closed is left alone; December of a
// closed year is refused.
void reopenPeriod(SqliteDatabase &db, const QString &taxId, const QString &period);

} // namespace PeriodReopening
