#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// The manifest of a backup package ("manifest.json"): what it holds and the SHA-256 of each part.
struct BackupFileRecord {
    QString path; // the entry name, "attachments/…"
    QString sha256;
    qint64 size = 0;
};

struct BackupManifest {
    QString createdAt;
    QString scope; // "all" or "company"
    QString taxId; // company packages only
    QString companyName; // only when one was given
    QString dbSha256;
    qint64 dbSize = 0;
    std::vector<BackupFileRecord> files; // sorted by path

    // The manifest's text: its keys in their fixed order, indented by two spaces, UTF-8.
    QByteArray toJson() const;
};

// What a restore reads of a manifest; nothing else of it is trusted or needed.
struct BackupManifestListing {
    QString scope; // "all" when absent
    QString companyName;
    QString dbSha256;
    qint64 dbSize = -1; // -1 when the manifest gives no size
    struct File {
        QString path; // normalised
        QString sha256;
        qint64 size = -1;
    };
    std::vector<File> files;

    // Fails with UserError: "备份清单无效，备份可能已损坏" for text that is not JSON, not an object,
    // a version that is not a number or files that are not a list; the format and version
    // refusals; "备份清单含非法路径" for a listed path that is not a file below "attachments/".
    static BackupManifestListing parse(const QByteArray &json);
};

namespace BackupPackageNames {
inline const QString database = QStringLiteral("orvane_ledger.db");
inline const QString manifest = QStringLiteral("manifest.json");
inline const QString attachmentsPrefix = QStringLiteral("attachments/");
} // namespace BackupPackageNames
