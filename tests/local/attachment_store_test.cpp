/*
 * Runs an attachment store against real files and checks what ends up on disk. The fixture points
 * the application data folder at a temporary directory, makes user 5 the current owner and diverts
 * file URLs to a recorder, so paths, bytes and open requests can be compared without touching the
 * desktop. Tests archive bytes under a company and a folder, then read the returned path back.
 * Others pass hostile names, links and foreign paths and check that files elsewhere keep their
 * content. The owner, the environment variable and the URL handler are process-wide, so set-up and
 * tear-down must stay paired.
 */
#include "local/attachment_store.h"
#include "local/local_ledger.h"

#include "support/async.h"
#include "support/long_file_names.h"
#include "support/whole_file_calls_replaced.h"
#include "util/user_error.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Records what the store asked the desktop to open instead of starting a program.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Kept in call order, so a test can check both how often and with what the desktop was asked.
    QList<QUrl> opened;
public Q_SLOTS:
    // Must stay a slot with this name: QDesktopServices finds the handler through the method name
    // given in SetUp.
    void openUrl(const QUrl &url) { opened << url; }
};

// Stands in for the desktop's file manager on the session bus.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
public Q_SLOTS:
    // Name and parameter types form the D-Bus signature, a string list and a string, so changing
    // either makes the call miss this object. The second argument is ignored.
    void ShowItems(const QStringList &uris, const QString &) { shown << uris; }
};

// A file that cannot be opened reads as empty bytes, the same as an empty file, so callers compare
// with content that is not empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Creates the missing parent folders first, because opening a file for writing does not create
    // them.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed assertion leaves only this helper, not the calling test, and it requires the helper
    // to return void.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Awaits the task and turns a UserError into its message, so a refusal can be compared as text.
// Exceptions of other types pass through to the test.
QString failureOf(QCoro::Task<void> &&task)
{
    try {
        await(std::move(task));
    } catch (const UserError &error) {
        return error.message();
    }
    // A text of its own rather than an empty one, so a task that wrongly succeeds shows up clearly
    // in the failed comparison.
    return QStringLiteral("(no failure)");
}

class AttachmentStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(_home.isValid());
        _previousDataHome = qgetenv("XDG_DATA_HOME");
        // QStandardPaths takes the data location from this variable on Linux, so the old value is
        // saved above and the variable replaced before a test first asks for the root.
        qputenv("XDG_DATA_HOME", _home.path().toUtf8());
        AttachmentStore::setCurrentOwnerUid(5);
        // Registered by name for the file scheme, so opening a local file ends in the recorder and
        // starts no program.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &_desktop, "openUrl");
    }
    void TearDown() override
    {
        // The registration points at a member of this fixture, so it has to go before the fixture
        // is destroyed.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        // The owner is static state, and without this reset user 5 would carry over into the next
        // test in the process.
        AttachmentStore::setCurrentOwnerUid(0);
        qputenv("XDG_DATA_HOME", _previousDataHome);
    }

    QString root() const { return AttachmentStore::rootPathForOwner(); }
    // Compares canonical paths, in which links and dot-dot parts are resolved, so a file reached
    // through a link counts where it really lies. A missing file has an empty canonical path and
    // is not inside.
    bool insideRoot(const QString &path) const
    {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        // The added slash keeps siblings out: attachments_u50/x starts with attachments_u5 but not
        // with attachments_u5/.
        return !canonical.isEmpty() && canonical.startsWith(QFileInfo(root()).canonicalFilePath() + u'/');
    }

    // Declared first and so destroyed last. Its destructor removes the folder with all that the
    // test stored there.
    QTemporaryDir _home;
    QByteArray _previousDataHome;
    UrlRecorder _desktop;
    AttachmentStore _store;
};

