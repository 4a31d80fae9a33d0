/*
 * Exercises ApiClient over real loopback connections to a scripted server: decoding of replies,
 * headers and tokens, encoding, uploads, downloads, redirects and limits. Most tests put a reply
 * on a route, await a call and then look at the result or at the request the server recorded.
 * Failures are expected as an ApiException that carries a code and a text for the user; transport
 * failures and exceeded limits share code -1 and the network message. The limit tests also measure
 * time and peak memory, so that an endless reply has to end without being buffered whole.
 */
#include "api/api_client.h"
#include "api/api_exception.h"
#include "auth/token_store.h"
#include "util/preferences.h"
#include "util/secure_store.h"

#include "support/async.h"
#include "support/qt_printers.h"
#include "support/test_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString kNetwork = QStringLiteral("网络异常，请检查网络后重试");
const QString kServer = QStringLiteral("服务器异常，请稍后重试");

// Gives nullopt when the call succeeds. Only ApiException is caught, so an exception of another
// type leaves the helper and fails the test, which also shows that the client lets no foreign
// exception through.
template <class T> std::optional<ApiException> failureOf(QCoro::Task<T> task)
{
    try {
        await(std::move(task));
    } catch (const ApiException &e) {
        return e;
    }
    return std::nullopt;
}

// The peak resident memory of this process since resetPeakResidentMemory, in MB (Linux).
qint64 peakResidentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The line reads like "VmHWM:  20480 kB": the six characters of the label are dropped, the
    // first word is taken and divided by 1024, which gives 20.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() / 1024;
    // Where the figure cannot be read, the readings before and after a call are both -1 and differ
    // by 0, so only the time bound has an effect there.
    return -1;
}

// Writing 5 to clear_refs sets the recorded peak back to the current size. Without it, a high peak
// left by an earlier test would hide the growth caused by the call being measured.
void resetPeakResidentMemory()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

// A body of many small objects, as a runaway list would send it, made chunk by chunk; endless
// when totalBytes is negative.
TestReply runawayList(qint64 totalBytes, std::chrono::milliseconds gap = std::chrono::milliseconds{0},
                      qint64 chunkBytes = 64 * 1024)
{
    // One item is 8 bytes long, so the default chunk of 65536 bytes holds 8192 of them. A chunk
    // size that is not a multiple of 8 is rounded down.
    const QByteArray items = QByteArray("{\"a\":1},").repeated(int(chunkBytes / 8));
    return TestReply::generated(
        [=](qint64 index) -> QByteArray {
            if (index == 0)
                return QByteArray(R"({"code":200,"data":[)");
            // Chunk 0 is the opening and is not counted. For 100 MiB in 64 KiB chunks, items are
            // sent up to index 1599; at 1600 the excess is 0, so the closing text goes out, and
            // from 1601 on the chunk is empty. The closing starts with {} because the last item
            // ended in a comma.
            if (totalBytes >= 0 && index * items.size() >= totalBytes)
                return index * items.size() - totalBytes < items.size() ? QByteArray("{}]}") : QByteArray();
            return items;
        },
        gap);
}

// A secure store that cannot be reached.
class BrokenSecureStore final : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString) override
    {
        // The co_return after it is never reached, but it makes read() a coroutine, so the
        // exception is kept in the task and appears when the task is awaited, as with a store that
        // fails while working.
        throw SecureStoreError("locked");
        co_return std::nullopt;
    }
    QCoro::Task<void> write(QString, QString) override { co_return; }
    QCoro::Task<void> remove(QString) override { co_return; }
};

