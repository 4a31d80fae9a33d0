/*
 * Restores packages built for the purpose through LocalDataBackup and checks the message that
 * comes back and the state the books are left in. SetUp exports a real package, takes it apart
 * into PackageParts and then adds a second company and file, so a restore that went through can be
 * told from one that did not. The package cases copy the parts, spoil one thing, write and restore
 * the result, then compare booksState() with the state taken before. Further tests keep the
 * package good and instead throw, or switch the account, from the restore step probe. The rest
 * cover clearing a user's data and picking a package.
 */
#include "backup_fixture.h"

#include "local/backup/backup_archive.h"
#include "local/db/ledger_file_check.h"
#include "util/user_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

namespace {

const QString restoreTaxId = QStringLiteral("91330000REST");
// Has to match the path the export gives the attachment filed in SetUp: the attachments folder,
// the tax id, then p-1/a.pdf. With any other spelling the lookup in the exported package finds
// nothing and the assertion in SetUp stops the test.
const QString listedFile = QStringLiteral("attachments/91330000REST/p-1/a.pdf");

// A package built by hand from the parts of a real one: the database, one listed attachment and the
// manifest, each of which a case may spoil.
struct PackageParts {
    // SetUp puts the database at index 0 and the listed attachment at index 1, and cases rely on
    // entries[0] being the database. New entries are therefore appended, never put in front.
    std::vector<PackageEntry> entries;
    QJsonObject manifest;
    QByteArray manifestText; // replaces the manifest's JSON when set

