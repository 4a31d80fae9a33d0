/*
 * Runs file and folder picks against a fake dialog object and real files in a temporary folder. A
 * test writes its files, sets the fake's answer, awaits the pick and then looks at the requests
 * the fake recorded and at the files or error that came back. A cancelled pick gives an empty
 * result, while a choice with nothing supported, an unreadable file or a missing folder ends in a
 * UserError. The answer has to be set before the await, because the dialog opens during it.
 */
#include "documents/pick_local_file.h"

#include "support/async.h"
#include "support/fake_local_file_dialogs.h"
#include "util/user_error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString unsupportedMessage = QStringLiteral("所选文件格式不支持，请上传图片/PDF/Excel/Word 等财务资料");

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Cuts the file name off and creates the folders before it, since opening a file for writing
    // does not create them.
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Gives an empty text when nothing is thrown, so a missing error shows up as a failed comparison.
// Exceptions of other types pass through and fail the test.
QString messageOf(auto &&run)
{
    try {
        run();
    } catch (const UserError &error) {
        return error.message();
    }
    return {};
}

QStringList namesOf(const QList<PickedLocalFile> &files)
{
    QStringList names;
    for (const PickedLocalFile &file : files)
        names.append(file.name());
    return names;
}

class PickLocalFile : public ::testing::Test {
protected:
    QTemporaryDir folder;
    // Fresh for every test; with no choice set it answers like a cancelled dialog.
    FakeLocalFileDialogs dialogs;

    QString path(const QString &name) const { return folder.filePath(name); }
};

} // namespace

TEST(SupportedPostingFileName, JudgesTheBaseNamesExtensionInAnyCase)
{
    // The last dot of the base name decides: scan.tar.pdf counts as pdf, the dot in the folder
    // a.pdf does not help readme, and .png is all name and no extension.
    const struct {
        const char *name;
        bool supported;
    } cases[] = {
        {"IMG_0001.PNG", true},   {"scan.tar.pdf", true},      {"账单.OFD", true},
        {"/home/a/photo.heic", true}, {"report.xlsx", true},   {".png", false},
        {"readme", false},        {"/home/a.pdf/readme", false}, {"dir/.pdf", false},
        {"setup.exe", false},     {"archive.zip", false},      {"trailing.", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isSupportedPostingFileName(QString::fromUtf8(c.name)), c.supported) << c.name;
}

TEST_F(PickLocalFile, KeepsSupportedFilesInTheDialogsOrderAndReadsThemWhole)
{
    writeFile(path("b.txt"), "second");
    writeFile(path("a.exe"), "skipped");
    writeFile(path("发票.PDF"), "%PDF-1.7 first");
    // This is the reverse of the order of writing, so a result in this order follows the dialog.
    // a.exe is dropped without an error because other files are left.
    dialogs.chosenFiles = {path("发票.PDF"), path("a.exe"), path("b.txt")};

    auto task = pickLocalFiles(QStringLiteral("选择文件"));
    EXPECT_TRUE(dialogs.openRequests.isEmpty()) << "the dialog opens only after the event loop had its turn";
    const QList<PickedLocalFile> files = await(std::move(task));

    ASSERT_EQ(dialogs.openRequests.size(), 1);
    EXPECT_EQ(dialogs.openRequests[0].confirmText, QStringLiteral("选择文件"));
    EXPECT_TRUE(dialogs.openRequests[0].allowMultiple);
    ASSERT_TRUE(dialogs.openRequests[0].group.has_value());
    EXPECT_EQ(dialogs.openRequests[0].group->label, QStringLiteral("财务资料"));

    EXPECT_EQ(namesOf(files), QStringList({QStringLiteral("发票.PDF"), QStringLiteral("b.txt")}));
    EXPECT_EQ(files[0].bytes(), QByteArray("%PDF-1.7 first"));
    EXPECT_EQ(files[0].path(), path("发票.PDF"));
    EXPECT_EQ(files[1].bytes(), QByteArray("second"));
}

TEST_F(PickLocalFile, CancelledPicksGiveNothingWithoutAMessage)
{
    EXPECT_TRUE(await(pickLocalFiles(QStringLiteral("归档回单"))).isEmpty());
    EXPECT_FALSE(await(pickLocalFile(QStringLiteral("导入"))).has_value());
    ASSERT_EQ(dialogs.openRequests.size(), 2);
    EXPECT_FALSE(dialogs.openRequests[1].allowMultiple);
}

TEST_F(PickLocalFile, SingleFilePickReturnsTheChosenFile)
{
    writeFile(path("期初余额表.xlsx"), "PK");
    dialogs.chosenFiles = {path("期初余额表.xlsx")};

    const std::optional<PickedLocalFile> file = await(pickLocalFile(QStringLiteral("导入")));

    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->name(), QStringLiteral("期初余额表.xlsx"));
    EXPECT_EQ(file->bytes(), QByteArray("PK"));
    EXPECT_EQ(dialogs.openRequests[0].confirmText, QStringLiteral("导入"));
}