// A positive uid adds a suffix, so 5 gives attachments_u5, while 0 and negative values share the
// plain attachments folder. Asking again after each change also shows that the path follows the
// current owner and is not remembered.
TEST_F(AttachmentStoreTest, RootIsTheOwnersOwnFolderBesideTheBooks)
{
    EXPECT_EQ(QFileInfo(root()).fileName(), QStringLiteral("attachments_u5"));
    AttachmentStore::setCurrentOwnerUid(0);
    EXPECT_EQ(QFileInfo(root()).fileName(), QStringLiteral("attachments"));
    AttachmentStore::setCurrentOwnerUid(-2);
    EXPECT_EQ(QFileInfo(root()).fileName(), QStringLiteral("attachments"));
}

// Surrounding blanks go first, then each character outside the kept set becomes one underscore. "
// 91 公司A " is trimmed to "91 公司A", and its blank and two Chinese characters give "91___A". Text
// that is empty or consists only of dots becomes "unknown", while "../.." survives as ".._.."
// because the replaced slash leaves a single name. The emoji, two UTF-16 units, counts as one
// character.
TEST_F(AttachmentStoreTest, SafeSegmentKeepsOutsideTextToOneHarmlessSegment)
{
    const struct {
        const char *text;
        const char *segment;
    } cases[] = {
        {" 91 公司A ", "91___A"},
        {"913301-AB_c.d", "913301-AB_c.d"},
        {"bank_receipts/2024-03", "bank_receipts_2024-03"},
        {"../..", ".._.."},
        {"", "unknown"},
        {"   ", "unknown"},
        {".", "unknown"},
        {"..", "unknown"},
        {"....", "unknown"},
        {"a\\b", "a_b"},
        {"😀x", "_x"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AttachmentStore::safeSegment(QString::fromUtf8(c.text)), QString::fromUtf8(c.segment)) << c.text;
}

// The tax id and the folder each become one segment, in that order, and the file name keeps only
// what follows the last slash. "../../../etc/passwd" is therefore stored as "passwd", and the
// folder "../../" as ".._.._". A backslash is no separator here but a replaced character. Unlike
// the folder segments, file names keep Chinese characters, as "回单.pdf" shows. A name that is blank
// or only dots becomes "attachment.bin".
TEST_F(AttachmentStoreTest, NamesFromOutsideStayInsideTheFolder)
{
    const struct {
        QString fileName;
        QString folder;
        QString taxId;
        QString storedName;
        QString relativeFolder;
    } cases[] = {
        {"", "p1", "91330", "attachment.bin", "91330/p1"},
        {".", "p1", "91330", "attachment.bin", "91330/p1"},
        {"..", "..", "..", "attachment.bin", "unknown/unknown"},
        {"../x", "p1", "91330", "x", "91330/p1"},
        {"../../../etc/passwd", "../../", "../../", "passwd", ".._.._/.._.._"},
        {"a/b/回单.pdf", "bank_receipts/2024-03", " 9133 ", "回单.pdf", "9133/bank_receipts_2024-03"},
        {"   ", "", "91330", "attachment.bin", "91330/unknown"},
        {"..\\evil", "p1", "91330", ".._evil", "91330/p1"},
        {"a:b*c?\"<>|.txt", "p1", "91330", "a_b_c_____.txt", "91330/p1"},
        {QStringLiteral("..") + QChar(0) + QStringLiteral("x"), "p1", "91330", ".._x", "91330/p1"},
        {"...", "p1", "91330", "attachment.bin", "91330/p1"},
    };
    for (const auto &c : cases) {
        // Three of the cases end in 91330/p1/attachment.bin, and without this the later ones would
        // get a tagged name instead of the expected one.
        QDir(root()).removeRecursively(); // each case starts from an empty folder
        // The original name is part of the content, so the bytes read back below belong to this
        // very case.
        const ArchivedAttachment stored = _store.archiveUnder("bytes of " + c.fileName.toUtf8(), c.folder, c.fileName, c.taxId);
        EXPECT_EQ(stored.fileName, c.storedName) << c.fileName.toStdString();
        EXPECT_EQ(stored.path, QDir(root()).filePath(c.relativeFolder + u'/' + stored.fileName)) << c.fileName.toStdString();
        EXPECT_TRUE(insideRoot(stored.path)) << stored.path.toStdString();
        EXPECT_TRUE(QFileInfo(stored.path).isFile());
        EXPECT_EQ(readAll(stored.path), QByteArray("bytes of " + c.fileName.toUtf8()));
    }
}

TEST_F(AttachmentStoreTest, ALinkedFolderThatLeadsOutsideReceivesNothing)
{
    QTemporaryDir elsewhere;
    // The root has to exist before links can be placed in it, since no file has been archived yet.
    ASSERT_TRUE(QDir().mkpath(root()));
    // The company folder, and in a second company the posting folder, are links out of the root.
    ASSERT_TRUE(QFile::link(elsewhere.path(), QDir(root()).filePath(QStringLiteral("91LINKED"))));
    // This company folder is real and only the posting folder inside it leads out, so checking the
    // first level alone would not catch it.
    ASSERT_TRUE(QDir().mkpath(QDir(root()).filePath(QStringLiteral("91PLAIN"))));
    ASSERT_TRUE(QFile::link(elsewhere.path(), QDir(root()).filePath(QStringLiteral("91PLAIN/P-1"))));

    // One pass meets the link at the company level, the other at the posting level.
    for (const auto &[taxId, folder] : {std::pair{"91LINKED", "P-1"}, std::pair{"91PLAIN", "P-1"}}) {
        try {
            _store.archiveUnder("payload", QString::fromUtf8(folder), QStringLiteral("a.pdf"), QString::fromUtf8(taxId));
            // Records the failure without leaving the test, so the second case still runs.
            ADD_FAILURE() << taxId << " was stored through a link";
        } catch (const UserError &error) {
            // Only the start of the message is compared, which leaves the rest of its wording
            // free.
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("附件目录指向附件文件夹以外的位置"))) << error.message().toStdString();
        }
    }
    // Hidden entries are listed too, so a leftover temporary file or a newly made subfolder would
    // also fail the test.
    EXPECT_TRUE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());

    // A link that stays inside the root is still a folder of the root.
    ASSERT_TRUE(QFile::link(QDir(root()).filePath(QStringLiteral("91PLAIN")), QDir(root()).filePath(QStringLiteral("91ALIAS"))));
    // Uses P-2 because 91PLAIN/P-1 still leads outside. Through the alias the file lands in
    // 91PLAIN/P-2, whose canonical path lies below the root.
    const ArchivedAttachment stored = _store.archiveUnder("inside", "P-2", "b.pdf", "91ALIAS");
    EXPECT_TRUE(insideRoot(stored.path));
    EXPECT_EQ(readAll(stored.path), "inside");
}

