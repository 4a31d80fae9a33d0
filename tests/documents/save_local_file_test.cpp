/*
 * Checks that saveLocalFile asks for a place, fits the extension to the chosen path and puts the
 * bytes there whole or not at all. The fixture pairs a temporary folder with fake dialogs: a test
 * sets chosenSavePath, awaits the task and then reads the disk. A finished save gives the written
 * path, a cancelled one no value, and a failed one throws UserError. The tests for short disks and
 * long names also run PrintOutput::writeViewerCopy, which has to meet the same promises.
 */
#include "documents/print_output.h"
#include "documents/save_local_file.h"

#include "support/async.h"
#include "support/fake_local_file_dialogs.h"
#include "support/file_size_limit.h"
#include "support/long_file_names.h"
#include "support/whole_file_calls_replaced.h"
#include "util/user_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so compare the result
// with bytes that are not empty.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SaveLocalFile : public ::testing::Test {
protected:
    QTemporaryDir folder;
    FakeLocalFileDialogs dialogs;

    QString path(const QString &name) const { return folder.filePath(name); }
};

} // namespace

TEST_F(SaveLocalFile, AsksWithTheTypeGroupAndTheSuggestedName)
{
    dialogs.chosenSavePath = path("利润表.xlsx");

    auto task = saveLocalFile("PK", {"xlsx"}, "Excel", QStringLiteral("某公司_利润表月报_2024年3月.xlsx"));
    EXPECT_TRUE(dialogs.saveRequests.isEmpty()) << "the dialog opens only after the event loop had its turn";
    EXPECT_EQ(await(std::move(task)), std::optional<QString>(path("利润表.xlsx")));

    ASSERT_EQ(dialogs.saveRequests.size(), 1);
    EXPECT_EQ(dialogs.saveRequests[0].confirmText, QStringLiteral("导出"));
    EXPECT_EQ(dialogs.saveRequests[0].group.label, QStringLiteral("Excel"));
    EXPECT_EQ(dialogs.saveRequests[0].group.extensions, QStringList({"xlsx"}));
    EXPECT_EQ(dialogs.saveRequests[0].suggestedName, QStringLiteral("某公司_利润表月报_2024年3月.xlsx"));
    EXPECT_EQ(contentOf(path("利润表.xlsx")), QByteArray("PK"));
}

TEST_F(SaveLocalFile, AppendsTheFirstExtensionOnlyWhenThePathLacksIt)
{
    // Extensions match without regard to case: upper.XLSX is kept, and a listed XLSX is appended
    // in lower case. In dotted.2024.03 the ending .03 is not a listed type, so .xlsx goes after it
    // instead of replacing it. An empty list adds nothing, and the folders of
    // new/deeper/folder/out have to be created by the save.
    const struct {
        const char *chosen;
        QStringList extensions;
        const char *written;
    } cases[] = {
        {"upper.XLSX", {"xlsx"}, "upper.XLSX"},
        {"plain", {"xlsx"}, "plain.xlsx"},
        {"dotted.2024.03", {"XLSX"}, "dotted.2024.03.xlsx"},
        {"voucher.pdf", {"pdf", "xlsx"}, "voucher.pdf"},
        {"anything.bin", {}, "anything.bin"},
        {"new/deeper/folder/out", {"pdf"}, "new/deeper/folder/out.pdf"},
    };
    for (const auto &c : cases) {
        dialogs.chosenSavePath = path(c.chosen);
        const std::optional<QString> written = await(saveLocalFile("bytes", c.extensions, "Excel", "x"));
        EXPECT_EQ(written, std::optional<QString>(path(c.written))) << c.chosen;
        EXPECT_EQ(contentOf(path(c.written)), QByteArray("bytes")) << c.chosen;
    }
}

