/*
 * Reads a partner from a local row and writes it as JSON for the declaration. Text is trimmed on
 * the way out, not on the way in, so the item keeps what was stored.
 */
#include "models/declare_partner_item.h"

#include "models/json_read.h"

namespace {
// The same text as the member's default in the header; change both together.
const QString defaultPosition = QStringLiteral("合伙人");
}

DeclarePartnerItem DeclarePartnerItem::fromLocalRow(const QVariantMap &row)
{
    const QJsonObject json = json::fromRow(row);
    return DeclarePartnerItem{
        .name = json::text(json, "name"),
        .sfz = json::text(json, "sfz"),
        .phone = json::text(json, "phone"),
        .email = json::text(json, "email"),
        .joinDate = json::text(json, "join_date"),
        .salary = json::real(json, "salary"),
        .position = json::text(json, "position", defaultPosition),
    };
}

QJsonObject DeclarePartnerItem::toJson() const
{
    // Trimmed before the emptiness test, so that a position of only spaces is also sent as "合伙人".
    const QString trimmedPosition = position.trimmed();
    return QJsonObject{
        {"name", name.trimmed()},
        {"sfz", sfz.trimmed()},
        {"phone", phone.trimmed()},
        {"email", email.trimmed()},
        {"join_date", joinDate.trimmed()},
        {"salary", salary},
        {"position", trimmedPosition.isEmpty() ? defaultPosition : trimmedPosition},
    };
}
