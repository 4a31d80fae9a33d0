/*
 * Runs the desktop update from version comparison to installed package against a local test
 * server. Each fixture test scripts replies with server.on, builds a DesktopUpdateService over the
 * client and a recording host, awaits one call, and then reads what the host recorded: installed
 * packages, exit codes and leftover files. The server, client and host live for a whole test, so
 * table loops that reuse them must replace the reply and clear old records themselves. The two
 * plain TESTs cover static helpers and need no server.
 */
#include "update/desktop_update_service.h"

#include "api/api_client.h"
#include "api/api_exception.h"
#include "support/async.h"
#include "support/recording_update_host.h"
#include "support/test_server.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace std::chrono_literals;

namespace {

const QString kReleasePath = QStringLiteral("/api/v1/client/desktop_release");
const QString kManual = QStringLiteral("已打开安装包，请将应用拖到「应用程序」后重新打开");
// One text answers both a release without a digest and a package whose digest differs, so two
// tables below share it.
const QString kVerifyFailed = QStringLiteral("更新包校验失败，请稍后重试");

// Gives lower-case hex; releaseFor turns it into upper case on purpose.
QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Fills the buffer with a repeatable pattern: index 0 gives 7, index 1 gives 38, index 8 gives 255
// % 251 = 4. As 251 is prime, the pattern repeats only every 251 bytes, so a 1000-byte chunk lost
// or swapped in transit changes the content and its digest. The buffer starts uninitialized, so
// the loop has to write every byte.
QByteArray packageBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + 7) % 251);
    return bytes;
}

} // namespace

