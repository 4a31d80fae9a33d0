/*
 * Reads the server's posting answers into records and derives what kind of document a task came
 * from. `PostingTaskDetail::fromJson` is the top of the reading: it passes each list to
 * `json::objectList`, which calls the `fromJson` of the element type. A JsonFormatError from any
 * element passes through, so one malformed entry fails the whole detail. `isBankFlow` and
 * `docTypeLabel` work on the finished record.
 */
#include "models/posting_task.h"

#include "models/json_read.h"

PostingTaskBrief PostingTaskBrief::fromJson(const QJsonObject &json)
{
    return PostingTaskBrief{
        .id = json::integer(json, "id"),
        .postingId = json::text(json, "posting_id"),
        .status = json::integer(json, "status"),
        .taxId = json::text(json, "tax_id"),
    };
}

PostingEntry PostingEntry::fromJson(const QJsonObject &json)
{
    return PostingEntry{
        .classId = json::text(json, "class_id"),
        .className = json::text(json, "class_name"),
        .classSide = json::integer(json, "class_side"),
        .amount = json::text(json, "amount"),
        .resume = json::text(json, "resume"),
        .dateRecord = json::text(json, "date_record"),
        .voucherGroup = json::text(json, "voucher_group"),
    };
}

PostingOpenItemHint PostingOpenItemHint::fromJson(const QJsonObject &json)
{
    // An amount that is no number and no numeric text becomes 0 here instead of failing the task.
    return PostingOpenItemHint{
        .itemType = json::text(json, "item_type"),
        .classId = json::text(json, "class_id"),
        .className = json::text(json, "class_name"),
        .amount = json::realOrNumericText(json, "amount"),
        .period = json::text(json, "period"),
        .resume = json::text(json, "resume"),
    };
}

PostingFixedAssetHint PostingFixedAssetHint::fromJson(const QJsonObject &json)
{
    // A category of spaces only counts as absent and becomes "other". `original_value` may be
    // numeric text, but `useful_years` must be a JSON number or the read throws.
    const QString category = json::text(json, "category_id").trimmed();
    return PostingFixedAssetHint{
        .name = json::text(json, "name").trimmed(),
        .categoryId = category.isEmpty() ? QStringLiteral("other") : category,
        .originalValue = json::realOrNumericText(json, "original_value"),
        .usefulYears = json::integer(json, "useful_years"),
        .classId = json::text(json, "class_id"),
        .className = json::text(json, "class_name"),
        .resume = json::text(json, "resume"),
    };
}

PostingTaskDetail PostingTaskDetail::fromJson(const QJsonObject &json)
{
    const QJsonValue understandValue = json.value("understand");
    // Empty when "understand" is absent or not an object, which leaves summary and business type
    // empty as well.
    const QJsonObject understand = understandValue.toObject();
    QString docType = json::text(json, "doc_type");
    // The outer "doc_type" wins; the one inside "understand" is used only when the outer is
    // missing or empty.
    if (docType.isEmpty() && understandValue.isObject())
        docType = json::text(understand, "doc_type");

    // Accepted as true are JSON true, the number 1 and the exact text "1". Text "true", the number
    // 2 or a missing value give false.
    const QJsonValue balanced = json.value("balanced");
    return PostingTaskDetail{
        .id = json::integer(json, "id"),
        .postingId = json::text(json, "posting_id"),
        .taxId = json::text(json, "tax_id"),
        .status = json::integer(json, "status"),
        .balanced = (balanced.isBool() && balanced.toBool()) || json::isNumberOne(balanced)
            || (balanced.isString() && balanced.toString() == QLatin1String("1")),
        .errorMsg = json::text(json, "error_msg"),
        .entries = json::objectList<PostingEntry>(json, "entries", &PostingEntry::fromJson),
        .summary = json::text(understand, "summary"),
        .bizType = json::text(understand, "biz_type"),
        .docType = docType,
        .openItems = json::objectList<PostingOpenItemHint>(json, "open_items", &PostingOpenItemHint::fromJson),
        .bankFlows = json::objectList<BankFlowTxHint>(json, "bank_flows", &BankFlowTxHint::fromJson),
        .fixedAssets = json::objectList<PostingFixedAssetHint>(json, "fixed_assets", &PostingFixedAssetHint::fromJson),
    };
}

bool PostingTaskDetail::isBankFlow() const
{
    if (docType == QLatin1String("bank_flow") || !bankFlows.empty())
        return true;
    // Without the document type or a flow list, a single entry in a group such as "BF1" is enough.
    // The prefix is case-sensitive.
    for (const PostingEntry &entry : entries) {
        if (entry.voucherGroup.startsWith(QLatin1String("BF")))
            return true;
    }
    return false;
}

QString PostingTaskDetail::docTypeLabel() const
{
    static const QHash<QString, QString> labels = {
        {"salary", "工资表"},
        {"bank_flow", "银行流水"},
        {"social_security", "社保"},
        {"invoice", "发票"},
        {"opening_balance", "科目余额表/期初"},
    };
    // An unlisted type is not shown itself: "contract" gives the business type, or "其他" when that
    // is empty too.
    if (const auto label = labels.constFind(docType); label != labels.constEnd())
        return *label;
    return bizType.isEmpty() ? QStringLiteral("其他") : bizType;
}