// Here the file name comes before the posting id, whereas archiveUnder takes the folder before the
// file name. Both are strings, so the compiler does not notice a swap. An empty posting id is
// filed under "unknown".
TEST_F(AttachmentStoreTest, ArchiveFilesUnderThePostingId)
{
    const ArchivedAttachment stored = _store.archive("x", "凭证.jpg", "P-77", "91330");
    EXPECT_EQ(stored.path, QDir(root()).filePath(QStringLiteral("91330/P-77/凭证.jpg")));
    const ArchivedAttachment noPosting = _store.archive("x", "a.jpg", "", "91330");
    EXPECT_EQ(noPosting.path, QDir(root()).filePath(QStringLiteral("91330/unknown/a.jpg")));
}

// The tag goes before the last extension, so archive.tar.gz becomes archive.tar_ plus digits and
// .gz. A leading dot does not start an extension, so .env gets its tag at the end. The patterns
// accept one or two numbers because the digits cannot be predicted.
TEST_F(AttachmentStoreTest, ASecondFileOfTheSameNameGetsANewNameAndTheFirstStays)
{
    const struct {
        QString name;
        QString pattern;
    } cases[] = {
        {"receipt.pdf", "^receipt_\\d+(_\\d+)?\\.pdf$"},
        {"archive.tar.gz", "^archive\\.tar_\\d+(_\\d+)?\\.gz$"},
        {".env", "^\\.env_\\d+(_\\d+)?$"},
        {"noext", "^noext_\\d+(_\\d+)?$"},
    };
    for (const auto &c : cases) {
        const ArchivedAttachment first = _store.archiveUnder("first", "f", c.name, "t");
        const ArchivedAttachment second = _store.archiveUnder("second", "f", c.name, "t");
        const ArchivedAttachment third = _store.archiveUnder("third", "f", c.name, "t");
        EXPECT_EQ(first.fileName, c.name);
        EXPECT_TRUE(QRegularExpression(c.pattern).match(second.fileName).hasMatch()) << second.fileName.toStdString();
        EXPECT_TRUE(QRegularExpression(c.pattern).match(third.fileName).hasMatch()) << third.fileName.toStdString();
        // Both names match the same pattern, so this comparison is what proves that the third file
        // did not replace the second.
        EXPECT_NE(second.path, third.path);
        EXPECT_EQ(readAll(first.path), "first");
        EXPECT_EQ(readAll(second.path), "second");
        EXPECT_EQ(readAll(third.path), "third");
    }
}