TEST(CompareSemver, ComparesNumericPieces)
{
    struct Case {
        const char *a;
        const char *b;
        int sign;
    };
    // Pieces compare as numbers, so 10 beats 9 where text order would not. Missing pieces count as
    // 0, what follows "-" or "+" is ignored, and a piece that is no number counts as 0: "v1.2"
    // reads as 0.2 and is older than 1.0, while "1.x.3" equals 1.0.3.
    const Case cases[] = {
        {"1.2.10", "1.2.9", 1}, {"1.2", "1.2.0", 0},    {"1.3.0-beta", "1.3.0", 0}, {"v1.2", "1.0", -1},
        {"1.0.0+7", "1.0.0", 0}, {" 2.0 ", "1.9.9", 1}, {"1.4", "1.4.1", -1},       {"", "0.0", 0},
        {"1.x.3", "1.0.3", 0},
    };
    for (const Case &c : cases) {
        const int result = DesktopUpdateService::compareSemver(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
        // Only the sign is part of the contract: a result of 5 or 1 both fold to 1, and a negative
        // one to -1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
    }
}

class DesktopUpdateServiceTest : public ::testing::Test {
protected:
    // A later call takes over from the earlier reply for the same path, which is what lets a loop
    // publish one release per case.
    void publish(const QJsonObject &release) { server.on("GET", kReleasePath, TestReply::envelope(release)); }

    // A fileSize of 0 means the release does not state its size.
    DesktopReleaseInfo releaseFor(const QByteArray &package, qint64 fileSize = 0)
    {
        DesktopReleaseInfo release;
        release.version = QStringLiteral("1.5.0");
        release.downloadUrl = server.url(QStringLiteral("/dl/pkg.deb"));
        // Upper case and surrounding blanks are deliberate: every install that succeeds with this
        // release also shows that the digest is trimmed and compared without regard to case.
        release.sha256 = QStringLiteral(" ") + sha256(package).toUpper() + QStringLiteral(" ");
        release.fileSize = fileSize;
        return release;
    }

    // Awaits a task that must fail and hands back a copy of its ApiException, so callers can check
    // message and code. If the task succeeds, the test is marked as failed but goes on with an
    // empty exception; ASSERT macros cannot be used here because they need a function returning
    // void. Other exception types pass through to the caller.
    template <class T> ApiException failure(QCoro::Task<T> &&task)
    {
        try {
            await(std::move(task));
        } catch (const ApiException &error) {
            return error;
        }
        ADD_FAILURE() << "the call did not fail";
        return ApiException(QString());
    }

    ApiException install(const DesktopReleaseInfo &release, QList<double> *progress = nullptr)
    {
        DesktopUpdateService service(client, local.host);
        // The pointer is captured by value and may be null, in which case the fractions are
        // dropped. Service and callback are locals, which is enough because failure() finishes the
        // task before they go away.
        auto onProgress = [progress](double fraction) {
            if (progress)
                progress->append(fraction);
        };
        return failure(service.downloadAndInstall(release, onProgress));
    }

    // Members are built in this order, and the client needs the address of a running server, so
    // server has to stay first.
    TestServer server;
    ApiClient client{server.baseUrl(), nullptr};
    // Build 30 and version 1.4.2 are the local side that the release tables are written against.
    RecordingUpdateHost local{30, QStringLiteral("1.4.2")};
};

TEST_F(DesktopUpdateServiceTest, NewerByBuildOrByVersion)
{
    struct Case {
        const char *name;
        qint64 localBuild;
        const char *remoteVersion;
        qint64 remoteBuild;
        bool hasUpdate;
    };
    // Either a higher build or a newer name is enough: 1.4.1 with build 99 is still an update over
    // build 30, and 1.4.10 with build 2 is one because 10 > 2 in the last piece. A build of 0 on
    // either side means unknown, and then the names alone decide.
    const Case cases[] = {
        {"higher build, same name", 30, "1.4.2", 31, true},
        {"same build and name", 30, "1.4.2", 30, false},
        {"newer name, lower build", 30, "1.4.10", 2, true},
        {"older name, higher build", 30, "1.4.1", 99, true},
        {"local build unknown: names decide", 0, "1.4.2", 99, false},
        {"remote build unknown: names decide", 30, "1.4.2", 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        publish({{"version", c.remoteVersion}, {"build", c.remoteBuild}, {"platform", "linux"}});
        // Works on a copy, so the build set for one case does not carry over into the next.
        DesktopUpdateHost host = local.host;
        host.localVersion.build = c.localBuild;
        DesktopUpdateService service(client, host);
        const DesktopUpdateCheckResult result = await(service.check());
        EXPECT_EQ(result.hasUpdate, c.hasUpdate);
        EXPECT_EQ(result.local, "1.4.2");
        EXPECT_EQ(result.remote.version, QString(c.remoteVersion));
    }
    const RecordedRequest request = server.lastRequest();
    EXPECT_EQ(request.query.value("platform"), "linux");
    // The release query goes out without credentials, so it has to work for a user who is not
    // signed in.
    EXPECT_FALSE(request.hasHeader("authorization"));
}

TEST_F(DesktopUpdateServiceTest, CheckFailsWithTheReleaseQueryError)
{
    // An envelope without a release must surface as an exception with code -1, not as "no update".
    server.on("GET", kReleasePath, TestReply::envelope());
    DesktopUpdateService service(client, local.host);
    const ApiException error = failure(service.check());
    EXPECT_EQ(error.message(), "版本信息无效");
    EXPECT_EQ(error.code(), -1);
}

TEST(DesktopUpdatePackageName, KeepsTheReleaseFilesPackageTypeAndNothingElse)
{
    // The saved name takes its base from the fallback and at most the package ending from the
    // address. Query text is dropped, "tar.gz" survives as a double ending, and the case of "RPM"
    // is kept. An ending that is no package type, such as ".sh", or an address without a file name
    // gives the whole fallback.
    const struct {
        const char *url;
        const char *saved;
    } cases[] = {
        {"https://dl.example.cn/r/orvane-1.5.0-amd64.deb", "OrvaneClient.deb"},
        {"https://dl.example.cn/r/orvane-1.5.0.tar.gz?sig=abc", "OrvaneClient.tar.gz"},
        {"https://dl.example.cn/r/Orvane-1.5.0-x86_64.AppImage", "OrvaneClient.AppImage"},
        {"https://dl.example.cn/r/orvane.RPM", "OrvaneClient.RPM"},
        {"https://dl.example.cn/r/..%2F..%2Fevil.sh", "OrvaneClient.deb"},
        {"https://dl.example.cn/r/%2E%2E%2Fx.deb%2F", "OrvaneClient.deb"},
        {"https://dl.example.cn/r/.deb", "OrvaneClient.deb"},
        {"https://dl.example.cn/", "OrvaneClient.deb"},
        {"https://dl.example.cn/r/latest", "OrvaneClient.deb"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DesktopUpdateService::packageFileName(QString::fromLatin1(c.url), QStringLiteral("OrvaneClient.deb")),
                  QString::fromLatin1(c.saved))
            << c.url;
}

TEST_F(DesktopUpdateServiceTest, VerifiedPackageIsInstalledThenTheProgramExits)
{
    const QByteArray package = packageBytes(300 * 1024);
    // A hostile last segment in the address never becomes the file's name.
    server.on("GET", "/dl/*", TestReply::raw(200, package, "application/octet-stream"));
    DesktopReleaseInfo release = releaseFor(package);
    release.downloadUrl = server.url(QStringLiteral("/dl/..%2F..%2Fevil.sh"));

    DesktopUpdateService service(client, local.host);
    QList<double> progress;
    // The host records the exit instead of ending the process, so this call returns and the result
    // can be inspected.
    await(service.downloadAndInstall(release, [&](double fraction) { progress.append(fraction); }));

    ASSERT_EQ(local.installer->installed.size(), 1);
    const RecordingUpdateInstaller::Call call = local.installer->installed.first();
    EXPECT_EQ(call.content, package) << "installed only once complete";
    const QFileInfo saved(call.path);
    EXPECT_EQ(saved.fileName(), "OrvaneClient.deb");
    // Two steps up from the file must be the host's temporary directory: the package gets a folder
    // of its own directly below it.
    EXPECT_EQ(QFileInfo(saved.absolutePath()).absolutePath(), QFileInfo(local.temp.path()).absoluteFilePath());
    EXPECT_EQ(QFile::permissions(saved.absolutePath()) & (QFile::ReadOther | QFile::ReadGroup), 0)
        << "the folder is private";
    // Comparing the whole list proves one exit with code 0, not merely that an exit took place.
    EXPECT_EQ(local.exitCodes, QList<int>{0});
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), 1.0);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

TEST_F(DesktopUpdateServiceTest, ProgressFollowsTheLengthOrTheReleaseSize)
{
    const QByteArray package = packageBytes(4000);
    // Pieces of 1000, 1000 and 2000 bytes add up to the full 4000.
    const QList<QByteArray> chunks{package.left(1000), package.mid(1000, 1000), package.mid(2000)};
    // The fraction reported with the last chunk tells which size the download was measured against;
    // 1.0 follows once the package is verified. How the chunks group on arrival is up to the machine.
    struct Case {
        const char *name;
        TestReply reply;
        qint64 fileSize;
        std::optional<double> atLastChunk;
    };
    // The last chunk reports received bytes over the expected size. With a server length that is
    // 4000 / 4000 = 1.0, even though the release claims 8000. Without one it is 4000 / 8000 = 0.5,
    // and 4000 / 2000 = 2 is capped at 1.0. With neither size known, no fraction is reported
    // before verification.
    const Case cases[] = {
        {"server length wins over the release size", TestReply::raw(200, package, "application/octet-stream"), 8000,
         1.0},
        {"release size", TestReply::stream(chunks, TestReply::Framing::chunked, 50ms), 8000, 0.5},
        {"release size too small", TestReply::stream(chunks, TestReply::Framing::chunked, 50ms), 2000, 1.0},
        {"no size at all", TestReply::stream(chunks, TestReply::Framing::closeDelimited, 50ms), 0, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.on("GET", "/dl/pkg.deb", c.reply);
        // The installer is shared by all cases; without this the count of 1 below would fail from
        // the second case on.
        local.installer->installed.clear();
        DesktopUpdateService service(client, local.host);
        QList<double> progress;
        await(service.downloadAndInstall(releaseFor(package, c.fileSize),
                                         [&](double fraction) { progress.append(fraction); }));
        ASSERT_FALSE(progress.isEmpty());
        // Takes off the 1.0 sent after verification, so that last() below is the fraction of the
        // final chunk.
        EXPECT_EQ(progress.takeLast(), 1.0);
        if (c.atLastChunk) {
            ASSERT_FALSE(progress.isEmpty());
            EXPECT_DOUBLE_EQ(progress.last(), *c.atLastChunk);
            EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
            EXPECT_GT(progress.first(), 0.0);
        } else {
            EXPECT_TRUE(progress.isEmpty()) << "nothing to measure against";
        }
        ASSERT_EQ(local.installer->installed.size(), 1);
        EXPECT_EQ(local.installer->installed.first().content, package);
    }
}

TEST_F(DesktopUpdateServiceTest, RefusedReleasesDownloadNothing)
{
    const QByteArray package = packageBytes(100);
    // A working reply is set up although nothing should fetch it: a service that went ahead would
    // show up in the request list.
    server.on("GET", "/dl/pkg.deb", TestReply::raw(200, package, "application/octet-stream"));
    struct Case {
        const char *name;
        QString url;
        QString digest;
        QString message;
    };
    const Case cases[] = {
        {"no digest", server.url("/dl/pkg.deb"), QString(), kVerifyFailed},
        {"blank digest", server.url("/dl/pkg.deb"), QStringLiteral("   "), kVerifyFailed},
        {"no address", QStringLiteral("  "), sha256(package), QStringLiteral("下载地址为空")},
        {"plain http elsewhere", QStringLiteral("http://192.0.2.1/pkg.deb"), sha256(package),
         QStringLiteral("网络异常，请检查网络后重试")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DesktopReleaseInfo release = releaseFor(package);
        release.downloadUrl = c.url;
        release.sha256 = c.digest;
        const ApiException error = install(release);
        EXPECT_EQ(error.message(), c.message);
        EXPECT_EQ(error.code(), -1);
    }
    // Checked once after the loop, so a single request, file, install or exit from any of the
    // cases fails the test.
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(local.leftovers().isEmpty());
    EXPECT_TRUE(local.installer->installed.isEmpty());
    EXPECT_TRUE(local.exitCodes.isEmpty());
}

TEST_F(DesktopUpdateServiceTest, FailedDownloadOrWrongDigestLeavesNothingBehind)
{
    const QByteArray package = packageBytes(5000);
    // The 300 ms limit runs out during the five-second pause of the stalled reply, so that case
    // ends quickly.
    ApiClient impatient(server.baseUrl(), nullptr, ApiClientLimits{60s, 300ms});
    struct Case {
        const char *name;
        TestReply reply;
        ApiClient &client;
        int code;
        QString message;
    };
    // HTTP refusals keep their status as the error code, while a wrong digest and a stalled
    // transfer use -1. The extra "x" makes the content differ from the digest in the release by a
    // single byte.
    const Case cases[] = {
        {"wrong digest", TestReply::raw(200, package + "x", "application/octet-stream"), client, -1, kVerifyFailed},
        {"refused", TestReply::raw(401, "no"), client, 401, QStringLiteral("无权限下载更新包")},
        {"missing", TestReply::raw(404, "no"), client, 404, QStringLiteral("下载失败")},
        {"stalled", TestReply::stream({package.left(10), package.mid(10)}, TestReply::Framing::chunked, 5s),
         impatient, -1, QStringLiteral("网络异常，请检查网络后重试")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.on("GET", "/dl/pkg.deb", c.reply);
        DesktopUpdateService service(c.client, local.host);
        const ApiException error = failure(service.downloadAndInstall(releaseFor(package), {}));
        EXPECT_EQ(error.message(), c.message);
        EXPECT_EQ(error.code(), c.code);
        // Checked inside the loop so that the trace names the case that left a file.
        EXPECT_TRUE(local.leftovers().isEmpty()) << local.leftovers().join(", ").toStdString();
    }
    EXPECT_TRUE(local.installer->installed.isEmpty());
    EXPECT_TRUE(local.exitCodes.isEmpty());
}

TEST_F(DesktopUpdateServiceTest, FailedInstallKeepsThePackageAndTheProgram)
{
    const QByteArray package = packageBytes(100);
    server.on("GET", "/dl/pkg.deb", TestReply::raw(200, package, "application/octet-stream"));
    // The installer still records the call when it fails, which is how the path is found below.
    local.installer->failure = ApiException(kManual, -1);
    const ApiException error = install(releaseFor(package));
    EXPECT_EQ(error.message(), kManual);
    // The user has to finish by hand, so the program keeps running, and unlike after a failed
    // download the package stays on disk.
    EXPECT_TRUE(local.exitCodes.isEmpty());
    ASSERT_EQ(local.installer->installed.size(), 1);
    QFile kept(local.installer->installed.first().path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << "left for the user to install by hand";
    EXPECT_EQ(kept.readAll(), package);
}