TEST_F(SaveLocalFile, ReplacesAnExistingFileAndLeavesNoTemporaryFileBehind)
{
    QFile old(path("report.xlsx"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The old content is far longer than the three new bytes, so writing over it without cutting
    // the file would leave a tail for the comparison to catch.
    old.write(QByteArray(4096, 'o'));
    old.close();
    dialogs.chosenSavePath = path("report.xlsx");

    await(saveLocalFile("new", {"xlsx"}, "Excel", "report.xlsx"));

    EXPECT_EQ(contentOf(path("report.xlsx")), QByteArray("new"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({"report.xlsx"}));
}

// A disk that takes only the first 4 KiB of a file smaller than Qt's 16 KiB write buffer: an export
// over the user's earlier workbook and the copy handed to the viewer are told as failed, with the
// chosen file's name and the system's reason, and what was there stays whole.
TEST_F(SaveLocalFile, AFileTheDiskCutsShortIsToldAndKeepsWhatWasThere)
{
    const QByteArray earlier = "the user's earlier workbook";
    const QByteArray bytes(8 * 1024, 'x');
    // Written with no limit in force, this gives both the path to watch and the earlier content;
    // the same job name in the table below aims the second copy at that file.
    const QString viewerCopy = PrintOutput::writeViewerCopy(earlier, QStringLiteral("凭证_记-1"));
    const struct {
        const char *name;
        QString target;
        std::function<void()> write;
    } writes[] = {
        {"the export", path("keep.xlsx"), [&] { await(saveLocalFile(bytes, {"xlsx"}, "Excel", "keep.xlsx")); }},
        {"the viewer's copy", viewerCopy, [&] { PrintOutput::writeViewerCopy(bytes, QStringLiteral("凭证_记-1")); }},
    };
    {
        // The inner block closes the file before the save starts, so the earlier bytes are on disk
        // and not in Qt's buffer.
        QFile old(path("keep.xlsx"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write(earlier) == earlier.size());
    }
    dialogs.chosenSavePath = path("keep.xlsx");
    for (const auto &w : writes) {
        SCOPED_TRACE(w.name);
        const LimitedRun run = runUnderFileSizeLimit(4096, [&w]() -> QString {
            // A failed write leaves by exception and its message becomes the output after "threw:
            // ", so the word returned here appears when a cut file was taken for a good one.
            w.write();
            return QStringLiteral("written");
        });
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.output, QStringLiteral("threw: 无法写入文件：%1（%2）").arg(w.target, QString::fromLocal8Bit(std::strerror(EFBIG))));
        const QByteArray left = contentOf(w.target);
        EXPECT_TRUE(left == earlier) << "a file of " << left.size() << " bytes is left";
        // Hidden files are listed too, so a dot-named temporary counts as a leftover. For the
        // viewer's copy this needs a folder that holds no other job's file at this point.
        EXPECT_EQ(QDir(QFileInfo(w.target).path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(w.target).fileName()});
    }
}

// An export and the viewer's copy under names as long as the file system takes (a long company
// and report name) are saved, new and over the file saved before, whether the file system has
// unnamed files or the writer names its temporary.
TEST_F(SaveLocalFile, ALongNameIsSavedNewAndOverTheFileThere)
{
    for (const bool unnamedFiles : {true, false}) {
        const WholeFileCallsReplaced calls(unnamedFiles ? wholeFileCalls() : wholeFileCallsWithoutUnnamedFiles());
        for (const qsizetype bytes : {233, 255}) {
            SCOPED_TRACE(testing::Message() << bytes << " bytes, " << (unnamedFiles ? "unnamed files" : "named temporaries"));
            const QString exportName = longFileName(bytes, QStringLiteral(".xlsx"));
            // A job name of its own for each way, so that the first copy is a new file in the shared folder.
            const QString jobName = longFileName(bytes, unnamedFiles ? QStringLiteral("1.pdf") : QStringLiteral("2.pdf")).chopped(4);
            for (const QByteArray &saved : {QByteArray("first"), QByteArray("second")}) {
                SCOPED_TRACE(saved.constData());
                dialogs.chosenSavePath = path(exportName);
                EXPECT_EQ(await(saveLocalFile(saved, {"xlsx"}, "Excel", exportName)), std::optional<QString>(path(exportName)));
                EXPECT_EQ(contentOf(path(exportName)), saved);
                const QString viewerCopy = PrintOutput::writeViewerCopy(saved, jobName);
                // The job name was made four characters short, and the .pdf added by the writer
                // brings it back to full length: 255 - 4 + 4 = 255 bytes.
                EXPECT_EQ(QFile::encodeName(QFileInfo(viewerCopy).fileName()).size(), bytes);
                EXPECT_EQ(contentOf(viewerCopy), saved);
                // The folder still holds copies from earlier passes, so just the dot files are
                // asked for here.
                EXPECT_EQ(QDir(QFileInfo(viewerCopy).path()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden), QStringList());
            }
            EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{exportName});
            // The export name is built from the same arguments in both ways of writing, so without
            // this removal the next way's first save would not create a new file.
            QFile::remove(path(exportName));
        }
    }
}

TEST_F(SaveLocalFile, CancelWritesNothing)
{
    // chosenSavePath is left unset, which the fake dialog answers as a cancel. The result is an
    // empty optional, not an exception, so a caller can tell a cancel from a failure.
    EXPECT_FALSE(await(saveLocalFile("bytes", {"xlsx"}, "Excel", "x.xlsx")).has_value());
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST_F(SaveLocalFile, APlaceThatCannotBeWrittenFailsAndKeepsWhatWasThere)
{
    // A regular file stands where the save needs a folder, and a folder stands where it needs a
    // file. Neither obstacle rests on permission bits, so both hold for root as well.
    QFile blocker(path("occupied"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("a file where a folder should be");
    blocker.close();
    QDir().mkpath(path("taken.xlsx"));

    const struct {
        const char *chosen;
        const char *messageStart;
    } cases[] = {
        {"occupied/report.xlsx", "无法创建文件夹："},
        {"taken.xlsx", "无法写入文件："},
    };
    for (const auto &c : cases) {
        dialogs.chosenSavePath = path(c.chosen);
        try {
            await(saveLocalFile("bytes", {"xlsx"}, "Excel", "x"));
            ADD_FAILURE() << "saved to " << c.chosen;
        } catch (const UserError &error) {
            EXPECT_TRUE(error.message().startsWith(QString::fromUtf8(c.messageStart))) << error.message().toStdString();
        }
    }
    EXPECT_EQ(contentOf(path("occupied")), QByteArray("a file where a folder should be"));
    EXPECT_TRUE(QFileInfo(path("taken.xlsx")).isDir());
}
