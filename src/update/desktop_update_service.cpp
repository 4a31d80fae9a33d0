/*
 * Compares the running version with the latest release and carries an update through download,
 * check and install. downloadAndInstall() writes the chunks to a file in a temporary folder,
 * hashes the committed file and hands its path to the host's installer only when the hash matches.
 * Problems with the address, the file or the hash surface as UpdateFailure. The program exits only
 * if the installer returns without throwing.
 */
#include "update/desktop_update_service.h"

#include "api/api_client.h"
#include "api/api_exception.h"
#include "update/update_errors.h"
#include "update/update_installer.h"
#include "util/whole_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace {

// Splits a version into numbers, leaving out everything from the first "-" or "+": "1.4.0-beta.2"
// becomes 1, 4, 0. The cut comes before the split, or the "2" of the suffix would count as a
// fourth piece.
QList<qint64> versionPieces(const QString &version)
{
    static const QRegularExpression suffix(QStringLiteral("[-+]"));
    const QString core = version.trimmed().section(suffix, 0, 0);
    QList<qint64> pieces;
    for (const QString &piece : core.split(u'.')) {
        bool ok = false;
        const qint64 value = piece.toLongLong(&ok);
        pieces.append(ok ? value : 0);
    }
    return pieces;
}

// The share of the download done; none when neither the server nor the release gives a size.
std::optional<double> downloadFraction(qint64 received, qint64 total, qint64 releaseSize)
{
    if (total > 0)
        return double(received) / double(total);
    // The release's stated size may differ from what really arrives, hence the clamp: with a size
    // of 120, 30 bytes give 0.25 and 150 bytes give 1.0 instead of 1.25.
    if (releaseSize > 0)
        return std::clamp(double(received) / double(releaseSize), 0.0, 1.0);
    return std::nullopt;
}

// A package that cannot be written is a failed download, whatever the system's reason.
template <class Step>
void updatePackageWrite(Step step)
{
    // Only FileWriteError is translated; any other exception from the step passes through
    // unchanged.
    try {
        step();
    } catch (const FileWriteError &) {
        throw UpdateFailure(update_text::saveFailed);
    }
}

// Returns lower-case hex, or an empty string when the file cannot be opened or read. The caller
// has already refused an empty expected hash, so a read failure can never count as a match.
QString sha256Of(QFile &file)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

DesktopUpdateService::DesktopUpdateService(ApiClient &client, DesktopUpdateHost host)
    : _client(client), _api(client), _host(std::move(host))
{
}

QCoro::Task<DesktopUpdateCheckResult> DesktopUpdateService::check()
{
    const LocalAppVersion local = localVersion();
    DesktopUpdateCheckResult result;
    result.local = local.version;
    result.remote = co_await _api.fetchLatest();
    // Build numbers count only when both sides have one, since 0 stands for an unreadable build.
    // Either comparison is enough for an update: version 1.2.0 with build 41 is offered to 1.2.0
    // with build 40.
    const bool newerByBuild = local.build >= 1 && result.remote.build >= 1 && result.remote.build > local.build;
    const bool newerByVersion = compareSemver(result.remote.version, local.version) > 0;
    result.hasUpdate = newerByBuild || newerByVersion;
    co_return result;
}

int DesktopUpdateService::compareSemver(const QString &a, const QString &b)
{
    const QList<qint64> left = versionPieces(a);
    const QList<qint64> right = versionPieces(b);
    // The shorter version is padded with zeros, so "1.2" equals "1.2.0". Pieces compare as
    // numbers, which makes 1.10 newer than 1.9.
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const qint64 l = i < left.size() ? left[i] : 0;
        const qint64 r = i < right.size() ? right[i] : 0;
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

QString DesktopUpdateService::packageFileName(const QString &downloadUrl, const QString &fixedName)
{
    static const QStringList packageTypes = {
        QStringLiteral("tar.gz"), QStringLiteral("tar.xz"), QStringLiteral("tar.bz2"), QStringLiteral("tar.zst"),
        QStringLiteral("deb"),    QStringLiteral("rpm"),    QStringLiteral("appimage"), QStringLiteral("tgz"),
        QStringLiteral("zip"),    QStringLiteral("dmg"),    QStringLiteral("pkg"),      QStringLiteral("exe"),
        QStringLiteral("msi"),    QStringLiteral("flatpak"), QStringLiteral("snap"),
    };
    const QString file = QUrl(downloadUrl).fileName(QUrl::FullyDecoded).toLower();
    const QString base = fixedName.section(u'.', 0, 0);
    for (const QString &type : packageTypes) {
        const QString suffix = QLatin1Char('.') + type;
        // The name must be longer than the suffix, so a file called just ".deb" does not match.
        // With the fixed name "OrvaneClient.deb", an address ending in "Tool-2.0.AppImage" gives
        // "OrvaneClient.AppImage".
        if (file.size() > suffix.size() && file.endsWith(suffix)) {
            // The release's own spelling of the suffix, such as ".AppImage".
            const QString original = QUrl(downloadUrl).fileName(QUrl::FullyDecoded).right(suffix.size());
            return base + original;
        }
    }
    return fixedName;
}

// The release and the callback are taken by value so that they live in the coroutine's frame
// across its suspensions, whatever the caller does with its own copies.
QCoro::Task<> DesktopUpdateService::downloadAndInstall(DesktopReleaseInfo release,
                                                       std::function<void(double)> onProgress)
{
    const QString url = release.downloadUrl.trimmed();
    if (url.isEmpty())
        throw UpdateFailure(update_text::noAddress);
    // A release without a hash is refused before anything is downloaded. Lower case matches the
    // hex that sha256Of() produces.
    const QString expected = release.sha256.trimmed().toLower();
    if (expected.isEmpty())
        throw UpdateFailure(update_text::verifyFailed);

    // A folder of our own under a name of our own: nothing from the address becomes a path. It and
    // the package go away with any failure until the package is verified.
    QTemporaryDir folder(QDir(_host.tempRoot).filePath(QStringLiteral("orvane_update_XXXXXX")));
    if (!folder.isValid())
        throw UpdateFailure(update_text::saveFailed);
    const QString path = folder.filePath(packageFileName(url, _host.packageName));
    // Declared after the folder, so on a failure the file object is destroyed before the folder is
    // removed.
    std::optional<WholeFile> package;
    updatePackageWrite([&] { package.emplace(path); });

    // Both callbacks refer to locals of this coroutine, which is sound because the download is
    // awaited before those locals go away.
    auto writeChunk = [&package](const QByteArray &chunk) { updatePackageWrite([&] { package->write(chunk); }); };
    auto reportProgress = [&onProgress, size = release.fileSize](qint64 received, qint64 total) {
        const std::optional<double> fraction = downloadFraction(received, total, size);
        if (fraction && onProgress)
            onProgress(*fraction);
    };
    auto download = _client.downloadStreaming(url, writeChunk, reportProgress);
    co_await download;
    updatePackageWrite([&] { package->commit(); });

    // The hash is read back from the committed file, so it covers what the installer will open and
    // not merely the chunks as they arrived.
    QFile file(path);
    if (sha256Of(file) != expected)
        throw UpdateFailure(update_text::verifyFailed);
    file.close();

    if (onProgress)
        onProgress(1.0);
    folder.setAutoRemove(false); // a failed install leaves the package for the user
    co_await installAndExit(path);
}

QCoro::Task<> DesktopUpdateService::installAndExit(QString path)
{
    // An installer that throws skips the exit and leaves the program running, with its message
    // going to the caller. ManualPackageInstaller always ends that way.
    co_await _host.installer->install(path);
    _host.exit(0);
}
