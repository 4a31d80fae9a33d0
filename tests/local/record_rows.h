/*
 * Inserts vouchers, posting tasks and companies directly by column name, without any check of its
 * own, so that a test can also set up states that regular use would hardly produce. Times are
 * fixed, which keeps the rows the same from run to run.
 */
#pragma once

#include "local/db/sqlite_database.h"

#include <QString>

// Rows written straight into a ledger file, as the voucher and posting code or an older build leaves
// them, for the tests of the records that read them.
namespace RecordRows {

// The defaults give a voucher that is neither audited nor voided, so a test sets only the fields
// it is about. Two vouchers left at the defaults share number 1.
struct Voucher {
    QString taxId = QStringLiteral("T1");
    QString period = QStringLiteral("2024-05");
    qint64 number = 1;
    qint64 audit = 0;
    qint64 voided = 0;
    QString deletedAt;
    QString postingId;
    QString attachmentPath;
};

// The date is the period with -01 added, 2024-05 becoming 2024-05-01, so the period has to be in
// that form. No entry lines are written.
inline qint64 addVoucher(SqliteDatabase &db, const Voucher &v)
{
    return db.insert(QStringLiteral("local_vouchers"), {
        {QStringLiteral("tax_id"), v.taxId},
        {QStringLiteral("period"), v.period},
        {QStringLiteral("voucher_no"), v.number},
        {QStringLiteral("date_record"), QString(v.period + QStringLiteral("-01"))},
        {QStringLiteral("resume"), QStringLiteral("摘要")},
        {QStringLiteral("posting_id"), v.postingId},
        {QStringLiteral("audit_status"), v.audit},
        {QStringLiteral("voided"), v.voided},
        {QStringLiteral("deleted_at"), v.deletedAt},
        {QStringLiteral("attachment_path"), v.attachmentPath},
        {QStringLiteral("created_at"), QStringLiteral("2024-05-01T08:00:00.000")},
    });
}

// Leave localVoucherId out for a task that has no voucher, or pass the id returned by addVoucher.
inline void addPostingTask(SqliteDatabase &db, const QString &taxId, const QString &postingId, int status,
                           QVariant localVoucherId = {})
{
    db.insert(QStringLiteral("local_posting_tasks"), {
        {QStringLiteral("posting_id"), postingId},
        {QStringLiteral("tax_id"), taxId},
        {QStringLiteral("status"), status},
        {QStringLiteral("local_voucher_id"), localVoucherId},
        {QStringLiteral("updated_at"), QStringLiteral("2024-05-01T08:00:00.000")},
    });
}

inline void addCompany(SqliteDatabase &db, const QString &taxId, const QString &name)
{
    db.insert(QStringLiteral("local_companies"), {
        {QStringLiteral("tax_id"), taxId},
        {QStringLiteral("company_name"), name},
        {QStringLiteral("created_at"), QStringLiteral("2024-01-01T08:00:00.000")},
    });
}

} // namespace RecordRows