    // Points into the vector, so the result is good only until an entry is added or dropped. It is
    // null for an unknown name, and the cases use it unchecked, which holds because they ask for
    // the attachment that SetUp put there.
    PackageEntry *entry(const QString &name)
    {
        for (PackageEntry &e : entries)
            if (e.name == name)
                return &e;
        return nullptr;
    }
    // Leaves the manifest as it was: after dropping the attachment the manifest still lists it,
    // which is how the missing-file case comes about.
    void drop(const QString &name)
    {
        std::erase_if(entries, [&](const PackageEntry &e) { return e.name == name; });
    }
    void setFileDigest(const QString &digest)
    {
        // Qt's JSON arrays and objects are values: changing the copies taken here does not reach
        // the manifest. The object goes back into the array and the array back into the manifest,
        // or the new digest would be lost.
        QJsonArray files = manifest["files"].toArray();
        QJsonObject first = files[0].toObject();
        first["sha256"] = digest;
        files[0] = first;
        manifest["files"] = files;
    }
    void write(const QString &path) const
    {
        // Works on a copy so that the manifest does not end up among the entries and the same
        // parts can be written again. An empty manifestText counts as not set, so a package with
        // an empty manifest cannot be made this way.
        std::vector<PackageEntry> all = entries;
        all.push_back({"manifest.json", manifestText.isEmpty() ? QJsonDocument(manifest).toJson() : manifestText});
        writePackage(path, all);
    }
};

QString sha256Hex(const QByteArray &bytes)
{
    // toHex gives lower-case digits. The two upper-case cases depend on digests being compared as
    // exact text.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Lists one more entry in the manifest with its true digest, so that only its place is wrong.
void listAnother(PackageParts &p, const QString &path, const QByteArray &bytes)
{
    QJsonArray files = p.manifest["files"].toArray();
    files.append(QJsonObject{{"path", path}, {"sha256", sha256Hex(bytes)}, {"size", bytes.size()}});
    p.manifest["files"] = files;
}

// Rewrites every occurrence of an entry's name in the archive (local and central headers) to
// another name of the same length, as a package with two entries of one name has.
void renameEntryBytes(const QString &path, const QByteArray &from, const QByteArray &to)
{
    QByteArray bytes = fileBytes(path);
    // The lengths must be equal, because the archive's central directory finds entries by byte
    // offset: a longer or shorter name would shift what follows it. Here x2.pdf becomes x1.pdf, 18
    // bytes with the folder in both.
    bytes.replace(from, to);
    putFile(path, bytes);
}

// Patches the declared size of the entry in its local and central headers, as a package that lies
// about how far its entry inflates would.
void declareSmallerSize(const QString &path, const QByteArray &entryName, quint32 size)
{
    QByteArray bytes = fileBytes(path);
    // Finds the headers that start with the signature and belong to entryName, and overwrites
    // their size field. The three numbers are offsets from the start of a header, and they differ
    // between the local and the central kind, hence the two calls below.
    auto patch = [&](const QByteArray &signature, int nameLengthAt, int nameAt, int sizeAt) {
        // The search goes on 4 bytes past the last hit, just behind the signature, whether or not
        // that header was patched. The signature may also turn up by chance inside packed data;
        // comparing the name weeds such hits out.
        for (qsizetype at = bytes.indexOf(signature); at >= 0; at = bytes.indexOf(signature, at + 4)) {
            // Zip numbers are stored low byte first. For the 34-byte name of the listed attachment
            // the two bytes are 34 and 0, giving 34 | 0 << 8 = 34. The cast to uchar keeps a byte
            // above 127 from turning negative.
            const quint16 length = quint16(uchar(bytes[at + nameLengthAt])) | quint16(uchar(bytes[at + nameLengthAt + 1])) << 8;
            if (bytes.mid(at + nameAt, length) != entryName)
                continue;
            // Writes the size low byte first as well: 16 becomes the bytes 16, 0, 0, 0.
            for (int i = 0; i < 4; ++i)
                bytes[at + sizeAt + i] = char((size >> (8 * i)) & 0xff);
        }
    };
    patch(QByteArray("PK\x03\x04", 4), 26, 30, 22);
    patch(QByteArray("PK\x01\x02", 4), 28, 46, 24);
    putFile(path, bytes);
}

class LocalDataRestoreTest : public BackupTest {
protected:
    void SetUp() override
    {
        BackupTest::SetUp();
        // The path the store returns goes into the receipt's file_path below, so the exported
        // books have a row that refers to the attachment.
        const QString stored = AttachmentStore().archiveUnder("original", "p-1", "a.pdf", restoreTaxId).path;
        await(ledger->withDb([stored](SqliteDatabase &db) {
            db.insert("local_companies", {{"tax_id", restoreTaxId}, {"company_name", "恢复公司"}, {"created_at", "t"}});
            db.insert("local_bank_receipts", {{"tax_id", restoreTaxId}, {"period", "2024-03"}, {"trade_date", "2024-03-01"},
                                              {"created_at", "t"}, {"file_path", stored}});
        }));
        // The order matters: the export runs before the live company is added. The package thus
        // holds one company and the books hold two, so a count of 2 means the restore did not take
        // place and a count of 1 means it did.
        LocalDataBackup backup(*ledger);
        const QMap<QString, QByteArray> exported = readPackage(exportPackage(backup));
        parts.manifest = QJsonDocument::fromJson(exported.value("manifest.json")).object();
        parts.entries = {{"orvane_ledger.db", exported.value("orvane_ledger.db")}, {listedFile, exported.value(listedFile)}};
        // QMap::value gives an empty array for a missing key, so a wrong name would pass unnoticed
        // and the cases would fail for reasons of their own. A fatal failure in SetUp keeps the
        // test body from running.
        ASSERT_FALSE(parts.entries[1].bytes.isEmpty());

        // The books the restores must not touch: another company, another file.
        AttachmentStore().archiveUnder("live", "p-2", "live.pdf", "91LIVE");
        await(ledger->withDb([](SqliteDatabase &db) {
            db.insert("local_companies", {{"tax_id", "91LIVE"}, {"company_name", "现有公司"}, {"created_at", "t"}});
        }));
        // The state is compared by a digest of the database file. Rows still waiting in the
        // write-ahead log would reach that file at some later checkpoint and change the digest
        // although the restore had touched nothing.
        await(ledger->checkpointWal());
    }

    QString packagePath() const { return out.filePath("case.obak"); }

    PackageParts parts;
};

TEST_F(LocalDataRestoreTest, HostilePackagesAreRefusedAndTheBooksStayAsTheyWere)
{
    using Spoil = std::function<void(PackageParts &)>;
    // Overwrites 200 bytes from offset 4096 with as many others, so the length stays the same and
    // the SQLite header at the start of the file stays intact. The damage has to be found by
    // checking the content.
    const QByteArray corrupt = [this] {
        QByteArray db = parts.entries[0].bytes;
        db.replace(4096, 200, QByteArray(200, '\xff'));
        return db;
    }();
    // The trigger is added through SQLite itself, so the database stays well formed and differs
    // only in carrying an object of its own. The handle is a temporary that is gone at the end of
    // its statement, before the bytes are read back.
    const QByteArray trapped = [this] {
        const QString path = out.filePath("trapped.db");
        putFile(path, parts.entries[0].bytes);
        SqliteDatabase::open(path)->exec("CREATE TRIGGER trap AFTER INSERT ON local_companies BEGIN DELETE FROM local_vouchers; END");
        return fileBytes(path);
    }();
    // Each case spoils one thing and expects the exact message, so it also settles which check
    // speaks first. The first five add entries that the manifest does not list: a bad name or a
    // link refuses the whole package, even though an unlisted entry with a plain name is merely
    // ignored. Two dots inside a name are refused too, although a..b.pdf leads nowhere else.
    const struct {
        const char *label;
        Spoil spoil;
        QString error;
    } cases[] = {
        {"parent", [](PackageParts &p) { p.entries.push_back({"../x", "evil"}); }, "备份包含非法路径：../x"},
        {"absolute", [](PackageParts &p) { p.entries.push_back({"/abs", "evil"}); }, "备份包含非法路径：/abs"},
        {"drive", [](PackageParts &p) { p.entries.push_back({"C:/x", "evil"}); }, "备份包含非法路径：C:/x"},
        {"dots inside a name", [](PackageParts &p) { p.entries.push_back({"attachments/a..b.pdf", "x"}); },
         "备份包含非法路径：attachments/a..b.pdf"},
        {"link", [](PackageParts &p) { p.entries.push_back({"attachments/l.pdf", "/etc/passwd", true}); },
         "备份包含非法路径：attachments/l.pdf"},
        {"listed file missing", [](PackageParts &p) { p.drop(listedFile); }, "备份缺少文件：" + listedFile},
        {"altered file", [](PackageParts &p) { p.entry(listedFile)->bytes = "altered"; }, "文件校验失败：" + listedFile},
        {"upper-case file digest",
         [](PackageParts &p) { p.setFileDigest(p.manifest["files"][0]["sha256"].toString().toUpper()); },
         "文件校验失败：" + listedFile},
        {"upper-case database digest",
         [](PackageParts &p) { p.manifest["dbSha256"] = p.manifest["dbSha256"].toString().toUpper(); },
         "账套数据库校验失败，备份可能已损坏"},
        {"wrong format", [](PackageParts &p) { p.manifest["format"] = "other"; }, "不是Orvane本地账套备份包"},
        {"wrong version", [](PackageParts &p) { p.manifest["version"] = 2; }, "备份格式版本不受支持（v2）"},
        {"version as text", [](PackageParts &p) { p.manifest["version"] = "1"; }, "备份清单无效，备份可能已损坏"},
        {"files not a list", [](PackageParts &p) { p.manifest["files"] = QJsonObject(); }, "备份清单无效，备份可能已损坏"},
        {"invalid JSON", [](PackageParts &p) { p.manifestText = "{\"format\": "; }, "备份清单无效，备份可能已损坏"},
        {"manifest not an object", [](PackageParts &p) { p.manifestText = "[1]"; }, "备份清单无效，备份可能已损坏"},
        {"listed path outside", [](PackageParts &p) {
             QJsonArray files = p.manifest["files"].toArray();
             // The path begins with the attachments folder, so a check of the prefix alone would
             // let it pass, but its two parent steps lead out again. No entry of that name is in
             // the package: the message expected is about the path, not about a missing file.
             files.append(QJsonObject{{"path", "attachments/../../x"}, {"sha256", ""}});
             p.manifest["files"] = files;
         }, "备份清单含非法路径"},
        {"database fails its check",
         [corrupt](PackageParts &p) {
             p.entries[0].bytes = corrupt;
             // Without a digest to compare, the database's own check has to find the damage. With
             // the old digest left in place the comparison would fail first with the same message,
             // and the case would show nothing about that check.
             p.manifest["dbSha256"] = "";
         },
         "账套数据库校验失败，备份可能已损坏"},
        {"no database", [](PackageParts &p) { p.drop("orvane_ledger.db"); }, "备份包缺少账套数据库"},
        {"listed file outside the attachments folder, whole and with its digest",
         [](PackageParts &p) {
             // The entry is really in the package and its digest is true, so neither a missing
             // file nor a failed digest can be the reason for the refusal.
             p.entries.push_back({"notes/x.txt", "a note"});
             listAnother(p, "notes/x.txt", "a note");
         },
         "备份清单含非法路径"},
        {"the database listed as an attachment",
         [](PackageParts &p) { listAnother(p, "orvane_ledger.db", p.entries[0].bytes); }, "备份清单含非法路径"},
        {"database with a trigger of its own",
         [trapped](PackageParts &p) {
             p.entries[0].bytes = trapped;
             // The old digest no longer fits the changed file and would be refused before anyone
             // looked for the trigger.
             p.manifest["dbSha256"] = "";
         },
         LedgerFileCheck::foreignObjectsText + "（trap）"},
    };

    // Taken once for the whole table: as no case may change the books, each one is compared with
    // this same state, and a change would show from the case that made it onwards.
    const BooksState before = booksState();
    LocalDataBackup backup(*ledger);
    for (const auto &c : cases) {
        // The damage goes into a copy, so the next case starts from a whole package again.
        PackageParts spoilt = parts;
        c.spoil(spoilt);
        spoilt.write(packagePath());
        EXPECT_EQ(errorOf(backup.restoreBackup(packagePath())), c.error) << c.label;
        const BooksState after = booksState();
        EXPECT_EQ(after.database, before.database) << c.label;
        EXPECT_EQ(after.attachments, before.attachments) << c.label;
        EXPECT_EQ(after.companies, 2) << c.label;
        EXPECT_EQ(leftovers(), QStringList()) << c.label;
    }
    // Two of the cases above aim at a file called x outside the folder being unpacked; none may
    // have appeared here.
    EXPECT_FALSE(QFileInfo::exists(temp.filePath("x")));
}

TEST_F(LocalDataRestoreTest, PackagesThatCannotBeReadOrHeldAreRefusedFirst)
{
    LocalDataBackup backup(*ledger);
    const BooksState before = booksState();
    auto expectUntouched = [&](const char *label) {
        const BooksState after = booksState();
        EXPECT_EQ(after.database, before.database) << label;
        EXPECT_EQ(after.attachments, before.attachments) << label;
        EXPECT_EQ(after.companies, 2) << label;
        EXPECT_EQ(leftovers(), QStringList()) << label;
    };

    parts.write(packagePath());
    QStringList probed;
    // Reports 1000 free bytes whatever folder is asked about. The folders are collected so that
    // the test can tell the probe was really consulted and the message did not come from
    // elsewhere.
    backup.setFreeSpaceProbe([&probed](const QString &folder) {
        probed << folder;
        return qint64(1000);
    });
    EXPECT_EQ(errorOf(backup.restoreBackup(packagePath())), "磁盘空间不足，无法恢复此备份");
    EXPECT_FALSE(probed.isEmpty());
    expectUntouched("no space");

    // One TiB, which takes the lack of space away as a reason for the refusals that follow. The
    // cast comes before the shift because 1 << 40 does not fit a 32-bit int.
    backup.setFreeSpaceProbe([](const QString &) { return qint64(1) << 40; });
    EXPECT_EQ(errorOf(backup.restoreBackup(out.filePath("missing.obak"))), "备份文件不存在");
    // Goes past PackageParts::write, which would add the manifest, so the archive is readable but
    // has none.
    writePackage(packagePath(), parts.entries);
    EXPECT_EQ(errorOf(backup.restoreBackup(packagePath())), "不是有效的Orvane备份包（缺少 manifest）");
    expectUntouched("unreadable");
}

// What the reader finds wrong is said in Chinese and by name; its own words may follow as a detail.
TEST_F(LocalDataRestoreTest, UnreadablePackagesAreNamedForWhatIsWrong)
{
    using Make = std::function<void(PackageParts &, const QString &path)>;
    // Ends with the opening bracket: the reader's own words follow inside it and are not fixed, so
    // the cases that use it compare just the beginning.
    const QString damaged = BackupArchiveReader::damagedText + "（";
    const struct {
        const char *label;
        Make make;
        QString error;
        bool prefix = false; // the error begins with it
    } cases[] = {
        {"not a zip", [](PackageParts &, const QString &path) { putFile(path, "not a zip at all"); },
         BackupArchiveReader::notAPackageText},
        {"cut short", [](PackageParts &p, const QString &path) {
             p.write(path);
             // A zip keeps its central directory at the end, so the first half of the file has
             // lost it and can no longer be read as an archive.
             putFile(path, fileBytes(path).left(fileBytes(path).size() / 2));
         }, BackupArchiveReader::notAPackageText},
        {"damaged data",
         [](PackageParts &p, const QString &path) {
             p.write(path);
             QByteArray bytes = fileBytes(path);
             // The name is first found in the entry's local header, with the packed data behind
             // it. Skipping 400 bytes from there leaves the header whole, and inverting a byte is
             // sure to change it, so the archive still opens and fails on reading the database.
             const qsizetype at = bytes.indexOf("orvane_ledger.db") + 400;
             for (qsizetype i = at; i < at + 64; ++i)
                 bytes[i] = char(~bytes[i]);
             putFile(path, bytes);
         },
         damaged, true},
        {"two entries of one name",
         [](PackageParts &p, const QString &path) {
             // The entries are packed under two names and made equal in the finished file. The
             // manifest lists neither, so the duplicate is refused even where nothing would be
             // unpacked from it.
             p.entries.push_back({"attachments/x1.pdf", "one"});
             p.entries.push_back({"attachments/x2.pdf", "two"});
             p.write(path);
             renameEntryBytes(path, "attachments/x2.pdf", "attachments/x1.pdf");
         },
         BackupArchiveReader::duplicateNameText, true},
        {"two names of one file",
         [](PackageParts &p, const QString &path) {
             // As text this differs from the listed name, but the doubled slash makes it the same
             // file on disk. The message gives the tidied path, which is the listed one.
             p.entries.push_back({"attachments/91330000REST//p-1/a.pdf", "other"});
             p.write(path);
         },
         BackupArchiveReader::duplicateNameText + "：" + listedFile},
        {"an entry larger than its header says",
         [](PackageParts &p, const QString &path) {
             p.entry(listedFile)->bytes = QByteArray(256 * 1024, 'a');
             // The new content no longer fits the listed digest. Emptying it leaves the size as
             // the reason for the refusal: 262144 bytes come out where the headers promise 16.
             p.setFileDigest("");
             p.write(path);
             declareSmallerSize(path, listedFile.toUtf8(), 16);
         },
         BackupArchiveReader::oversizeText + listedFile},
        {"an entry larger than the manifest says",
         [](PackageParts &p, const QString &path) {
             QJsonArray files = p.manifest["files"].toArray();
             QJsonObject first = files[0].toObject();
             // Here the entry and its headers stay true and the manifest alone states too little,
             // so the limit from the manifest has to hold by itself. The database has its own
             // field for this, dbSize, tried in the next case.
             first["size"] = 3;
             files[0] = first;
             p.manifest["files"] = files;
             p.write(path);
         },
         BackupArchiveReader::oversizeText + listedFile},
        {"a database larger than the manifest says",
         [](PackageParts &p, const QString &path) {
             p.manifest["dbSize"] = 4096;
             p.write(path);
         },
         BackupArchiveReader::oversizeText + "orvane_ledger.db"},
    };

    const BooksState before = booksState();
    LocalDataBackup backup(*ledger);
    for (const auto &c : cases) {
        PackageParts spoilt = parts;
        c.make(spoilt, packagePath());
        const QString error = errorOf(backup.restoreBackup(packagePath()));
        if (c.prefix)
            EXPECT_TRUE(error.startsWith(c.error)) << c.label << ": " << error.toStdString();
        else
            EXPECT_EQ(error, c.error) << c.label;
        const BooksState after = booksState();
        EXPECT_EQ(after.database, before.database) << c.label;
        EXPECT_EQ(after.attachments, before.attachments) << c.label;
        EXPECT_EQ(after.companies, 2) << c.label;
        EXPECT_EQ(leftovers(), QStringList()) << c.label;
    }
}

// Only what the manifest lists is unpacked; digests left empty are not checked.
TEST_F(LocalDataRestoreTest, UnlistedEntriesAreNeverWrittenAndEmptyDigestsAreNotChecked)
{
    // One file with an ordinary name that the manifest does not list and one bare folder entry:
    // both are passed over without refusing the package.
    parts.entries.push_back({"attachments/91330000REST/p-1/extra.pdf", "unlisted"});
    parts.entries.push_back({"attachments/", ""});
    parts.setFileDigest("");
    parts.manifest["dbSha256"] = "";
    // A manifest without a scope is still accepted, and the result reports it as "all".
    parts.manifest.remove("scope");
    parts.write(packagePath());
    LocalDataBackup backup(*ledger);
    const LocalBackupRestoreResult result = await(backup.restoreBackup(packagePath()));
    EXPECT_EQ(result.scope, "all");
    // The exact list of keys shows two things: the unlisted extra.pdf was not written, and
    // live.pdf, which was there before, is gone because a restore replaces the attachments instead
    // of adding to them.
    EXPECT_EQ(treeOf(attachmentsRoot()).keys(), QStringList{"91330000REST/p-1/a.pdf"});
    EXPECT_EQ(booksState().companies, 1);
    EXPECT_EQ(leftovers(), QStringList());
}

// A failure while the books are being replaced brings the old database and attachments back and
// leaves the ledger open.
TEST_F(LocalDataRestoreTest, FailureWhileReplacingPutsTheOldBooksBack)
{
    using Step = LocalDataBackup::RestoreStep;
    parts.write(packagePath());
    const BooksState before = booksState();
    for (const Step failing : {Step::remapped, Step::closed, Step::journalWritten, Step::fileMoved, Step::snapshotTaken,
                               Step::databaseReplaced, Step::attachmentsReplaced, Step::reopened}) {
        // A new object for each step, so the probe of one round does not carry over into the next.
        // The books are not rebuilt between rounds: what one round leaves is what the next starts
        // from.
        LocalDataBackup backup(*ledger);
        backup.setRestoreStepProbe([failing](Step step) {
            if (step == failing)
                throw UserError("磁盘已满");
        });
        // Failing once the books were taken for the swap, the restore says that they stayed as they were.
        EXPECT_EQ(errorOf(backup.restoreBackup(packagePath())),
                  QString(failing == Step::remapped ? "磁盘已满" : "磁盘已满（本地账簿未作任何改动）"))
            << int(failing);
        EXPECT_TRUE(ledger->initialized()) << int(failing);
        const BooksState after = booksState();
        EXPECT_EQ(after.database, before.database) << int(failing);
        EXPECT_EQ(after.attachments, before.attachments) << int(failing);
        EXPECT_EQ(after.companies, 2) << int(failing);
        EXPECT_EQ(leftovers(), QStringList()) << int(failing);
    }
    // And at every single step of the swap, each journal write and each file moved; then again
    // with something new (another writer's file) at each place of the old books that stands empty
    // at that step, which the undo moves aside and names.
    const QStringList places{ledger->databaseFilePath(), attachmentsRoot()};
    for (const bool intruding : {false, true}) {
        // The books as the pass before left them (the package's once a restore got through), opened
        // afresh as their next use does.
        await(ledger->bindOwner(0));
        bindUser(5);
        const BooksState start = booksState();
        bool intruded = false;
        // Has no end condition of its own. It stops at the first step whose failure no longer
        // fails the restore; the assertion keeps it from running forever should that never come.
        for (int failing = 1;; ++failing) {
            ASSERT_LT(failing, 100) << "the restore never got through";
            const std::string label = std::to_string(failing) + (intruding ? " with something new" : "");
            LocalDataBackup backup(*ledger);
            int passed = 0;
            QStringList intruders;
            backup.setRestoreStepProbe([&, failing](Step) {
                // Counts the steps and throws at one of them. With failing at 3, the first two
                // calls return, the third throws, and calls made while the restore undoes its work
                // return again because the count has moved past 3.
                if (++passed != failing)
                    return;
                for (const QString &place : places) {
                    // Only an empty place is filled, so the intruder never overwrites the old
                    // books that the test later expects back.
                    if (intruding && !QFileInfo::exists(place)) {
                        // The attachments place is a folder, so the new file goes inside one. What
                        // is noted is the name of the place itself, since that is how it appears
                        // at the top of the folder it is moved to.
                        putFile(place == places[1] ? place + "/new.pdf" : place, "new");
                        intruders << QFileInfo(place).fileName();
                    }
                }
                throw UserError("磁盘已满");
            });
            const QString error = errorOf(backup.restoreBackup(packagePath()));
            if (error.isEmpty()) {
                // Guards against a probe that is hardly ever called: the loop would then end early
                // and seem to have covered the whole swap.
                EXPECT_GT(failing, 10);
                // Only the swap's end failed: the next restore settles what it left and goes ahead.
                EXPECT_TRUE(QFileInfo::exists(RestoreSwap::journalPathFor(ledger->databaseFilePath()))) << label;
                EXPECT_EQ(errorOf(LocalDataBackup(*ledger).restoreBackup(packagePath())), "") << label;
                EXPECT_EQ(leftovers(), QStringList()) << label;
                break;
            }
            // The first step comes before the books are taken, so its message stands alone; from
            // the second on the restore adds that the books were left unchanged.
            QString told = failing == 1 ? "磁盘已满" : "磁盘已满（本地账簿未作任何改动）";
            // The folder's name begins with a dot, and QDir leaves such entries out unless Hidden
            // is asked for.
            const QStringList setAside = QDir(supportDir).entryList({".backup_set_aside_*"}, QDir::Dirs | QDir::Hidden);
            if (!intruders.isEmpty()) {
                intruded = true;
                // Whatever one restore moves aside goes into a single folder, even when both
                // places had been filled.
                ASSERT_EQ(setAside.size(), 1) << label;
                const QDir folder(QDir(supportDir).filePath(setAside[0]));
                told += "。恢复期间出现在本地账簿位置的文件已移到：" + folder.path();
                // The names were noted with the database first, while the folder is listed by
                // name.
                intruders.sort();
                EXPECT_EQ(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name), intruders)
                    << label;
                // Removed here so that the next round finds one folder at most, its own.
                QDir(folder).removeRecursively();
            }
            EXPECT_EQ(error, told) << label;
            EXPECT_TRUE(ledger->initialized()) << label;
            const BooksState after = booksState();
            EXPECT_EQ(after.database, start.database) << label;
            EXPECT_EQ(after.attachments, start.attachments) << label;
            EXPECT_EQ(leftovers(), QStringList()) << label;
        }
        // Makes sure the second pass met an empty place at least once. Otherwise it would have
        // repeated the first without trying an intruder.
        EXPECT_EQ(intruded, intruding);
    }
}

// What a failed restore's recovery moves out of its way is named in the restore's message, also
// when the settle that ends the recovery (not the undo that began it) moved it; clearing the local
// data removes it, and leaves another user's.
TEST_F(LocalDataRestoreTest, WhatARestoreMovedAsideIsNamedAndGoesWithTheLocalData)
{
    using Step = LocalDataBackup::RestoreStep;
    parts.write(packagePath());
    const BooksState before = booksState();
    const QString liveDb = ledger->databaseFilePath();
    // Another user's number that starts with the same digit: the pattern u5_* used below does not
    // match u51_1, and the clear must not confuse the two either.
    const QString othersSetAside = QDir(supportDir).filePath(".backup_set_aside_orvane_ledger_u51_1");
    putFile(othersSetAside + "/orvane_ledger_u51.db", "other user's");

    LocalDataBackup backup(*ledger);
    bool undoing = false;
    backup.setRestoreStepProbe([&](Step step) {
        // The old books are all in the snapshot: the swap fails.
        if (step == Step::snapshotTaken)
            throw UserError("磁盘已满");
        // Their first file is back; something comes to the database's place, and the undo stops.
        if (step == Step::undoing && !undoing) {
            undoing = true;
            putFile(liveDb, "new");
            throw UserError("磁盘已满");
        }
    });
    const QString error = errorOf(backup.restoreBackup(packagePath()));
    QStringList setAside = QDir(supportDir).entryList({".backup_set_aside_orvane_ledger_u5_*"}, QDir::Dirs | QDir::Hidden);
    ASSERT_EQ(setAside.size(), 1) << error.toStdString();
    const QDir folder(QDir(supportDir).filePath(setAside[0]));
    EXPECT_EQ(error, QString("磁盘已满（本地账簿未作任何改动）。恢复期间出现在本地账簿位置的文件已移到：" + folder.path()));
    // The file is moved with its content, not deleted.
    EXPECT_EQ(fileBytes(folder.filePath(QFileInfo(liveDb).fileName())), "new");
    EXPECT_TRUE(ledger->initialized());
    const BooksState after = booksState();
    EXPECT_EQ(after.database, before.database);
    EXPECT_EQ(after.attachments, before.attachments);

    await(ledger->clearAllLocalData());
    EXPECT_FALSE(folder.exists());
    EXPECT_EQ(fileBytes(othersSetAside + "/orvane_ledger_u51.db"), "other user's");
}

// The start-up gate switches to another account while the package is unpacked: neither account's
// books change.
TEST_F(LocalDataRestoreTest, ARestoreWhoseAccountChangedMeanwhileLeavesBothAccountsBooks)
{
    parts.write(packagePath());
    const BooksState before = booksState();
    // Both paths follow the bound user, so they are noted while that is still user 5. After the
    // switch they are the way to look at the first account's files, as booksState() then shows
    // user 7's.
    const QString booksOfUser5 = ledger->databaseFilePath();
    const QString attachmentsOfUser5 = attachmentsRoot();
    LocalDataBackup backup(*ledger);
    backup.setRestoreStepProbe([this](LocalDataBackup::RestoreStep step) {
        if (step != LocalDataBackup::RestoreStep::remapped)
            return;
        // The ledger is a parameter and not a capture because the lambda is gone at the end of
        // this statement, and captures with it, while parameters are kept in the coroutine's
        // frame. The task is not awaited: the probe returns at once, and the switch goes on while
        // the restore does.
        [](LocalLedger *ledger) -> QCoro::Task<> {
            co_await ledger->bindOwner(7);
            AttachmentStore::setCurrentOwnerUid(7);
        }(ledger.get());
    });
    EXPECT_EQ(errorOf(backup.restoreBackup(packagePath())), "登录账号已切换，恢复未进行，本地账簿未作任何改动");
    EXPECT_EQ(ledger->ownerUid(), 7);
    EXPECT_EQ(booksState().companies, 0);
    EXPECT_EQ(treeOf(attachmentsRoot()), (QMap<QString, QByteArray>()));
    EXPECT_EQ(QCryptographicHash::hash(fileBytes(booksOfUser5), QCryptographicHash::Sha256).toHex(), before.database);
    EXPECT_EQ(treeOf(attachmentsOfUser5), before.attachments);
    EXPECT_EQ(leftovers(), QStringList());
}

// The journal cannot be written before anything moved: the old books are open again at once.
TEST_F(LocalDataRestoreTest, AJournalThatCannotBeWrittenBeforeAnythingMovedLeavesTheOldBooksOpen)
{
    using Step = LocalDataBackup::RestoreStep;
    parts.write(packagePath());
    const BooksState before = booksState();
    // Named after the journal with .tmp added. A folder in that place makes writing the journal
    // fail without a throw from the probe.
    const QString blocked = RestoreSwap::journalPathFor(ledger->databaseFilePath()) + ".tmp";
    LocalDataBackup backup(*ledger);
    backup.setRestoreStepProbe([&blocked](Step step) {
        if (step == Step::closed)
            QDir().mkpath(blocked); // the journal's file cannot be made where a folder stands
    });
    const QString error = errorOf(backup.restoreBackup(packagePath()));
    // The middle of the message is left open and just its beginning and end are checked.
    EXPECT_TRUE(error.startsWith("无法记录恢复进度") && error.endsWith("（本地账簿未作任何改动）")) << error.toStdString();
    EXPECT_TRUE(ledger->initialized());
    const BooksState after = booksState();
    EXPECT_EQ(after.database, before.database);
    EXPECT_EQ(after.attachments, before.attachments);
    EXPECT_EQ(after.companies, 2);
    ASSERT_TRUE(QDir(blocked).removeRecursively());
    EXPECT_EQ(leftovers(), QStringList());
}

// A clear takes the books and the attachments of the user bound when it was asked, under one hold.
// Once the books bound are another user's (a switch asked for before it ran), or the attachments in
// use are not the bound user's (the switch not yet told to them), it is refused and touches no one's.
TEST_F(LocalDataRestoreTest, AClearTakesOnlyTheAskersBooksAndFilesAndIsRefusedOnceTheyAreNotBound)
{
    bindUser(7);
    AttachmentStore().archiveUnder("seven", "p-7", "s.pdf", "91SEVEN");
    await(ledger->withDb([](SqliteDatabase &db) {
        db.insert("local_companies", {{"tax_id", "91SEVEN"}, {"company_name", "七号公司"}, {"created_at", "t"}});
    }));
    await(ledger->checkpointWal());
    // Also binds the user it reports on, and leaves that user bound. Code that needs a certain
    // user after a comparison has to bind it again, as the loop below does at its start.
    const auto stateOf = [this](int uid) {
        bindUser(uid);
        return booksState();
    };
    const BooksState seven = stateOf(7);
    const BooksState five = stateOf(5);
    const auto expectUntouched = [&](const BooksState &expected, int uid, const char *label) {
        const BooksState now = stateOf(uid);
        EXPECT_EQ(now.database, expected.database) << label << " " << uid;
        EXPECT_EQ(now.attachments, expected.attachments) << label << " " << uid;
        EXPECT_EQ(now.companies, expected.companies) << label << " " << uid;
    };

    for (const bool switchWaits : {true, false}) {
        const char *label = switchWaits ? "a switch to 7 asked for first" : "the attachments still 5's";
        bindUser(5);
        QString error;
        if (switchWaits) {
            // The switch is asked for but not yet awaited when the clear is requested. It is
            // awaited afterwards, so that it has finished before the states are read.
            auto toSeven = ledger->bindOwner(7);
            error = errorOf(ledger->clearAllLocalData());
            await(std::move(toSeven));
        } else {
            // Binding the ledger alone does not tell AttachmentStore, whose current owner is still
            // 5. A clear at this moment would pair the books of one user with the files of
            // another.
            await(ledger->bindOwner(7));
            error = errorOf(ledger->clearAllLocalData());
        }
        EXPECT_EQ(error, LocalLedger::accountSwitchedClearText) << label;
        expectUntouched(seven, 7, label);
        expectUntouched(five, 5, label);
    }

    bindUser(5);
    await(ledger->clearAllLocalData());
    EXPECT_EQ(booksState().companies, 0);
    EXPECT_FALSE(QFileInfo::exists(attachmentsRoot()));
    expectUntouched(seven, 7, "cleared");

    // A companion of the file that cannot be deleted stops the clear; once it can be, the books
    // open at their next use without a new sign-in.
    bindUser(5);
    const QString stuck = ledger->databaseFilePath() + "-journal";
    // A folder with a file in it cannot be deleted as a file, nor as an empty folder, so the clear
    // is held up at this companion of the database.
    putFile(stuck + "/held", "x");
    EXPECT_EQ(errorOf(ledger->clearAllLocalData()), "无法删除本地账簿文件，请关闭占用该文件的程序后重试");
    QDir(stuck).removeRecursively();
    // No user is bound again in between: withDb itself has to open the books, and the count of 0
    // shows that they are new and empty.
    EXPECT_EQ(await(ledger->withDb([](SqliteDatabase &db) {
                  return db.queryOne("SELECT COUNT(*) AS n FROM local_companies")->integer("n");
              })),
              0);
}

TEST_F(LocalDataRestoreTest, PickingAPackage)
{
    LocalDataBackup backup(*ledger);
    // An empty choice stands for a cancelled dialog and gives no path and no error. The ending is
    // compared without regard to case, and a dialog that refuses type groups is opened a second
    // time. Another ending is an error even though the dialog returned a file.
    const struct {
        QStringList chosen;
        bool refuseTypeGroups;
        QString path;
        QString error;
    } cases[] = {
        {{}, false, "", ""},
        {{"/x/备份.OBAK"}, false, "/x/备份.OBAK", ""},
        {{"/x/b.zip"}, true, "/x/b.zip", ""},
        {{"/x/b.tar"}, false, "", "请选择 .obak 或 .zip 备份包"},
    };
    for (const auto &c : cases) {
        dialogs.chosenFiles = c.chosen;
        dialogs.refuseTypeGroups = c.refuseTypeGroups;
        // Cleared for each case because the number of requests is checked below: 2 where the type
        // groups were refused, 1 otherwise.
        dialogs.openRequests.clear();
        std::optional<QString> picked;
        QString error;
        try {
            picked = await(backup.pickBackupPackage());
        } catch (const UserError &e) {
            error = e.message();
        }
        // A missing result and an empty path count as the same here, so the cancelled and the
        // refused choice both expect "" and are told apart by the error.
        EXPECT_EQ(picked.value_or(QString()), c.path);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(dialogs.openRequests.first().confirmText, "选择备份");
        EXPECT_EQ(dialogs.openRequests.size(), c.refuseTypeGroups ? 2 : 1);
        EXPECT_EQ(dialogs.openRequests.first().group->extensions, (QStringList{"obak", "zip"}));
    }
}

} // namespace
