// The fixture every server test stands on: it must frame and record exactly what it claims.

#include "support/async.h"
#include "support/test_server.h"

#include <QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// What fetch keeps of a reply after the QNetworkReply is deleted. The two headers tell how the
// body was framed.
struct Received {
    // Stays 0 when no HTTP status was received.
    int status = 0;
    QByteArray body;
    QByteArray contentLength;
    QByteArray transferEncoding;
};

// Sends one request and waits for its end. Request and method are taken by value so that they live
// in the coroutine across the wait; the manager is a reference and must outlive the task. With a
// multipart the request is a POST and the method argument is not used.
QCoro::Task<Received> fetch(QNetworkAccessManager &network, QNetworkRequest request, QByteArray method = "GET",
                            QHttpMultiPart *multipart = nullptr)
{
    std::unique_ptr<QNetworkReply> reply(multipart ? network.post(request, multipart)
                                                   : network.sendCustomRequest(request, method));
    // The access manager does not take ownership of the multipart, which must live as long as the
    // reply reads from it. As a child of the reply it is deleted together with it.
    if (multipart)
        multipart->setParent(reply.get());
    co_await reply.get();
    // The body and headers are copied out before the unique_ptr deletes the reply at the end of
    // the coroutine.
    co_return Received{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                       reply->rawHeader("Content-Length"), reply->rawHeader("Transfer-Encoding")};
}

} // namespace

TEST(TestServer, StreamsBodiesInEveryFraming)
{
    TestServer server;
    // The empty piece matters: in chunked encoding a chunk of length zero ends the body, so
    // writing it as it stands would cut the text off after "alpha-".
    const QList<QByteArray> chunks{"alpha-", "", "beta-", "gamma"};
    server.on("GET", "/whole", TestReply::raw(200, "alpha-beta-gamma"));
    server.on("GET", "/chunked", TestReply::stream(chunks, TestReply::Framing::chunked, 20ms));
    server.on("GET", "/close", TestReply::stream(chunks, TestReply::Framing::closeDelimited, 20ms));

    QNetworkAccessManager network;
    struct Case {
        const char *path;
        bool hasLength;
    };
    for (const Case &c : {Case{"/whole", true}, Case{"/chunked", false}, Case{"/close", false}}) {
        SCOPED_TRACE(c.path);
        const Received r = await(fetch(network, QNetworkRequest(QUrl(server.url(c.path)))));
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, "alpha-beta-gamma");
        // Only the whole reply announces its length. The chunked one ends with its last chunk and
        // the other when the connection closes.
        EXPECT_EQ(!r.contentLength.isEmpty(), c.hasLength);
    }
}

TEST(TestServer, RecordsRequestsAndAnswersThroughHandlers)
{
    TestServer server;
    int calls = 0;
    // A handler computes the reply from the recorded request, here echoing its decoded path.
    server.on("POST", "/api/v1/items/*", [&](const RecordedRequest &r) {
        ++calls;
        return TestReply::envelope(QJsonObject{{"echo", r.path}}).withHeader("X-Seen", "yes");
    });
    server.on("GET", "/slow", TestReply::envelope().withDelay(150ms));

    QNetworkAccessManager network;
    // %2F must survive in rawPath. %2B must decode to a plus, and the repeated x=3 must not
    // replace the first value "1+2".
    QNetworkRequest request(QUrl(server.url("/api/v1/items/a%2Fb?x=1%2B2&x=3&y=%E4%B8%AD")));
    request.setRawHeader("X-Custom", "Value");
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart field;
    field.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"tax_id\"");
    field.setBody("9133");
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"file\"; filename=\"a.pdf\"");
    file.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
    // The explicit length keeps the bytes from the NUL onwards, which a plain C string would lose.
    file.setBody(QByteArray("%PDF\0\x01", 6));
    multipart->append(field);
    multipart->append(file);

    const Received r = await(fetch(network, request, "POST", multipart));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(calls, 1);

    // A copy, so the requests sent further down do not change it.
    const RecordedRequest seen = server.lastRequest();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, "/api/v1/items/a/b");
    EXPECT_EQ(seen.rawPath, "/api/v1/items/a%2Fb");
    EXPECT_EQ(seen.query.value("x"), "1+2");
    EXPECT_EQ(seen.query.value("y"), "中");
    EXPECT_EQ(seen.header("x-custom"), "Value");
    ASSERT_NE(seen.part("file"), nullptr);
    EXPECT_EQ(seen.part("file")->filename, "a.pdf");
    EXPECT_EQ(seen.part("file")->contentType, "application/octet-stream");
    EXPECT_EQ(seen.part("file")->content, QByteArray("%PDF\0\x01", 6));
    ASSERT_NE(seen.part("tax_id"), nullptr);
    EXPECT_EQ(seen.part("tax_id")->content, "9133");

    const auto started = std::chrono::steady_clock::now();
    const Received slow = await(fetch(network, QNetworkRequest(QUrl(server.url("/slow")))));
    // Only a lower bound is checked, so a slow machine cannot fail the test.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 150ms);
    EXPECT_EQ(slow.status, 200);

    const Received missing = await(fetch(network, QNetworkRequest(QUrl(server.url("/nowhere")))));
    EXPECT_EQ(missing.status, 404);
    // The unmatched request is answered with 404 but still recorded: one upload, one slow and one
    // missing make three.
    EXPECT_EQ(server.requests().size(), 3);
    EXPECT_EQ(server.requests("GET", "/slow").size(), 1);
}
