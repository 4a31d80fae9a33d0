/*
 * Checks how posting tasks are created, fetched and retried, from the multipart upload to the
 * errors a caller sees. Replies are scripted on the test server, and the recorded requests show
 * what the client really sent. Bad ids are refused locally, a reply without a task object gives an
 * ApiException with a text for that call, and a task with a field of the wrong type gives a
 * JsonFormatError.
 */
#include "api/posting_api.h"

#include "endpoint_fixture.h"
#include "models/json_read.h"
#include "support/json_fixture.h"

class PostingApiTest : public EndpointTest {
protected:
    PostingApi posting{client};
};

TEST_F(PostingApiTest, GenerateUploadsTheFileWithItsFields)
{
    server.on("POST", "/api/v1/posting/generate",
              TestReply::envelope(jsonObject(R"({"id": 42, "posting_id": "P-42", "status": 0, "tax_id": "T1"})")));
    const QByteArray bytes("PK\x03\x04 binary \x00\xff", 16);
    // Period, tax id and question are all padded with blanks on purpose: only the period may
    // arrive trimmed.
    const PostingTaskBrief brief = await(posting.generate(bytes, "三月流水.xlsx", " 2024-03 ", " T1 ", " 请按月汇总 "));
    EXPECT_EQ(brief, (PostingTaskBrief{42, "P-42", 0, "T1"}));

    const RecordedRequest request = onlyRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_TRUE(carriesToken(request));
    const RecordedPart *file = request.part("file");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->filename, "三月流水.xlsx");
    EXPECT_EQ(file->contentType, "application/octet-stream");
    EXPECT_EQ(file->content, bytes);
    // Returns a marker for a missing part, so a failure message tells a missing field from an
    // empty one and no null pointer is read.
    const auto field = [&](const char *name) {
        const RecordedPart *part = request.part(name);
        return part ? QString::fromUtf8(part->content) : QStringLiteral("<absent>");
    };
    EXPECT_EQ(field("tax_id"), " T1 ") << "the tax id goes untrimmed";
    EXPECT_EQ(field("user_ask"), " 请按月汇总 ") << "the question goes untrimmed";
    EXPECT_EQ(field("period"), "2024-03");
    // The file and the three fields make four parts; an extra one would fail here.
    EXPECT_EQ(request.parts.size(), 4);
}

TEST_F(PostingApiTest, GenerateLeavesOutBlankOptionalFields)
{
    server.on("POST", "/api/v1/posting/generate", TestReply::envelope(QJsonObject{{"posting_id", "P-1"}}));
    // A period of blanks and an empty question are left out as whole parts, not sent empty.
    await(posting.generate("x", "a.pdf", "   ", "T1", ""));
    const RecordedRequest request = onlyRequest();
    EXPECT_EQ(request.part("period"), nullptr);
    EXPECT_EQ(request.part("user_ask"), nullptr);
    ASSERT_NE(request.part("tax_id"), nullptr);

    // The question is tested for emptiness without trimming, so two blanks are still sent, whereas
    // a blank period is dropped.
    await(posting.generate("x", "a.pdf", "", "T1", "  "));
    ASSERT_NE(server.lastRequest().part("user_ask"), nullptr);
    EXPECT_EQ(server.lastRequest().part("user_ask")->content, "  ");
}

TEST_F(PostingApiTest, GetAndRetryAddressTheTaskById)
{
    // The id holds a slash and a space, the characters that would break the path if they went out
    // unencoded.
    server.on("GET", "/api/v1/posting/*",
              TestReply::envelope(jsonObject(R"({"id": 7, "posting_id": "a/b 7", "status": 2, "doc_type": "salary"})")));
    server.on("POST", "/api/v1/posting/*", TestReply::envelope(jsonObject(R"({"id": 7, "posting_id": "a/b 7", "status": 1})")));

    const PostingTaskDetail task = await(posting.get(" a/b 7 "));
    EXPECT_EQ(task.postingId, "a/b 7");
    // The label is derived from the doc_type "salary" in the reply.
    EXPECT_EQ(task.docTypeLabel(), "工资表");
    const PostingTaskBrief brief = await(posting.retry("a/b 7"));
    EXPECT_EQ(brief.status, 1);

    const QList<RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].method, "GET");
    // The decoded path cannot tell a slash inside the id from a separator, so the encoding is
    // checked on rawPath.
    EXPECT_EQ(requests[0].path, "/api/v1/posting/a/b 7");
    EXPECT_EQ(requests[0].rawPath, "/api/v1/posting/a%2Fb%207") << "the id stays one path segment";
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].rawPath, "/api/v1/posting/a%2Fb%207/retry");
    EXPECT_EQ(requests[1].json(), QJsonObject{});
    EXPECT_TRUE(carriesToken(requests[0]));
    EXPECT_TRUE(carriesToken(requests[1]));
}

TEST_F(PostingApiTest, BlankIdsAreRefusedBeforeAnyRequest)
{
    // The padded " .. " shows that the id is trimmed before it is compared with the dot names.
    for (const char *id : {"", "   ", ".", " .. "}) {
        for (ApiException error : {failure(posting.get(id)), failure(posting.retry(id))}) {
            EXPECT_EQ(error.message(), "请输入分录任务 ID") << id;
            // The refusal is made on the client, so there is no server code to carry.
            EXPECT_FALSE(error.code().has_value());
        }
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(PostingApiTest, RepliesWithoutATaskObjectFail)
{
    // These envelopes report success but hold no task object. Each call must answer with its own
    // message.
    server.on("POST", "/api/v1/posting/generate", TestReply::envelope(QJsonArray{1}));
    server.on("GET", "/api/v1/posting/P1", TestReply::envelope(QJsonArray{1}));
    server.on("POST", "/api/v1/posting/P1/retry", TestReply::envelope());
    EXPECT_EQ(failure(posting.generate("x", "a.pdf", "", "T1", "")).message(), "创建分录任务失败");
    EXPECT_EQ(failure(posting.get("P1")).message(), "分录任务不存在");
    EXPECT_EQ(failure(posting.retry("P1")).message(), "重试失败");

    // Here the data is an object, so it passes that check and fails later, on the string where
    // status must be a number.
    server.on("GET", "/api/v1/posting/P1", TestReply::envelope(QJsonObject{{"status", "2"}}));
    EXPECT_THROW(await(posting.get("P1")), JsonFormatError);
}
