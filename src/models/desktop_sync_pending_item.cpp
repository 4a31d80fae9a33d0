/*
 * Reads one pending item from JSON, with its posting task nested inside as an optional record.
 */
#include "models/desktop_sync_pending_item.h"

#include "models/json_read.h"

DesktopSyncPendingItem DesktopSyncPendingItem::fromJson(const QJsonObject &json)
{
    // Anything but an object, null included, leaves posting unset; an empty object still goes
    // through PostingTaskDetail::fromJson.
    const QJsonValue posting = json.value("posting");
    return DesktopSyncPendingItem{
        .syncId = json::text(json, "sync_id"),
        .taxId = json::text(json, "tax_id"),
        .period = json::text(json, "period"),
        .postingId = json::text(json, "posting_id"),
        .uploadId = json::text(json, "upload_id"),
        .hasFile = json::flag(json, "has_file"),
        .fileName = json::text(json, "file_name"),
        .posting = posting.isObject() ? std::optional(PostingTaskDetail::fromJson(posting.toObject())) : std::nullopt,
    };
}