class ApiClientTest : public ::testing::Test {
protected:
    // Makes a further client on the same server and token store, so a test can tighten the limits
    // without affecting api.
    ApiClient client(ApiClientLimits limits = {}) { return ApiClient(server.baseUrl(), &tokens, limits); }
    void storeToken(const QString &token) { await(tokens.saveToken(token)); }
    // The call fails with the transport error in time, holding at most the body limit plus what the
    // network thread reads ahead; unbounded, such replies take gigabytes.
    void expectEndsWithinLimits(ApiClient &caller, const char *path, qint64 withinSeconds)
    {
        SCOPED_TRACE(path);
        // The peak is reset first and then read, so the starting value is the present size and the
        // later difference is what this one call added.
        resetPeakResidentMemory();
        const qint64 before = peakResidentMegabytes();
        QElapsedTimer clock;
        clock.start();
        const std::optional<ApiException> e = failureOf(caller.get(QString::fromLatin1(path)));
        // A failed assertion here returns from this helper only; the calling test goes on with its
        // next path.
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code(), -1);
        EXPECT_EQ(e->message(), kNetwork);
        EXPECT_LT(clock.elapsed(), withinSeconds * 1000);
        EXPECT_LT(peakResidentMegabytes() - before, 256);
    }

    // The order of these members matters: tokens refers to both stores, and api takes the server's
    // address and the token store, so each must be declared after what it uses. Destruction runs
    // the other way round, which removes the client before the server.
    TestServer server;
    std::unique_ptr<SecureStore> secure = SecureStore::createInMemory();
    std::unique_ptr<Preferences> preferences = Preferences::createInMemory();
    TokenStore tokens{*secure, *preferences};
    ApiClient api{server.baseUrl(), &tokens};
};

} // namespace

