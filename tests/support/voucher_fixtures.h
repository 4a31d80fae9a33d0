#pragma once

#include "local/db/sqlite_database.h"
#include "models/local_voucher.h"

#include <vector>

// Lines of a voucher as the editor hands them over: side 0 debit, 1 credit.
inline LocalVoucherEntry debitLine(const QString &code, const QString &amount, const QString &resume = {})
{
    return LocalVoucherEntry{.classId = code, .className = QStringLiteral("科目") + code, .classSide = 0,
                             .amount = amount, .resume = resume};
}

inline LocalVoucherEntry creditLine(const QString &code, const QString &amount, const QString &resume = {})
{
    LocalVoucherEntry line = debitLine(code, amount, resume);
    line.classSide = 1;
    return line;
}

// Puts a voucher of the company and period into a state: "voided", or "trash" (the recycle bin).
inline void markVoucher(SqliteDatabase &db, qint64 id, const QString &state)
{
    db.execute(QStringLiteral("UPDATE local_vouchers SET voided = 1, deleted_at = ? WHERE id = ?"),
               {state == QStringLiteral("trash") ? QStringLiteral("2024-03-05T10:00:00.000") : QString(), id});
}

inline void closeMonth(SqliteDatabase &db, const QString &taxId, const QString &period, int closed = 1)
{
    db.execute(QStringLiteral("INSERT OR REPLACE INTO local_periods (tax_id, period, closed, carry_voucher_id, closed_at) "
                              "VALUES (?, ?, ?, 42, '2024-04-01T09:00:00.000')"),
               {taxId, period, closed});
}
