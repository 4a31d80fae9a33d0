/*
 * Checks the two subject lists, the base one chosen by standard and the company one by tax id. A
 * blank tax id is refused before any request, and data that is no object fails with a message for
 * that list. Inside a page, stray entries are skipped, but a list or total of the wrong type
 * throws JsonFormatError.
 */
#include "api/subject_api.h"

#include "endpoint_fixture.h"
#include "models/json_read.h"

class SubjectApiTest : public EndpointTest {
protected:
    SubjectApi subjects{client};
};

TEST_F(SubjectApiTest, ListsCarryTheTokenAndTheirQuery)
{
    // Only the first of the three entries is an object, so both calls must return a list of size
    // 1.
    const QJsonObject page{{"list", QJsonArray{QJsonObject{{"class_id", "1001"}}, "skipped", 3}},
                           {"total", 1},
                           {"tax_id", "T1"}};
    server.on("GET", "/api/v1/subjects/base", TestReply::envelope(page));
    server.on("GET", "/api/v1/subjects/company", TestReply::envelope(page));

    EXPECT_EQ(await(subjects.listBase(2)).list.size(), 1u);
    // The blanks around T1 must be gone in the query, as checked below.
    EXPECT_EQ(await(subjects.listCompany(" T1 ")).list.size(), 1u);

    const QList<RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].query.value("standard"), "2");
    EXPECT_EQ(requests[1].query.value("tax_id"), "T1");
    EXPECT_TRUE(carriesToken(requests[0]) && carriesToken(requests[1]));
}

TEST_F(SubjectApiTest, RefusesBlankTaxIdAndAnswersThatAreNoPage)
{
    const ApiException blank = failure(subjects.listCompany("  "));
    EXPECT_EQ(blank.message(), QStringLiteral("请填写税号"));
    // No code is set, because the server was never asked.
    EXPECT_FALSE(blank.code());
    EXPECT_TRUE(server.requests().isEmpty());

    // An array and a text are both successful replies without a page object.
    server.on("GET", "/api/v1/subjects/base", TestReply::envelope(QJsonArray{}));
    server.on("GET", "/api/v1/subjects/company", TestReply::envelope("text"));
    EXPECT_EQ(failure(subjects.listBase(1)).message(), QStringLiteral("拉取基础科目失败"));
    EXPECT_EQ(failure(subjects.listCompany("T1")).message(), QStringLiteral("拉取公司科目失败"));

    // A missing list is an empty page; a list of another kind is a broken answer.
    server.on("GET", "/api/v1/subjects/base", TestReply::envelope(QJsonObject{}));
    EXPECT_TRUE(await(subjects.listBase(1)).list.empty());
    server.on("GET", "/api/v1/subjects/base", TestReply::envelope(QJsonObject{{"list", QJsonObject{}}}));
    EXPECT_THROW(await(subjects.listBase(1)), JsonFormatError);
    // The missing list alone would be accepted, so it is the string total that makes this reply
    // fail.
    server.on("GET", "/api/v1/subjects/base", TestReply::envelope(QJsonObject{{"total", "1"}}));
    EXPECT_THROW(await(subjects.listBase(1)), JsonFormatError);
}
