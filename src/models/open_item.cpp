/*
 * Turns a table row into an open item and names its type for display. The row passes through JSON
 * so that the shared readers apply their defaults, with the id as the one column that has none.
 * The label depends on `itemType` alone.
 */
#include "models/open_item.h"

#include "models/json_read.h"

#include <QHash>

OpenItem OpenItem::fromRow(const QVariantMap &row)
{
    const QJsonObject json = json::fromRow(row);
    const std::optional<qint64> id = json::optionalInteger(json, "id");
    // A text id has already thrown inside `optionalInteger`; this catches the missing or null one,
    // which `json::integer` would have turned into 0. A missing `source_voucher_id`, by contrast,
    // is allowed and stays empty.
    if (!id)
        throw JsonFormatError(QStringLiteral("id"));
    return OpenItem{
        .id = *id,
        .taxId = json::text(json, "tax_id"),
        .itemType = json::text(json, "item_type"),
        .classId = json::text(json, "class_id"),
        .className = json::text(json, "class_name"),
        .amount = json::real(json, "amount"),
        .remaining = json::real(json, "remaining"),
        .period = json::text(json, "period"),
        .expectPayPeriod = json::text(json, "expect_pay_period"),
        .sourcePostingId = json::text(json, "source_posting_id"),
        .sourceVoucherId = json::optionalInteger(json, "source_voucher_id"),
        .status = json::integer(json, "status"),
        .counterpart = json::text(json, "counterpart"),
        .resume = json::text(json, "resume"),
        .createdAt = json::text(json, "created_at"),
    };
}

QString OpenItem::typeLabel() const
{
    // Built once, on the first call, and shared by all items.
    static const QHash<QString, QString> labels = {
        {QStringLiteral("payroll_net"), QStringLiteral("实发工资")},
        {QStringLiteral("si_personal"), QStringLiteral("个人社保")},
        {QStringLiteral("iit"), QStringLiteral("个人所得税")},
        {QStringLiteral("si_company"), QStringLiteral("企业社保")},
        {QStringLiteral("vat"), QStringLiteral("增值税")},
        {QStringLiteral("stamp"), QStringLiteral("印花税")},
        {QStringLiteral("urban"), QStringLiteral("城建税")},
        {QStringLiteral("surcharge"), QStringLiteral("附加税")},
        {QStringLiteral("cit"), QStringLiteral("企业所得税")},
        {QStringLiteral("other_tax"), QStringLiteral("其他税款")},
        {QStringLiteral("tax_fine"), QStringLiteral("税务罚款")},
        {QStringLiteral("late_fee"), QStringLiteral("滞纳金")},
    };
    // The key doubles as the default: "vat" gives "增值税", an unlisted "rent" gives "rent".
    return labels.value(itemType, itemType);
}
