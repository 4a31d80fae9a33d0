#pragma once

#include <QString>
#include <QVariantMap>

// One entry of the audit log as the screens and the agent tools read it.
struct AuditLogItem {
    QString action;
    QString targetType;
    QString targetId;
    QString summary;
    QString operatorName;
    QString createdAt;

    // A row of local_audit_logs; NULL or absent columns read as "".
    static AuditLogItem fromRow(const QVariantMap &row);
    // The Chinese name of a voucher action; any other action is shown as its key.
    QString actionLabel() const;

    bool operator==(const AuditLogItem &) const = default;
};
