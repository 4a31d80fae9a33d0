/*
 * Feeds small JSON objects to two fromJson readers and compares the records that come out. An
 * optional nested object of the wrong kind reads as absent or empty, while a wrong kind inside a
 * nested object that is present throws JsonFormatError.
 */
#include "models/desktop_sync_pending_item.h"
#include "models/mobile_relay_request.h"

#include "models/json_read.h"
#include "support/json_fixture.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

TEST(DesktopSyncPendingItem, HasFileOnlyForTheJsonTrue)
{
    // The number 1 and the text "true" both give false here, unlike the more lenient flags of some
    // other models, so a sender must use a JSON boolean.
    const std::vector<std::pair<const char *, bool>> cases = {
        {R"({"has_file": true})", true}, {R"({"has_file": 1})", false}, {R"({"has_file": "true"})", false},
        {R"({})", false},
    };
    for (const auto &[json, expected] : cases)
        EXPECT_EQ(DesktopSyncPendingItem::fromJson(jsonObject(json)).hasFile, expected) << json;
}

TEST(DesktopSyncPendingItem, CarriesItsPostingTaskWhenItIsAnObject)
{
    const DesktopSyncPendingItem item = DesktopSyncPendingItem::fromJson(jsonObject(R"({
        "sync_id": "S1", "tax_id": "T1", "period": "2024-03", "posting_id": "", "upload_id": "U1",
        "has_file": true, "file_name": "流水.xlsx", "kind": "posting",
        "posting": {"id": 7, "status": 2, "entries": [{"class_id": "1002"}]}})"));
    EXPECT_EQ(item.syncId, "S1");
    EXPECT_EQ(item.uploadId, "U1");
    EXPECT_EQ(item.fileName, "流水.xlsx");
    ASSERT_TRUE(item.posting.has_value());
    EXPECT_EQ(item.posting->id, 7);
    EXPECT_EQ(item.posting->entries.size(), 1u);

    // Text in place of the posting object counts as no posting, the same as a missing key, and
    // raises no error.
    EXPECT_FALSE(DesktopSyncPendingItem::fromJson(jsonObject(R"({"posting": "P1"})")).posting.has_value());
    EXPECT_FALSE(DesktopSyncPendingItem::fromJson(jsonObject(R"({})")).posting.has_value());
    // Once posting is an object its fields are read strictly, and the error leaves the item's own
    // fromJson, so the caller gets no half-read item.
    EXPECT_THROW(DesktopSyncPendingItem::fromJson(jsonObject(R"({"posting": {"status": "2"}})")), JsonFormatError);
}

TEST(MobileRelayRequest, ArgsAreAnObjectOrEmpty)
{
    const MobileRelayRequest request = MobileRelayRequest::fromJson(jsonObject(R"({
        "request_id": "R1", "tax_id": "T1", "period": "2024-03", "kind": "reports",
        "args": {"report_type": "balance"}, "status": "pending", "expire_at": "x"})"));
    // The expected value lists five members; the status and expire_at keys of the JSON have no
    // counterpart in it.
    EXPECT_EQ(request, (MobileRelayRequest{"R1", "T1", "2024-03", "reports", jsonObject(R"({"report_type": "balance"})")}));
    EXPECT_TRUE(MobileRelayRequest::fromJson(jsonObject(R"({"args": [1]})")).args.isEmpty());
    EXPECT_TRUE(MobileRelayRequest::fromJson(jsonObject(R"({"args": null})")).args.isEmpty());
}
