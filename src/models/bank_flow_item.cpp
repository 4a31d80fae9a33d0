/*
 * Converts one bank flow row, by way of JSON, into a typed item.
 */
#include "models/bank_flow_item.h"

#include "models/json_read.h"

BankFlowItem BankFlowItem::fromRow(const QVariantMap &row)
{
    const QJsonObject json = json::fromRow(row);
    // The direction falls back to 2, so a flow without one counts as outgoing. `unbooked` is set
    // only if the row has that key: unset means the query did not read it, whereas 0 means nothing
    // is left to book.
    return BankFlowItem{
        .id = json::integer(json, "id"),
        .taxId = json::text(json, "tax_id"),
        .tradeDate = json::text(json, "trade_date"),
        .direction = json::integer(json, "direction", 2),
        .amount = json::real(json, "amount"),
        .balance = json::real(json, "balance"),
        .counterpart = json::text(json, "counterpart"),
        .resume = json::text(json, "resume"),
        .accountNo = json::text(json, "account_no"),
        .voucherId = json::optionalInteger(json, "voucher_id"),
        .matchType = json::text(json, "match_type"),
        .needAccrue = json::integer(json, "need_accrue") == 1,
        .sourcePostingId = json::text(json, "source_posting_id"),
        .unbooked = json.contains(QStringLiteral("unbooked")) ? std::optional(json::real(json, "unbooked")) : std::nullopt,
    };
}
