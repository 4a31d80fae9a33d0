/*
 * Converts a bank transaction hint from JSON and back, so that what toJson stored can be read
 * again by fromJson. The reader is the more lenient side, as it accepts flags and amounts in more
 * forms than the writer produces.
 */
#include "models/bank_flow_tx_hint.h"

#include "models/json_read.h"

namespace {

// True for the JSON true or a value whose text form is "1" (so the number 1 counts, "true" does not).
bool trueOrOne(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    // The first test reads back the booleans that toJson writes; the second admits 1 as a number
    // or as text.
    return (value.isBool() && value.toBool()) || json::textOf(value) == QLatin1String("1");
}

} // namespace

BankFlowTxHint BankFlowTxHint::fromJson(const QJsonObject &json)
{
    return BankFlowTxHint{
        .group = json::text(json, "group"),
        .tradeDate = json::text(json, "trade_date"),
        .direction = json::integer(json, "direction", 2),
        .amount = json::realOrNumericText(json, "amount"),
        .counterpart = json::text(json, "counterpart"),
        .resume = json::text(json, "resume"),
        .accountNo = json::text(json, "account_no"),
        .txType = json::text(json, "tx_type"),
        .matchType = json::text(json, "match_type"),
        .skipPosting = trueOrOne(json, "skip_posting"),
        .needAccrue = trueOrOne(json, "need_accrue"),
    };
}

QJsonObject BankFlowTxHint::toJson() const
{
    // Keys must stay those fromJson reads. If "direction" were renamed here alone, a stored inflow
    // of 1 would come back as the default 2, an outflow.
    return QJsonObject{
        {"group", group},
        {"trade_date", tradeDate},
        {"direction", direction},
        {"amount", amount},
        {"counterpart", counterpart},
        {"resume", resume},
        {"account_no", accountNo},
        {"tx_type", txType},
        {"match_type", matchType},
        {"skip_posting", skipPosting},
        {"need_accrue", needAccrue},
    };
}
