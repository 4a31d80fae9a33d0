/*
 * Writes rows to and reads rows from local_audit_logs through the caller's connection. The listing
 * builds its WHERE clause and its bound values side by side, so outside text reaches SQLite as
 * parameters and not as SQL.
 */
#include "local/audit/audit_log.h"

#include "local/db/sqlite_database.h"
#include "util/local_timestamp.h"

#include <QStringList>

void addAuditLog(SqliteDatabase &db, const AuditLogEntry &entry)
{
    db.insert(QStringLiteral("local_audit_logs"), {
        {QStringLiteral("tax_id"), entry.taxId},
        {QStringLiteral("action"), entry.action},
        {QStringLiteral("target_type"), entry.targetType},
        {QStringLiteral("target_id"), entry.targetId},
        {QStringLiteral("summary"), entry.summary},
        {QStringLiteral("detail_json"), entry.detailJson},
        {QStringLiteral("operator_name"), entry.operatorName},
        {QStringLiteral("created_at"), localTimestampNow()},
    });
}

std::vector<AuditLogItem> listAuditLogs(SqliteDatabase &db, int limit, const std::optional<QString> &targetType,
                                        const QString &taxId, const QString &targetId)
{
    QStringList conditions;
    QVariantList params;
    // Column names from this fixed list only.
    const auto filter = [&](const char *column, const QString &value) {
        const QString trimmed = value.trimmed();
        // A blank value adds no condition at all, so it cannot be used to find rows whose column
        // is empty.
        if (trimmed.isEmpty())
            return;
        conditions << QStringLiteral("%1 = ?").arg(QLatin1String(column));
        // Pushed in step with the condition above, because the ? marks are bound by position.
        params << trimmed;
    };
    filter("tax_id", taxId);
    filter("target_type", targetType.value_or(QString()));
    filter("target_id", targetId);

    QString sql = QStringLiteral("SELECT action, target_type, target_id, summary, operator_name, created_at "
                                 "FROM local_audit_logs");
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    // Rows stamped with the same time are ordered by id, so the later insert comes first.
    sql += QStringLiteral(" ORDER BY created_at DESC, id DESC LIMIT ?");
    // SQLite takes a negative LIMIT as no limit; here -1 becomes 0 and gives no rows.
    params << qMax(limit, 0);

    std::vector<AuditLogItem> items;
    for (const SqlRow &row : db.query(sql, params))
        items.push_back(AuditLogItem::fromRow(row.toMap()));
    return items;
}

QString voucherAuditSummary(const QString &verb, const QString &word, qint64 number, const QString &period)
{
    return QStringLiteral("%1 %2-%3（%4）").arg(verb, word, QString::number(number), period);
}
