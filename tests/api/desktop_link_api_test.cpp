/*
 * Checks how the relay and sync clients build their requests and read the replies. Each test
 * scripts a reply with server.on, awaits a call, then inspects what the server recorded: path,
 * query, body and token. Both clients share the fixture's one ApiClient, so they use the same
 * token and reach the same server. Recorded requests pile up within a test, which is why a check
 * that nothing was sent clears them first.
 */
#include "api/desktop_sync_api.h"
#include "api/mobile_relay_api.h"

#include "endpoint_fixture.h"
#include "models/json_read.h"
#include "support/json_fixture.h"

class DesktopLinkApiTest : public EndpointTest {
protected:
    MobileRelayApi relay{client};
    DesktopSyncApi sync{client};
};

TEST_F(DesktopLinkApiTest, PendingListsAskForTenItems)
{
    // The bare 7 here and the "x" in the sync list are no objects. They are dropped without an
    // error, so each call returns one item.
    server.on("GET", "/api/v1/desktop/relay/pending",
              TestReply::envelope(jsonObject(R"({"list": [{"request_id": "R1", "kind": "reports"}, 7]})")));
    server.on("GET", "/api/v1/desktop/sync/pending",
              TestReply::envelope(jsonObject(R"({"list": [{"sync_id": "S1", "posting": {"status": 2}}, "x"]})")));
    const std::vector<MobileRelayRequest> requests = await(relay.listPendingDesktopRelays());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, "reports");
    const std::vector<DesktopSyncPendingItem> items = await(sync.listPending());
    ASSERT_EQ(items.size(), 1u);
    ASSERT_TRUE(items[0].posting.has_value());
    EXPECT_EQ(items[0].posting->status, 2);

    // Neither call was given a limit, so the 10 comes from the clients themselves.
    for (const RecordedRequest &request : server.requests()) {
        EXPECT_EQ(request.query, (QMap<QString, QString>{{"limit", "10"}})) << request.path.toStdString();
        EXPECT_TRUE(carriesToken(request));
    }

    // Data that is a bare array, or a list that is a string, reads as an empty result and does not
    // throw.
    server.on("GET", "/api/v1/desktop/relay/pending", TestReply::envelope(QJsonArray{}));
    server.on("GET", "/api/v1/desktop/sync/pending", TestReply::envelope(QJsonObject{{"list", "x"}}));
    EXPECT_TRUE(await(relay.listPendingDesktopRelays()).empty());
    EXPECT_TRUE(await(sync.listPending()).empty());

    // The leniency ends inside an entry: a status of "2" as a string throws, while the number 2
    // was accepted above.
    server.on("GET", "/api/v1/desktop/sync/pending",
              TestReply::envelope(jsonObject(R"({"list": [{"sync_id": "S1", "posting": {"status": "2"}}]})")));
    EXPECT_THROW(await(sync.listPending()), JsonFormatError);
}

TEST_F(DesktopLinkApiTest, RelayAnswerCarriesOnlyWhatIsGiven)
{
    server.on("POST", "/api/v1/desktop/relay/*", TestReply::envelope());
    // The id is trimmed to R1 for the path. A missing result and an error text of blanks add no
    // keys, so ok stands alone.
    await(relay.completeDesktopRelay(false, " R1 ", std::nullopt, "   "));
    EXPECT_EQ(server.lastRequest().rawPath, "/api/v1/desktop/relay/R1/result");
    EXPECT_EQ(server.lastRequest().json(), jsonObject(R"({"ok": false})"));
    EXPECT_TRUE(carriesToken(server.lastRequest()));

    // The raw bytes are compared because QJsonObject equality would not notice a different key
    // order.
    await(relay.completeDesktopRelay(true, "R1", OrderedJsonMap{{"kind", "x"}, {"rows", OrderedJsonList{1, 2}}}));
    EXPECT_EQ(server.lastRequest().body, R"({"ok":true,"result":{"kind":"x","rows":[1,2]}})");

    // A result that holds null counts as given, unlike std::nullopt, and is sent as an explicit
    // null.
    await(relay.completeDesktopRelay(false, "R1", OrderedJsonValue(nullptr), " 本地数据库读取失败 "));
    EXPECT_EQ(server.lastRequest().json(), jsonObject(R"({"ok": false, "result": null, "error_msg": "本地数据库读取失败"})"));

    server.clearRequests();
    // A ".." would act as a parent step in the URL path, so it is refused like an empty id, before
    // anything is sent.
    EXPECT_EQ(failure(relay.completeDesktopRelay(true, "..")).message(), "request_id 为空");
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(DesktopLinkApiTest, HeartbeatSendsTheDeviceUntrimmed)
{
    server.on("POST", "/api/v1/desktop/heartbeat", TestReply::envelope());
    // The version comes first and the device id second. Differing values make a swap visible in
    // the body.
    await(relay.desktopHeartbeat(" 1.0.0 ", " device-1 "));
    const RecordedRequest request = onlyRequest();
    EXPECT_EQ(request.json(), jsonObject(R"({"device_id": " device-1 ", "app_version": " 1.0.0 "})"));
    EXPECT_TRUE(carriesToken(request));
}

TEST_F(DesktopLinkApiTest, SyncDownloadAndAcknowledge)
{
    // The length is 13: eight leading bytes and the five of " data". The lone 0x89 is not valid
    // UTF-8, so decoding the download as text would change it.
    const QByteArray file("\x89PNG\r\n\x1a\n data", 13);
    server.on("GET", "/api/v1/desktop/sync/uploads/*",
              TestReply::raw(200, file, "application/octet-stream"));
    server.on("POST", "/api/v1/desktop/sync/*", TestReply::envelope());

    EXPECT_EQ(await(sync.downloadUpload(" U/1 ")), file);
    // The id is trimmed first, then its slash is encoded, so "U/1" stays one path segment.
    EXPECT_EQ(server.lastRequest().rawPath, "/api/v1/desktop/sync/uploads/U%2F1");
    EXPECT_TRUE(carriesToken(server.lastRequest()));

    await(sync.ack(" S1 "));
    EXPECT_EQ(server.lastRequest().method, "POST");
    EXPECT_EQ(server.lastRequest().rawPath, "/api/v1/desktop/sync/S1/ack");
    // An acknowledgement has nothing to report but still posts an empty JSON object.
    EXPECT_EQ(server.lastRequest().body.trimmed(), "{}");
    EXPECT_TRUE(carriesToken(server.lastRequest()));

    server.clearRequests();
    for (const char *id : {"", "  ", ".", ".."}) {
        EXPECT_EQ(failure(sync.downloadUpload(id)).message(), "upload_id 为空") << id;
        EXPECT_EQ(failure(sync.ack(id)).message(), "sync_id 为空") << id;
    }
    EXPECT_TRUE(server.requests().isEmpty());
}