// Names as long as the file system takes are stored, and so are later files of the same name: the
// stem gives way to the tag, the extension stays, and no stored copy is replaced.
TEST_F(AttachmentStoreTest, ALongNameIsStoredAndSoAreLaterFilesOfTheSameName)
{
    for (const bool unnamedFiles : {true, false}) {
        // A file system without unnamed files has the writer name its temporary.
        const WholeFileCallsReplaced calls(unnamedFiles ? wholeFileCalls() : wholeFileCallsWithoutUnnamedFiles());
        // A name of 255 bytes fills the usual Linux limit, so a tag fits only if the stem is
        // shortened.
        for (const qsizetype bytes : {233, 255}) {
            SCOPED_TRACE(testing::Message() << bytes << " bytes, " << (unnamedFiles ? "unnamed files" : "named temporaries"));
            const QString name = longFileName(bytes, QStringLiteral(".pdf"));
            // Each round has its own folder, so the first file keeps its full name and the count
            // at the end covers just this round.
            const QString folder = QStringLiteral("long%1_%2").arg(bytes).arg(unnamedFiles);
            const ArchivedAttachment first = _store.archiveUnder("first", folder, name, "t");
            const ArchivedAttachment second = _store.archiveUnder("second", folder, name, "t");
            const ArchivedAttachment third = _store.archiveUnder("third", folder, name, "t");
            EXPECT_EQ(first.fileName, name);
            for (const ArchivedAttachment &later : {second, third}) {
                // The stem must still consist of whole characters: 报 takes three bytes in UTF-8,
                // and a cut inside one would not match.
                EXPECT_TRUE(QRegularExpression(QStringLiteral("^报+a*_\\d+(_\\d+)?\\.pdf$")).match(later.fileName).hasMatch())
                    << later.fileName.toStdString();
                // Measures the encoded name, because the limit counts bytes while QString counts
                // UTF-16 units.
                EXPECT_LE(QFile::encodeName(later.fileName).size(), 255);
            }
            EXPECT_NE(second.path, third.path);
            EXPECT_EQ(readAll(first.path), "first");
            EXPECT_EQ(readAll(second.path), "second");
            EXPECT_EQ(readAll(third.path), "third");
            // Exactly three files, hidden ones included, means that no temporary was left beside
            // the stored copies.
            EXPECT_EQ(QDir(QFileInfo(first.path).path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
        }
    }
}

// Collects paths that look plausible but are not stored files, tries each operation on them, and
// checks afterwards that the files involved are unchanged. Opening and revealing fail with a
// message, while deleting does nothing and stays silent.
TEST_F(AttachmentStoreTest, APathThatIsNotAStoredFileIsNeverOpenedNorDeleted)
{
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("secret.txt"));
    writeFile(outside, "keep me");
    const ArchivedAttachment stored = _store.archiveUnder("mine", "f", "mine.txt", "t");
    const QString link = QDir(root()).filePath(QStringLiteral("t/f/link.txt"));
    ASSERT_TRUE(QFile::link(outside, link));
    const QString innerFolder = QDir(root()).filePath(QStringLiteral("t/f"));
    // A sibling folder whose name starts like the root must not count as inside it.
    const QString sibling = root() + QStringLiteral("0/t/f/x.txt");
    writeFile(sibling, "keep me too");

    // As text this path begins with the root and a slash, yet it resolves to a file next to the
    // root.
    const QString besideRoot = root() + QStringLiteral("/../beside.txt");
    writeFile(besideRoot, "beside");

    // The second path climbs from t/f back to the root and then follows the relative way out. The
    // relative path names a file that does exist below the root, but it is refused because it does
    // not start from there.
    const QString refused[] = {
        outside,
        root() + QStringLiteral("/t/f/../../") + QDir(root()).relativeFilePath(outside),
        besideRoot,
        link,
        innerFolder,
        sibling,
        QStringLiteral("t/f/mine.txt"),
        QDir(root()).filePath(QStringLiteral("t/f/missing.txt")),
        QStringLiteral("   "),
    };
    for (const QString &path : refused) {
        EXPECT_FALSE(AttachmentStore::storedFile(path)) << path.toStdString();
        // The message repeats the path as it was given, so the blank entry keeps its three spaces.
        EXPECT_EQ(failureOf(_store.open(path)), QString(QStringLiteral("原始文件不存在：") + path));
        EXPECT_EQ(failureOf(_store.revealInFinder(path)), QString(QStringLiteral("文件不存在：") + path));
        EXPECT_NO_THROW(_store.deleteFileIfExists(path));
    }
    // Checked after the loop, so a single open request from any of the refused paths would show
    // here.
    EXPECT_TRUE(_desktop.opened.isEmpty());
    EXPECT_EQ(readAll(outside), "keep me");
    EXPECT_EQ(readAll(sibling), "keep me too");
    EXPECT_EQ(readAll(besideRoot), "beside");
    EXPECT_TRUE(QFileInfo(innerFolder).isDir());
    EXPECT_EQ(readAll(stored.path), "mine");
}

TEST_F(AttachmentStoreTest, AStoredFileIsOpenedAndDeleted)
{
    const ArchivedAttachment stored = _store.archiveUnder("mine", "f", "mine.txt", "t");
    // Blanks around a path are dropped before the lookup, and the desktop receives the canonical
    // path.
    await(_store.open(QStringLiteral("  ") + stored.path + QStringLiteral(" ")));
    ASSERT_EQ(_desktop.opened.size(), 1);
    EXPECT_EQ(_desktop.opened.first(), QUrl::fromLocalFile(QFileInfo(stored.path).canonicalFilePath()));

    _store.deleteFileIfExists(stored.path);
    EXPECT_FALSE(QFileInfo::exists(stored.path));
    // Deleting a file that is already gone is not an error, so a caller may repeat the call.
    EXPECT_NO_THROW(_store.deleteFileIfExists(stored.path));
    EXPECT_EQ(failureOf(_store.revealInFinder(stored.path)), QString(QStringLiteral("文件不存在：") + stored.path));
}

TEST_F(AttachmentStoreTest, RevealAsksTheFileManagerOrOpensTheFolder)
{
    const ArchivedAttachment stored = _store.archiveUnder("mine", "f", "mine.txt", "t");
    // Taken while the file exists, and needed because the temporary folder itself may be reached
    // through a link.
    const QString canonical = QFileInfo(stored.path).canonicalFilePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    FakeFileManager fileManager;
    // The conditions are tried in order, so the name is requested only with a connected bus and a
    // registered object. It is refused when another process already owns it, and then the fake
    // plays no part.
    const bool served = bus.isConnected() && bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                                                                QDBusConnection::ExportAllSlots) &&
                        bus.registerService(service);
    if (served) {
        await(_store.revealInFinder(stored.path));
        EXPECT_EQ(fileManager.shown, QStringList{QUrl::fromLocalFile(canonical).toString()});
        EXPECT_TRUE(_desktop.opened.isEmpty());
        // The name is given up so that the second half of the test meets a bus without a file
        // manager.
        bus.unregisterService(service);
        bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    }
    // With a real file manager on the bus the fallback would not be reached, so that half is
    // skipped.
    if (bus.isConnected() && bus.interface()->isServiceRegistered(service))
        GTEST_SKIP() << "a real file manager answers on this bus";
    await(_store.revealInFinder(stored.path));
    // Without a file manager the folder that holds the file is opened, not the file itself.
    EXPECT_EQ(_desktop.opened, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(canonical).absolutePath())});
}

