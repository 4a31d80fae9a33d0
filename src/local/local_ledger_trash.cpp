/*
 * Forwards voucher audit and trash operations to VoucherTrash, each as one withDb call whose
 * lambda holds copies of the arguments. No rule on status or deletion is checked here; the
 * VoucherTrash functions receive the arguments unchanged.
 */
#include "local/local_ledger.h"

#include "local/trash/voucher_trash.h"

QCoro::Task<void> LocalLedger::setVoucherAudit(int auditStatus, QString operatorName, qint64 voucherId)
{
    return withDb([=](SqliteDatabase &db) { VoucherTrash::setAudit(db, auditStatus, operatorName, voucherId); });
}

QCoro::Task<void> LocalLedger::moveVoucherToTrash(QString operatorName, qint64 voucherId)
{
    return withDb([=](SqliteDatabase &db) { VoucherTrash::moveToTrash(db, operatorName, voucherId); });
}

QCoro::Task<void> LocalLedger::restoreVoucherFromTrash(QString operatorName, qint64 voucherId)
{
    return withDb([=](SqliteDatabase &db) { VoucherTrash::restore(db, operatorName, voucherId); });
}

// An absent keyword is passed on as nullopt, distinct from an empty string.
QCoro::Task<std::vector<LocalVoucher>> LocalLedger::listTrashedVouchers(QString taxId, std::optional<QString> keyword)
{
    return withDb([=](SqliteDatabase &db) { return VoucherTrash::listTrashed(db, taxId, keyword); });
}

QCoro::Task<void> LocalLedger::permanentlyDeleteVoucher(QString operatorName, qint64 voucherId)
{
    return withDb([=](SqliteDatabase &db) { VoucherTrash::purge(db, operatorName, voucherId); });
}
