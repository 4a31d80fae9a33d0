/*
 * Writes the manifest of a package and reads one back. toJson fills an ordered map in a fixed
 * sequence, while parse refuses a wrong format, version or shape before it collects anything. The
 * two are not mirror images: parse takes only the fields of BackupManifestListing, so the file
 * count, the byte total and the database's name are written but not read here. Missing values
 * become defaults rather than errors, except for the format and the version.
 */
#include "local/backup/backup_manifest.h"

#include "local/backup/backup_entry_name.h"
#include "util/ordered_json.h"
#include "util/ordered_json_map.h"
#include "util/user_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

QByteArray BackupManifest::toJson() const
{
    OrderedJsonList fileList;
    // The total starts with the database: a dbSize of 100 with files of 30 and 20 gives totalBytes
    // 150 but fileCount 2.
    qint64 totalBytes = dbSize;
    for (const BackupFileRecord &file : files) {
        fileList.emplace_back(OrderedJsonMap{{QStringLiteral("path"), file.path},
                                             {QStringLiteral("sha256"), file.sha256},
                                             {QStringLiteral("size"), file.size}});
        totalBytes += file.size;
    }
    OrderedJsonMap manifest{{QStringLiteral("format"), "orvane_local_backup"},
                            {QStringLiteral("version"), 1},
                            {QStringLiteral("createdAt"), createdAt},
                            {QStringLiteral("scope"), scope}};
    // For any other scope the tax id is left out, even when the field is filled.
    if (scope == QLatin1String("company"))
        manifest.set(QStringLiteral("taxId"), taxId);
    if (!companyName.isEmpty())
        manifest.set(QStringLiteral("companyName"), companyName);
    manifest.set(QStringLiteral("dbFile"), BackupPackageNames::database);
    manifest.set(QStringLiteral("dbSha256"), dbSha256);
    manifest.set(QStringLiteral("dbSize"), dbSize);
    manifest.set(QStringLiteral("attachmentsRoot"), BackupPackageNames::attachmentsPrefix);
    manifest.set(QStringLiteral("files"), std::move(fileList));
    manifest.set(QStringLiteral("fileCount"), qint64(files.size()));
    manifest.set(QStringLiteral("totalBytes"), totalBytes);
    return indentedJson(manifest).toUtf8();
}

namespace {

const QString backupManifestInvalidText = QStringLiteral("备份清单无效，备份可能已损坏");

// A JSON value as text the way the package's reader always took it: a number or a flag as its
// text, null or absent as empty.
QString backupManifestText(const QJsonValue &value)
{
    // Seventeen significant digits are enough to tell any two doubles apart, and 12 still reads
    // "12". Lists and objects also come out as empty text.
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Double: return QString::number(value.toDouble(), 'g', 17);
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default: return {};
    }
}

// A size the manifest gives, or -1: a number that is no whole count of bytes is not a limit.
qint64 backupManifestSize(const QJsonValue &value)
{
    const double size = value.toDouble(-1);
    return size >= 0 && size <= 9.0e15 && std::trunc(size) == size ? qint64(size) : -1;
}

} // namespace

BackupManifestListing BackupManifestListing::parse(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw UserError(backupManifestInvalidText);
    const QJsonObject object = document.object();

    // A missing format, or one that is not text, reads as empty and is refused here too.
    if (object.value(QStringLiteral("format")).toString() != QLatin1String("orvane_local_backup"))
        throw UserError(QStringLiteral("不是Orvane本地账套备份包"));
    const QJsonValue versionValue = object.value(QStringLiteral("version"));
    if (!versionValue.isUndefined() && !versionValue.isNull() && !versionValue.isDouble())
        throw UserError(backupManifestInvalidText);
    // An absent or null version counts as 0 and is refused below as v0.
    const double version = versionValue.toDouble(0);
    if (!std::isfinite(version))
        throw UserError(backupManifestInvalidText);
    // Bounded before the cast, because converting a double outside qint64's range is undefined.
    // The fraction is dropped, so 1.9 counts as version 1.
    const qint64 whole = qint64(std::trunc(qBound(-1e15, version, 1e15)));
    if (whole != 1)
        throw UserError(QStringLiteral("备份格式版本不受支持（v%1）").arg(whole));

    // An absent or null list is allowed, and toArray() then gives an empty one for the loop below.
    const QJsonValue filesValue = object.value(QStringLiteral("files"));
    if (!filesValue.isUndefined() && !filesValue.isNull() && !filesValue.isArray())
        throw UserError(backupManifestInvalidText);

    BackupManifestListing listing;
    const QJsonValue scope = object.value(QStringLiteral("scope"));
    // Only an absent or null scope becomes "all"; an empty text stays empty.
    listing.scope = scope.isUndefined() || scope.isNull() ? QStringLiteral("all") : backupManifestText(scope);
    listing.companyName = backupManifestText(object.value(QStringLiteral("companyName")));
    listing.dbSha256 = backupManifestText(object.value(QStringLiteral("dbSha256")));
    listing.dbSize = backupManifestSize(object.value(QStringLiteral("dbSize")));
    for (const QJsonValue &item : filesValue.toArray()) {
        // An entry that is not an object is passed over, while one bad path refuses the whole
        // manifest.
        if (!item.isObject())
            continue;
        // Normalising comes before the prefix test: "attachments\a.pdf" becomes
        // "attachments/a.pdf" and passes, while a bare "attachments/" loses its slash and fails,
        // so an accepted path names something below the prefix.
        const std::optional<QString> path = BackupEntryName::normalise(backupManifestText(item[QStringLiteral("path")]));
        if (!path || !path->startsWith(BackupPackageNames::attachmentsPrefix))
            throw UserError(QStringLiteral("备份清单含非法路径"));
        // A missing digest is kept as empty text and a missing size as -1; neither is refused
        // here.
        listing.files.push_back(
            {*path, backupManifestText(item[QStringLiteral("sha256")]), backupManifestSize(item[QStringLiteral("size")])});
    }
    return listing;
}
