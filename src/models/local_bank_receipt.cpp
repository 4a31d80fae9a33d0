/*
 * Builds a receipt from a table row by way of JSON, so the json readers supply the defaults and
 * throw JsonFormatError when a number column holds text.
 */
#include "models/local_bank_receipt.h"

#include "models/json_read.h"

LocalBankReceipt LocalBankReceipt::fromRow(const QVariantMap &row)
{
    const QJsonObject json = json::fromRow(row);
    // Designated initializers must keep the order in which the struct declares its fields.
    return LocalBankReceipt{
        .id = json::integer(json, "id"),
        .taxId = json::text(json, "tax_id"),
        .period = json::text(json, "period"),
        .tradeDate = json::text(json, "trade_date"),
        .direction = json::integer(json, "direction", 2),
        .amount = json::real(json, "amount"),
        .counterpart = json::text(json, "counterpart"),
        .resume = json::text(json, "resume"),
        .receiptNo = json::text(json, "receipt_no"),
        .filePath = json::text(json, "file_path"),
        .fileName = json::text(json, "file_name"),
        .voucherId = json::optionalInteger(json, "voucher_id"),
        .createdAt = json::text(json, "created_at"),
    };
}

QString LocalBankReceipt::displayName() const
{
    // Trimming serves only the test; a name with outer spaces is returned unchanged.
    return fileName.trimmed().isEmpty() ? QStringLiteral("未命名回单") : fileName;
}