// A copy whose record the books refuse (here, closed books) would never be listed nor deleted:
// each store that records its file removes the copy again.
TEST_F(AttachmentStoreTest, ACopyWhoseRecordFailsIsRemovedAgain)
{
    QTemporaryDir books;
    LocalLedger ledger(books.path());
    await(ledger.bindOwner(5));
    // Binding first and closing afterwards gives a ledger whose owner is known but whose database
    // refuses records.
    await(ledger.closeDatabase());
    // Each entry awaits its own task, so the failure leaves the call as an ordinary exception that
    // EXPECT_THROW can catch.
    const std::function<void()> stores[] = {
        [&] { await(ledger.storeBankReceipt("slip", "回单.pdf", "2024-03", {}, "T1")); },
        [&] { await(ledger.storePostingSourceFile("doc", "发票.pdf", "P-1", "T1")); },
    };
    for (const auto &store : stores) {
        EXPECT_THROW(store(), LedgerStateError);
        // Searches the whole root for files only, so folders created for the copy may remain.
        QDirIterator files(root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        // The streamed text is evaluated only when the check fails, so next() is not called on an
        // exhausted iterator.
        EXPECT_FALSE(files.hasNext()) << files.next().toStdString();
    }
}

TEST_F(AttachmentStoreTest, ClearAllRemovesOnlyTheSignedInOwnersFolder)
{
    _store.archiveUnder("x", "f", "a.txt", "t");
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The plain folder is the one the root names for uid 0, and the next line adds the folder of
    // another user.
    writeFile(QDir(dataDir).filePath(QStringLiteral("attachments/t/f/legacy.txt")), "legacy");
    writeFile(QDir(dataDir).filePath(QStringLiteral("attachments_u6/t/f/other.txt")), "other user");

    // With uid 0 the root names an existing folder, yet clearing must leave it alone because no
    // user is signed in.
    AttachmentStore::setCurrentOwnerUid(0);
    _store.clearAll();
    EXPECT_TRUE(QFileInfo::exists(QDir(dataDir).filePath(QStringLiteral("attachments/t/f/legacy.txt"))));

    AttachmentStore::setCurrentOwnerUid(5);
    _store.clearAll();
    EXPECT_FALSE(QFileInfo::exists(root()));
    EXPECT_TRUE(QFileInfo::exists(QDir(dataDir).filePath(QStringLiteral("attachments/t/f/legacy.txt"))));
    EXPECT_TRUE(QFileInfo::exists(QDir(dataDir).filePath(QStringLiteral("attachments_u6/t/f/other.txt"))));
    // The folder is already gone here, so clearing twice must be harmless.
    EXPECT_NO_THROW(_store.clearAll());
}

} // namespace

#include "attachment_store_test.moc"