// Fixes the order of the decision. Status 401, 403 and 5xx settle the outcome without the body;
// then the body must parse; then a numeric envelope code decides, with 200 as the only success;
// and without such a code the HTTP status does.
TEST_F(ApiClientTest, DecodesTheEnvelope)
{
    struct Case {
        const char *name;
        int status;
        QByteArray body;
        std::optional<int> failureCode; // none: the call succeeds
        QString message;                // the failure's message, or the text form of the result's "data"
    };
    // 4294967496 is 2^32 + 200, so cutting it down to 32 bits would turn it into 200 and pass for
    // success; it has to be rejected as unreadable instead. -2147483649 is one below the smallest
    // int. An unreadable body is reported with the HTTP status as its code, so a failure can carry
    // code 200.
    const Case cases[] = {
        {"success returns the whole envelope", 200, R"({"code":200,"msg":"","data":{"a":1}})", {}, R"({"a":1})"},
        {"envelope code decides over status 200", 200, R"({"code":500,"msg":"x"})", 500, "x"},
        {"text code gives no verdict", 200, R"({"code":"200","data":"ok"})", {}, "ok"},
        {"text code leaves the status to decide", 404, R"({"code":"200"})", 404, kServer},
        {"missing code leaves the status to decide", 422, R"({"msg":"参数错误"})", 422, "参数错误"},
        {"null msg falls back to message", 200, R"({"code":400,"msg":null,"message":"y"})", 400, "y"},
        {"numeric msg shows its digits", 200, R"({"code":400,"msg":123})", 400, "123"},
        {"failure without text", 200, R"({"code":4001})", 4001, QStringLiteral("操作失败，请稍后重试")},
        {"a list is wrapped as data", 200, "[1, 2]", {}, "[1,2]"},
        {"a scalar is wrapped as data", 200, "5", {}, "5"},
        {"empty body", 200, "", 200, kServer},
        {"html body", 200, "<html>oops</html>", 200, kServer},
        {"invalid UTF-8", 200, "{\"code\":200,\"msg\":\"\xff\"}", 200, kServer},
        {"401 ignores the body", 401, R"({"code":200,"msg":"token expired"})", 401, QStringLiteral("账号或密码错误")},
        {"403 ignores the body", 403, "", 403, QStringLiteral("账号或密码错误")},
        {"5xx ignores the body", 502, R"({"code":200,"data":1})", 502, kServer},
        {"server text is sanitised", 200, R"({"code":500,"msg":"Kestrelo：：查询失败"})", 500, "查询失败"},
        {"code 201 is a failure too", 200, R"({"code":201,"msg":"已受理"})", 201, QStringLiteral("已受理")},
        {"code 1 is a failure too", 200, R"({"code":1,"data":{"a":1}})", 1, QStringLiteral("操作失败，请稍后重试")},
        {"a code beyond int is unreadable", 200, R"({"code":4294967496,"data":1})", 200, kServer},
        {"a code far beyond int is unreadable", 200, R"({"code":1e30,"data":1})", 200, kServer},
        {"a negative code beyond int is unreadable", 201, R"({"code":-2147483649})", 201, kServer},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.on("GET", "/api/v1/case", TestReply::raw(c.status, c.body, "application/json"));
        try {
            const QJsonObject envelope = await(api.get(QStringLiteral("/api/v1/case")));
            // failureCode is tested for having a value: reaching this line when one is set means
            // that an expected failure did not happen.
            ASSERT_FALSE(c.failureCode) << "succeeded";
            const QJsonValue data = envelope.value("data");
            // QJsonDocument can hold only an object or an array at the top, so text and numbers
            // are turned into strings separately. The body 5, wrapped as data, is compared as "5".
            const QString text = data.isString() ? data.toString()
                               : data.isDouble() ? QString::number(data.toDouble())
                               : QString::fromUtf8(QJsonDocument::fromVariant(data.toVariant()).toJson(QJsonDocument::Compact));
            EXPECT_EQ(text, c.message);
        } catch (const ApiException &e) {
            ASSERT_TRUE(c.failureCode) << "failed with " << e.what();
            EXPECT_EQ(e.code(), c.failureCode);
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

TEST_F(ApiClientTest, SendsTheStandardHeadersAndTheTokenOnlyWhenAsked)
{
    server.on("GET", "/api/v1/user/info", TestReply::envelope());
    server.on("POST", "/api/v1/login", TestReply::envelope());

    await(api.get(QStringLiteral("api/v1/user/info"))); // no leading slash, no token stored yet
    RecordedRequest seen = server.lastRequest();
    EXPECT_EQ(seen.path, "/api/v1/user/info");
    EXPECT_EQ(seen.header("accept"), "application/json");
    EXPECT_FALSE(seen.hasHeader("authorization"));

    storeToken(QStringLiteral("tok-1"));
    // api was built before this token was stored, so the header shows that the store is read when
    // a call is made and not when the client is created.
    await(api.get(QStringLiteral("/api/v1/user/info")));
    EXPECT_EQ(server.lastRequest().header("authorization"), "Bearer tok-1");

    // The last argument switches the token off. tok-1 is still stored, so the missing header is
    // due to that argument and not to an empty store.
    await(api.postJson(QStringLiteral("/api/v1/login"), QJsonObject{{"email", "a@b.cn"}, {"password", "p 1"}}, false));
    seen = server.lastRequest();
    EXPECT_FALSE(seen.hasHeader("authorization"));
    EXPECT_EQ(seen.header("content-type"), "application/json");
    EXPECT_EQ(seen.json(), (QJsonObject{{"email", "a@b.cn"}, {"password", "p 1"}}));

    // A sign-out takes effect on the next call.
    await(tokens.clear());
    await(api.get(QStringLiteral("/api/v1/user/info")));
    EXPECT_FALSE(server.lastRequest().hasHeader("authorization"));
}

TEST_F(ApiClientTest, EncodesQueriesAndPathSegments)
{
    server.on("GET", "/api/v1/company_list", TestReply::envelope());
    // The value holds characters that have a meaning in a query: a bare & or = would split it into
    // further pairs, and a bare + is commonly decoded as a blank. It must come back from the
    // server unchanged.
    await(api.get(QStringLiteral("/api/v1/company_list"),
                  QueryMap{{"page", "1"}, {"q", "a+b &c=d/中"}}));
    RecordedRequest seen = server.lastRequest();
    EXPECT_EQ(seen.query.value("page"), "1");
    EXPECT_EQ(seen.query.value("q"), "a+b &c=d/中");

    server.on("GET", "/api/v1/search", TestReply::envelope());
    // A query already written in the path must survive when no map is given.
    await(api.get(QStringLiteral("/api/v1/search?kept=1")));
    EXPECT_EQ(server.lastRequest().rawQuery, "kept=1");

    struct Segment {
        QString id;
        std::optional<QString> encoded;
    };
    // A slash has to become %2F, or one id would turn into two segments. "." and ".." have no
    // usable form, because dots need no escaping and such segments are resolved as steps in the
    // path; like blank ids they give no value. "..." is an ordinary name.
    const Segment segments[] = {
        {"T-1001", "T-1001"}, {"a/b c%", "a%2Fb%20c%25"}, {"任务", "%E4%BB%BB%E5%8A%A1"}, {"...", "..."},
        {"", std::nullopt},   {"   ", std::nullopt},      {".", std::nullopt},          {"..", std::nullopt},
    };
    for (const Segment &s : segments)
        EXPECT_EQ(ApiClient::pathSegment(s.id), s.encoded) << s.id.toStdString();

    server.on("GET", "/api/v1/posting/*", TestReply::envelope());
    // Here ".." is part of a longer id and its slash is encoded, so the text stays one segment
    // below posting/ and does not climb out of it. The result is dereferenced unchecked, which
    // holds because this id is neither blank nor a dot segment.
    await(api.get(QStringLiteral("/api/v1/posting/") + *ApiClient::pathSegment(QStringLiteral("../a/b c%"))));
    seen = server.lastRequest();
    EXPECT_EQ(seen.rawPath, "/api/v1/posting/..%2Fa%2Fb%20c%25");
    EXPECT_EQ(seen.path, "/api/v1/posting/../a/b c%");
}

TEST_F(ApiClientTest, TransportFailuresBecomeTheNetworkError)
{
    // The temporary server picks a port and is destroyed at the end of the block, so nothing
    // listens there when the refused client connects.
    int freePort = 0;
    {
        TestServer closed;
        freePort = closed.port();
    }
    auto failure = [](ApiClient &client) { return failureOf(client.get(QStringLiteral("/api/v1/user/info"))); };

    ApiClient refused(QStringLiteral("http://127.0.0.1:%1").arg(freePort), &tokens);
    // 0.0.0.0 reaches this machine's listening sockets, but it is not a loopback address: plain http
    // to it must be refused before anything is sent.
    ApiClient notLoopback(QStringLiteral("http://0.0.0.0:%1").arg(server.port()), &tokens);
    ApiClient otherScheme(QStringLiteral("ftp://127.0.0.1:%1").arg(server.port()), &tokens);
    // The token is read before a request goes out, so a store that throws ends the call early; the
    // caller sees the usual network error and not a SecureStoreError.
    BrokenSecureStore broken;
    TokenStore brokenTokens(broken, *preferences);
    ApiClient lockedStore(server.baseUrl(), &brokenTokens);
    ApiClient impatient = client(ApiClientLimits{300ms, 300ms});

    // The reply takes 3 s against limits of 300 ms, so the impatient client gives up long before
    // it comes.
    server.on("GET", "/api/v1/user/info", TestReply::envelope().withDelay(3s));
    // Five different causes must look the same to the caller: a closed port, a plain http address
    // that is not loopback, a foreign scheme, a locked store and a timeout.
    for (ApiClient *c : {&refused, &notLoopback, &otherScheme, &lockedStore, &impatient}) {
        SCOPED_TRACE(c->baseUrl().toStdString());
        const std::optional<ApiException> e = failure(*c);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code(), -1);
        EXPECT_EQ(e->message(), kNetwork);
    }
    // Only the impatient client's request reached the server.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(ApiClientTest, RepliesEndAtTheBodyLimitAndTheTimeLimitWithBoundedMemory)
{
    // The limit is on the body's bytes: at it the reply is read, one byte more fails.
    const QByteArray exact = R"({"code":200,"data":"x"})";
    ApiClientLimits tight;
    // The body is 23 bytes long, so 23 is accepted and 24 is not. The extra byte is a blank, which
    // JSON allows after the value, so only the limit can make the longer body fail.
    tight.jsonReplyBytes = exact.size();
    ApiClient small = client(tight);
    server.on("GET", "/api/v1/exact", TestReply::raw(200, exact, "application/json"));
    server.on("GET", "/api/v1/over", TestReply::raw(200, exact + " ", "application/json"));
    // The chunked form announces no length, so the excess can be found only by counting the bytes
    // as they arrive.
    server.on("GET", "/api/v1/over-chunked", TestReply::stream({exact, " "}, TestReply::Framing::chunked, 0ms, "application/json"));
    EXPECT_EQ(await(small.get("/api/v1/exact")).value("data").toString(), "x");
    for (const char *path : {"/api/v1/over", "/api/v1/over-chunked"}) {
        const std::optional<ApiException> e = failureOf(small.get(QString::fromLatin1(path)));
        ASSERT_TRUE(e) << path;
        EXPECT_EQ(e->code(), -1);
        EXPECT_EQ(e->message(), kNetwork);
    }

    // A runaway reply through the default limits, and an endless trickle through a short time limit.
    ApiClientLimits brief;
    // Only the time for the whole request is shortened; the other limits keep their defaults.
    brief.request = 1s;
    ApiClient impatient = client(brief);
    server.on("GET", "/api/v1/huge", runawayList(100 * 1024 * 1024));
    // 1024 bytes every 20 ms come to about 51 KB in the one second allowed. Data keeps arriving
    // all the time, so a limit on silence alone would not end this reply.
    server.on("GET", "/api/v1/trickle", runawayList(-1, 20ms, 1024));
    // Under 60 s, the default time limit, which alone would end it: a loaded machine may be slow.
    expectEndsWithinLimits(api, "/api/v1/huge", 45);
    expectEndsWithinLimits(impatient, "/api/v1/trickle", 10);
}

// An endless reply sent as fast as loopback carries it: the network thread must stop reading while
// the body waits unread, for the request as made and again for the one a redirect starts anew.
TEST_F(ApiClientTest, AnEndlessFloodEndsAtTheBodyLimitWithBoundedMemory)
{
    server.on("GET", "/api/v1/endless", runawayList(-1));
    // The redirect leads to the same endless body, since a limit set up only for the first request
    // would be lost on the one that follows it.
    server.on("GET", "/api/v1/moved", TestReply::raw(302, "").withHeader("Location", server.url("/api/v1/endless").toUtf8()));
    expectEndsWithinLimits(api, "/api/v1/endless", 45);
    expectEndsWithinLimits(api, "/api/v1/moved", 45);
}

TEST_F(ApiClientTest, FollowsRedirectsThatKeepToTheTransportRule)
{
    // The target is an absolute address on the loopback test server, so plain http is allowed for
    // it.
    server.on("GET", "/old", TestReply::raw(302, "").withHeader("Location", server.url("/new").toUtf8()));
    server.on("GET", "/new", TestReply::envelope("moved"));
    EXPECT_EQ(await(api.get(QStringLiteral("/old"))).value("data").toString(), "moved");

    struct Target {
        const char *url;
        bool allowed;
    };
    for (const Target &t : {Target{"https://api.example.cn/x", true}, Target{"http://127.0.0.1:8/x", true},
                            Target{"http://127.8.0.1/x", true}, Target{"http://localhost/x", true},
                            Target{"http://[::1]:80/x", true}, Target{"http://api.example.cn/x", false},
                            Target{"http://0.0.0.0/x", false}, Target{"http://192.168.1.2/x", false},
                            Target{"ftp://127.0.0.1/x", false}, Target{"not a url", false}})
        EXPECT_EQ(ApiClient::isAllowedTransport(QUrl(QString::fromUtf8(t.url))), t.allowed) << t.url;
}

TEST_F(ApiClientTest, UploadsOneFilePartWithTheFields)
{
    storeToken(QStringLiteral("tok-2"));
    server.on("POST", "/api/v1/posting/generate", TestReply::envelope(QJsonObject{{"task_id", "T1"}}));
    // The length is passed explicitly because the data contains a zero byte, at which a plain
    // string constructor would stop: 8 + 1 + 1 + 7 = 17. The \xff is not valid UTF-8, so treating
    // the content as text would damage it.
    const QByteArray bytes("%PDF-1.4\0\xff binary", 17);
    const QJsonObject reply = await(api.postMultipart(
        bytes, QueryMap{{"tax_id", "9133"}, {"user_ask", "按月记账"}, {"period", "2024-05"}}, QStringLiteral("发票 \"3\".pdf")));
    EXPECT_EQ(reply.value("data").toObject().value("task_id").toString(), "T1");

    const RecordedRequest seen = server.lastRequest();
    EXPECT_EQ(seen.header("authorization"), "Bearer tok-2");
    EXPECT_TRUE(seen.header("content-type").startsWith("multipart/form-data"));
    // Three fields and the file make four parts.
    ASSERT_EQ(seen.parts.size(), 4);
    const RecordedPart *file = seen.part("file");
    ASSERT_NE(file, nullptr);
    // A double quote would end the quoted filename in the part's header, so it is sent as %22; the
    // Chinese characters stay as they are.
    EXPECT_EQ(file->filename, "发票 %223%22.pdf");
    EXPECT_EQ(file->contentType, "application/octet-stream");
    EXPECT_EQ(file->content, bytes);
    EXPECT_EQ(seen.part("user_ask")->content, QStringLiteral("按月记账").toUtf8());
    EXPECT_EQ(seen.part("period")->content, "2024-05");
}

TEST_F(ApiClientTest, FetchesFilesAndRefusesEnvelopesInTheirPlace)
{
    storeToken(QStringLiteral("tok-3"));
    // Contains a line break pair and a byte that is not text, so any conversion on the way would
    // show in the comparison.
    const QByteArray file("\x89PNG\r\n\x1a\n", 8);
    struct Case {
        const char *name;
        TestReply reply;
        std::optional<int> failureCode;
        QString message;
    };
    // A file and an envelope can both arrive with status 200, so the client has to tell them
    // apart. A successful envelope gives code -1, since there is no error code to pass on, while a
    // failed one keeps its own code and text.
    const Case cases[] = {
        {"a file", TestReply::raw(200, file, "image/png"), {}, {}},
        {"a successful envelope is no file", TestReply::envelope(), -1, "下载失败"},
        {"an envelope's own failure", TestReply::failure(4004, "文件不存在"), 4004, "文件不存在"},
        {"missing", TestReply::raw(404, "not found"), 404, "下载失败"},
        {"refused", TestReply::raw(403, "{}", "application/json"), 403, "账号或密码错误"},
        {"server error", TestReply::raw(503, "busy"), 503, kServer},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.on("GET", "/api/v1/desktop/upload/7", c.reply);
        try {
            // For the failing cases the exception leaves this line before the comparison is made,
            // so file is the expected value only for the first case.
            EXPECT_EQ(await(api.getBytes(QStringLiteral("/api/v1/desktop/upload/7"))), file);
            EXPECT_FALSE(c.failureCode) << "succeeded";
        } catch (const ApiException &e) {
            ASSERT_TRUE(c.failureCode) << e.what();
            EXPECT_EQ(e.code(), c.failureCode);
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_EQ(server.lastRequest().header("authorization"), "Bearer tok-3");
    }
}

TEST_F(ApiClientTest, StreamsDownloadsChunkByChunk)
{
    // A token is in the store on purpose: the check for a missing header below would prove nothing
    // if there were none to send.
    storeToken(QStringLiteral("never-sent"));
    const QList<QByteArray> chunks{"first-", "second-", "third"};
    struct Case {
        const char *name;
        TestReply reply;
        qint64 total;
    };
    // The whole is 6 + 7 + 5 = 18 bytes. A total is known only when the reply states its length;
    // for the other two framings progress has to report -1.
    const Case cases[] = {
        {"with length", TestReply::raw(200, "first-second-third", "application/octet-stream"), 18},
        {"chunked", TestReply::stream(chunks, TestReply::Framing::chunked, 30ms), -1},
        {"close-delimited", TestReply::stream(chunks, TestReply::Framing::closeDelimited, 30ms), -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.on("GET", "/releases/app.dmg", c.reply);
        QByteArray received;
        QList<std::pair<qint64, qint64>> progress;
        const qint64 count = await(api.downloadStreaming(
            server.url("/releases/app.dmg"), [&](const QByteArray &chunk) { received += chunk; },
            [&](qint64 done, qint64 total) { progress.append({done, total}); }));
        // The returned count, the joined chunks and the last progress value must agree, so no
        // chunk may be lost, repeated or left out of the progress.
        EXPECT_EQ(count, 18);
        EXPECT_EQ(received, "first-second-third");
        ASSERT_FALSE(progress.isEmpty());
        EXPECT_EQ(progress.last().first, 18);
        for (const auto &[done, total] : progress)
            EXPECT_EQ(total, c.total);
        const RecordedRequest seen = server.lastRequest();
        EXPECT_FALSE(seen.hasHeader("authorization"));
        EXPECT_EQ(seen.header("accept"), "application/json");
    }
    // A server path goes through the base URL.
    EXPECT_EQ(await(api.downloadStreaming(QStringLiteral("releases/app.dmg"), {}, {})), 18);
}

TEST_F(ApiClientTest, DownloadFailures)
{
    // The first limit is far longer than the 5 s gap between the chunks, so the stalled download
    // can be ended only by the second one, at 300 ms.
    ApiClient impatient = client(ApiClientLimits{60s, 300ms});
    auto download = [&](ApiClient &c, std::function<void(const QByteArray &)> onChunk = {}) {
        return failureOf(c.downloadStreaming(QStringLiteral("/pkg"), std::move(onChunk), {}));
    };
    struct Case {
        const char *name;
        TestReply reply;
        // A reference, so that each case uses the test's own clients without copying them.
        ApiClient &client;
        int code;
        QString message;
    };
    // Status 401 has a message of its own for downloads, unlike the login text that other calls
    // give. A 304 counts as a failure as well, because it brings no file.
    const Case cases[] = {
        {"server error", TestReply::raw(500, "x"), api, 500, kServer},
        {"refused", TestReply::raw(401, "x"), api, 401, "无权限下载更新包"},
        {"missing", TestReply::raw(404, "x"), api, 404, "下载失败"},
        {"not modified", TestReply::raw(304, ""), api, 304, "下载失败"},
        {"stalled", TestReply::stream({"a", "b"}, TestReply::Framing::chunked, 5s), impatient, -1, kNetwork},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.on("GET", "/pkg", c.reply);
        const std::optional<ApiException> e = download(c.client);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code(), c.code);
        EXPECT_EQ(e->message(), c.message);
    }

    // A callback that fails cancels the stream: its own ApiException passes, anything else is the
    // network failure.
    server.on("GET", "/pkg", TestReply::stream({"a", "b", "c"}, TestReply::Framing::chunked, 50ms));
    int calls = 0;
    // Throws on the first chunk while two more are due 50 ms apart. A count of 1 afterwards shows
    // that the stream was stopped and the callback not called again.
    std::optional<ApiException> e = download(api, [&](const QByteArray &) {
        ++calls;
        throw std::runtime_error("disk full");
    });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), -1);
    EXPECT_EQ(calls, 1);
    // Code -1 is also what a network failure has, so the message is what proves that the
    // callback's own exception came through.
    e = download(api, [](const QByteArray &) { throw ApiException(QStringLiteral("校验失败"), -1); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->message(), "校验失败");

    // Plain http to another machine is never fetched.
    e = failureOf(api.downloadStreaming(QStringLiteral("http://0.0.0.0:%1/pkg").arg(server.port()), {}, {}));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), -1);
}