TEST_F(PickLocalFile, OnlyUnsupportedFilesAreRefused)
{
    writeFile(path("b.exe"), "MZ");
    dialogs.chosenFiles = {path("b.exe")};

    // Nothing is left after filtering, and that is an error, unlike a cancelled dialog.
    EXPECT_EQ(messageOf([&] { await(pickLocalFiles(QStringLiteral("选择文件"))); }), unsupportedMessage);
}

TEST_F(PickLocalFile, AFileThatCannotBeReadFailsThePick)
{
    writeFile(path("a.pdf"), "ok");
    // gone.pdf is never written. One unreadable file fails the whole pick, even with a.pdf
    // readable.
    dialogs.chosenFiles = {path("a.pdf"), path("gone.pdf")};

    EXPECT_TRUE(messageOf([&] { await(pickLocalFiles(QStringLiteral("选择文件"))); }).contains(path("gone.pdf")));
}

TEST_F(PickLocalFile, ADialogThatRefusesTheTypeGroupIsOpenedAgainWithoutIt)
{
    writeFile(path("a.csv"), "x,y");
    dialogs.chosenFiles = {path("a.csv")};
    dialogs.refuseTypeGroups = true;

    const QList<PickedLocalFile> files = await(pickLocalFiles(QStringLiteral("选择报表"), false));

    EXPECT_EQ(namesOf(files), QStringList({"a.csv"}));
    // The second try drops the group but keeps the button text and the choice of a single file.
    ASSERT_EQ(dialogs.openRequests.size(), 2);
    EXPECT_TRUE(dialogs.openRequests[0].group.has_value());
    EXPECT_FALSE(dialogs.openRequests[1].group.has_value());
    EXPECT_FALSE(dialogs.openRequests[1].allowMultiple);
    EXPECT_EQ(dialogs.openRequests[1].confirmText, QStringLiteral("选择报表"));
}

TEST_F(PickLocalFile, ASecondRefusalReachesTheCaller)
{
    dialogs.refuseToOpen = true;

    EXPECT_THROW(await(pickLocalFiles(QStringLiteral("选择文件"))), std::runtime_error);
    // There is no third try: the exception goes on to the caller.
    EXPECT_EQ(dialogs.openRequests.size(), 2);
}

TEST_F(PickLocalFile, FolderPickWalksSubfoldersAndSortsByPath)
{
    const QString root = path("单据");
    writeFile(root + "/B.pdf", "B");
    writeFile(root + "/a.pdf", "a");
    writeFile(root + "/.hidden.pdf", "hidden");
    writeFile(root + "/sub/c.PNG", "c");
    writeFile(root + "/sub/d.zip", "d");
    writeFile(root + "/.cache/e.txt", "e"); // a dot folder is still visited
    writeFile(path("outside/f.pdf"), "f");
    // Neither link may be followed: link.pdf would add a.pdf a second time, and linked-folder
    // would bring in f.pdf from outside the chosen folder.
    ASSERT_TRUE(QFile::link(root + "/a.pdf", root + "/link.pdf"));
    ASSERT_TRUE(QFile::link(path("outside"), root + "/linked-folder"));
    dialogs.chosenDirectory = root;

    const PickedLocalDirectory picked = await(pickLocalDirectoryFiles());

    EXPECT_EQ(dialogs.directoryRequests, QStringList({QStringLiteral("选择文件夹")}));
    EXPECT_EQ(picked.directoryPath, std::optional<QString>(root));
    QStringList paths;
    for (const PickedLocalFile &file : picked.files)
        paths.append(file.path());
    // Paths are sorted by character code: the dot comes before B, and capital B before small a.
    // Sorting without regard to case would put a.pdf before B.pdf.
    EXPECT_EQ(paths, QStringList({root + "/.cache/e.txt", root + "/B.pdf", root + "/a.pdf", root + "/sub/c.PNG"}));
    EXPECT_EQ(namesOf(picked.files), QStringList({"e.txt", "B.pdf", "a.pdf", "c.PNG"}));
    EXPECT_EQ(picked.files[3].bytes(), QByteArray("c"));
}

TEST_F(PickLocalFile, FolderPickWithoutAChoiceOrWithAMissingFolder)
{
    const PickedLocalDirectory cancelled = await(pickLocalDirectoryFiles());
    EXPECT_FALSE(cancelled.directoryPath.has_value());
    EXPECT_TRUE(cancelled.files.isEmpty());

    dialogs.chosenDirectory = path("没有这个文件夹");
    EXPECT_EQ(messageOf([&] { await(pickLocalDirectoryFiles()); }),
              QString(QStringLiteral("文件夹不存在：") + path("没有这个文件夹")));

    QDir().mkpath(path("empty"));
    dialogs.chosenDirectory = path("empty");
    const PickedLocalDirectory empty = await(pickLocalDirectoryFiles());
    // The path is still given when the folder holds nothing, which tells this from a cancelled
    // pick.
    EXPECT_EQ(empty.directoryPath, std::optional<QString>(path("empty")));
    EXPECT_TRUE(empty.files.isEmpty());
}
