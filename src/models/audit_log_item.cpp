/*
 * Turns a stored audit row into an item and gives its action a Chinese name for display. The row
 * first becomes a JSON object, so that the shared JSON readers do the conversion.
 */
#include "models/audit_log_item.h"

#include "models/json_read.h"

#include <QHash>

AuditLogItem AuditLogItem::fromRow(const QVariantMap &row)
{
    const QJsonObject json = json::fromRow(row);
    return AuditLogItem{
        .action = json::text(json, "action"),
        .targetType = json::text(json, "target_type"),
        .targetId = json::text(json, "target_id"),
        .summary = json::text(json, "summary"),
        .operatorName = json::text(json, "operator_name"),
        .createdAt = json::text(json, "created_at"),
    };
}

QString AuditLogItem::actionLabel() const
{
    static const QHash<QString, QString> labels = {
        {QStringLiteral("voucher_create"), QStringLiteral("新增凭证")},
        {QStringLiteral("voucher_update"), QStringLiteral("修改凭证")},
        {QStringLiteral("voucher_audit"), QStringLiteral("审核凭证")},
        {QStringLiteral("voucher_unaudit"), QStringLiteral("反审核凭证")},
        {QStringLiteral("voucher_trash"), QStringLiteral("移入回收站")},
        {QStringLiteral("voucher_restore"), QStringLiteral("恢复凭证")},
        {QStringLiteral("voucher_purge"), QStringLiteral("彻底删除")},
    };
    // The second argument is the fallback: "voucher_trash" gives "移入回收站", while a key absent from
    // the table comes back unchanged. A new action therefore shows as its raw key until it is
    // added above.
    return labels.value(action, action);
}
