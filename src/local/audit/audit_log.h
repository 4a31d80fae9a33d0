#pragma once

#include "models/audit_log_item.h"

#include <QString>

#include <optional>
#include <vector>

class SqliteDatabase;

// One change to log. Values are stored exactly as given (nothing trimmed).
struct AuditLogEntry {
    QString action;       // one of the names in AuditAction
    QString operatorName; // empty for actions without an operator
    QString summary;
    QString targetId;
    QString targetType; // one of the names in AuditTarget
    QString taxId;
    QString detailJson; // compact JSON or ""
};

namespace AuditAction {
inline const QString voucherCreate = QStringLiteral("voucher_create");
inline const QString voucherUpdate = QStringLiteral("voucher_update");
inline const QString voucherAudit = QStringLiteral("voucher_audit");
inline const QString voucherUnaudit = QStringLiteral("voucher_unaudit");
inline const QString voucherTrash = QStringLiteral("voucher_trash");
inline const QString voucherRestore = QStringLiteral("voucher_restore");
inline const QString voucherPurge = QStringLiteral("voucher_purge");
inline const QString bankReceiptArchive = QStringLiteral("bank_receipt_archive");
inline const QString bankReceiptUpdate = QStringLiteral("bank_receipt_update");
inline const QString bankReceiptDelete = QStringLiteral("bank_receipt_delete");
inline const QString assetCreate = QStringLiteral("asset_create");
inline const QString assetUpdate = QStringLiteral("asset_update");
inline const QString assetDelete = QStringLiteral("asset_delete");
inline const QString assetStatus = QStringLiteral("asset_status");
inline const QString assetDepreciation = QStringLiteral("asset_depreciation");
inline const QString bankFlowWriteoff = QStringLiteral("bank_flow_writeoff");
inline const QString bankFlowDelete = QStringLiteral("bank_flow_delete");
} // namespace AuditAction

namespace AuditTarget {
inline const QString voucher = QStringLiteral("voucher");
inline const QString bankReceipt = QStringLiteral("bank_receipt");
inline const QString fixedAsset = QStringLiteral("fixed_asset");
inline const QString openItem = QStringLiteral("open_item");
inline const QString bankFlow = QStringLiteral("bank_flow");
} // namespace AuditTarget

// Appends one row to the audit log, stamped now. It opens no transaction of its own: call it
// inside the transaction that makes the change, so the change and its row commit or roll back
// together:
//     inTransaction(db, [&] { ...change...; addAuditLog(db, entry); });
// Fails with SqlError.
void addAuditLog(SqliteDatabase &db, const AuditLogEntry &entry);

// The newest rows first (time, then id, descending), at most limit. Each filter applies only when
// it is not blank after trimming; no filter at all lists every company's log.
std::vector<AuditLogItem> listAuditLogs(SqliteDatabase &db, int limit, const std::optional<QString> &targetType,
                                        const QString &taxId, const QString &targetId = {});

// The summary of a voucher action: verb, a blank, word "-" number "（" period "）",
// for example "新增 记-3（2024-03）".
QString voucherAuditSummary(const QString &verb, const QString &word, qint64 number, const QString &period);
