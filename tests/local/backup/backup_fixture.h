#pragma once

#include "local/attachment_store.h"
#include "local/backup/local_data_backup.h"
#include "local/local_ledger.h"
#include "support/async.h"
#include "support/fake_local_file_dialogs.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zip.h>

#include <vector>

// One entry of a package written by hand; a link entry carries its target as content.
struct PackageEntry {
    QString name;
    QByteArray bytes;
    bool link = false;
};

inline void writePackage(const QString &path, const std::vector<PackageEntry> &entries)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(archive, nullptr);
    for (const PackageEntry &entry : entries) {
        zip_source_t *source = zip_source_buffer(archive, entry.bytes.constData(), zip_uint64_t(entry.bytes.size()), 0);
        const zip_int64_t index = zip_file_add(archive, entry.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << entry.name.toStdString();
        const mode_t mode = entry.link ? (S_IFLNK | 0777) : (S_IFREG | 0644);
        zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(mode) << 16);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

// Every entry of a package by name, read back with libzip.
inline QMap<QString, QByteArray> readPackage(const QString &path)
{
    QMap<QString, QByteArray> entries;
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive)
        return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
        zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        entries.insert(QString::fromUtf8(stat.name), bytes);
    }
    zip_close(archive);
    return entries;
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void putFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Relative path -> bytes of every file below a folder.
inline QMap<QString, QByteArray> treeOf(const QString &folder)
{
    QMap<QString, QByteArray> tree;
    QDirIterator walk(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        tree.insert(QDir(folder).relativeFilePath(path), fileBytes(path));
    }
    return tree;
}

// Books of user 5 in a private application data folder and temporary folder, with the file dialogs
// answering as each test tells them.
class BackupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(temp.isValid());
        previousDataHome = qgetenv("XDG_DATA_HOME");
        previousTemp = qgetenv("TMPDIR");
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        qputenv("TMPDIR", temp.path().toUtf8());
        supportDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        ledger = std::make_unique<LocalLedger>(supportDir);
        bindUser(5);
    }

    void TearDown() override
    {
        ledger.reset();
        AttachmentStore::setCurrentOwnerUid(0);
        qputenv("XDG_DATA_HOME", previousDataHome);
        qputenv("TMPDIR", previousTemp);
    }

    void bindUser(int uid)
    {
        AttachmentStore::setCurrentOwnerUid(uid);
        await(ledger->bindOwner(uid));
    }

    QString attachmentsRoot() const { return AttachmentStore::rootPathForOwner(); }

    // Exports through the save dialog into the test's own folder.
    QString exportPackage(LocalDataBackup &backup, std::optional<QString> name = std::nullopt,
                          std::optional<QString> taxId = std::nullopt)
    {
        dialogs.saveFolder = out.path();
        const std::optional<QString> path = await(backup.exportBackup(name, taxId));
        return path.value_or(QString());
    }

    // What must survive a refused or failed restore: the database's bytes, the attachments, an open ledger.
    struct BooksState {
        QByteArray database; // its digest
        QMap<QString, QByteArray> attachments;
        qint64 companies = -1;
    };
    BooksState booksState()
    {
        BooksState state;
        state.database = QCryptographicHash::hash(fileBytes(ledger->databaseFilePath()), QCryptographicHash::Sha256).toHex();
        state.attachments = treeOf(attachmentsRoot());
        if (ledger->initialized())
            state.companies = await(ledger->withDb(
                [](SqliteDatabase &db) { return db.scalar("SELECT COUNT(*) FROM local_companies").toLongLong(); }));
        return state;
    }

    // Nothing of the work is left in the temporary or the application data folder: no work folder,
    // snapshot or restore journal.
    QStringList leftovers() const
    {
        QStringList found = QDir(temp.path()).entryList({"orvane_*"}, QDir::AllEntries | QDir::Hidden);
        found += QDir(supportDir).entryList({".backup_*", "*.restore", "*.restore.tmp"}, QDir::AllEntries | QDir::Hidden);
        found += QDir(out.path()).entryList({"*.part"}, QDir::AllEntries | QDir::Hidden);
        return found;
    }

    QTemporaryDir home;
    QTemporaryDir temp;
    QTemporaryDir out;
    QByteArray previousDataHome;
    QByteArray previousTemp;
    QString supportDir;
    FakeLocalFileDialogs dialogs;
    std::unique_ptr<LocalLedger> ledger;
};
