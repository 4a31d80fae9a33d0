#include "util/whole_file.h"

#include "support/file_size_limit.h"
#include "support/long_file_names.h"
#include "support/whole_file_calls_replaced.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <optional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Qt's own write buffer: a file smaller than this reaches the disk only at the final flush.
constexpr qsizetype qtWriteBuffer = 16 * 1024;

const QByteArray earlierWorkbook = "the user's earlier workbook";

// The file's content, or for a long one its size, so that a failure stays readable.
QByteArray wholeFileContentOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<none>";
    const QByteArray content = file.readAll();
    return content.size() <= 64 ? content : "<" + QByteArray::number(content.size()) + " bytes>";
}

QString refused(const QString &path)
{
    return QStringLiteral("无法写入文件：%1（%2）").arg(path, QString::fromLocal8Bit(std::strerror(EFBIG)));
}

// What the write left: "written" or the message it failed with.
QString writeInChunks(const QString &path, const QByteArray &bytes, qsizetype chunk)
{
    try {
        WholeFile file(path);
        for (qsizetype at = 0; at < bytes.size(); at += chunk)
            file.write(QByteArrayView(bytes.constData() + at, std::min(chunk, bytes.size() - at)));
        file.commit();
        return QStringLiteral("written");
    } catch (const FileWriteError &error) {
        return error.message();
    }
}

QStringList wholeFileEntriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
}

void wholeFileWriteEarlier(const QString &path)
{
    QFile earlier(path);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly) && earlier.write(earlierWorkbook) == earlierWorkbook.size());
}

mode_t wholeFileModeOf(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The two ways the writer works: with the file system's unnamed files, and with a named temporary
// where the file system has none.
struct WholeFileWay {
    const char *name;
    bool unnamedFiles;
};
const WholeFileWay wholeFileWays[] = {{"unnamed files", true}, {"named temporaries", false}};

WholeFileCalls wholeFileCallsOf(const WholeFileWay &way)
{
    return way.unnamedFiles ? wholeFileCalls() : wholeFileCallsWithoutUnnamedFiles();
}

} // namespace

// A file system that takes only part of the bytes: the write is told with the chosen file's name
// and the system's reason, the file already there stays as it was, and no temporary is left.
TEST(WholeFile, AWriteTheDiskCutsShortLeavesWhatWasThereAndNoTemporary)
{
    const struct {
        const char *name;
        rlim_t room;
        qsizetype size;
        qsizetype chunk;
        bool existing;
    } cases[] = {
        {"below Qt's buffer, onto a new file", 4096, qtWriteBuffer / 2, qtWriteBuffer, false},
        {"below Qt's buffer, over an existing file", 4096, qtWriteBuffer / 2, qtWriteBuffer, true},
        {"above Qt's buffer, onto a new file", 2 * qtWriteBuffer, 6 * qtWriteBuffer, 6 * qtWriteBuffer, false},
        {"above Qt's buffer, over an existing file", 2 * qtWriteBuffer, 6 * qtWriteBuffer, 6 * qtWriteBuffer, true},
        {"no room at all, over an existing file", 0, 10, 10, true},
        {"streamed, the limit crossed by a later piece", 3 * 4096, 8 * 4096, 4096, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("keep.xlsx"));
        if (c.existing) {
            QFile earlier(path);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly) && earlier.write(earlierWorkbook) == earlierWorkbook.size());
        }
        const QByteArray bytes(c.size, 'w');
        const LimitedRun run = runUnderFileSizeLimit(c.room, [&] { return writeInChunks(path, bytes, c.chunk); });
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.output, refused(path));
        EXPECT_EQ(wholeFileContentOf(path), c.existing ? earlierWorkbook : QByteArray("<none>"));
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  c.existing ? QStringList{"keep.xlsx"} : QStringList());
    }
}

// Within the room the file is replaced whole and keeps the mode the user gave the one it replaces.
TEST(WholeFile, AFileThatFitsReplacesTheOldOneWholeKeepingItsMode)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("keep.xlsx"));
    {
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly) && earlier.write(earlierWorkbook) == earlierWorkbook.size());
    }
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    const QByteArray bytes(3 * qtWriteBuffer, 'n');
    const LimitedRun run = runUnderFileSizeLimit(4 * qtWriteBuffer, [&] { return writeInChunks(path, bytes, qtWriteBuffer); });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.output, QStringLiteral("written"));
    EXPECT_EQ(wholeFileContentOf(path), "<" + QByteArray::number(bytes.size()) + " bytes>");
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll() == bytes);
    struct stat placed {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &placed), 0);
    EXPECT_EQ(placed.st_mode & 07777, 0640u);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"keep.xlsx"});
}

// A file abandoned before it was put in place (a download that failed) leaves nothing; a file placed
// only under a free name never replaces one that is there.
TEST(WholeFile, AnAbandonedFileLeavesNothingAndANewOneNeverReplaces)
{
    QTemporaryDir folder;
    const QString taken = folder.filePath(QStringLiteral("a.pdf"));
    {
        QFile earlier(taken);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly) && earlier.write(earlierWorkbook) == earlierWorkbook.size());
    }
    {
        WholeFile abandoned(folder.filePath(QStringLiteral("b.pdf")));
        abandoned.write("half");
    }
    WholeFile stored(taken);
    stored.write("new");
    EXPECT_FALSE(stored.commitAsNew(taken));
    EXPECT_TRUE(stored.commitAsNew(folder.filePath(QStringLiteral("a_2.pdf"))));
    EXPECT_EQ(wholeFileContentOf(taken), earlierWorkbook);
    EXPECT_EQ(wholeFileContentOf(folder.filePath(QStringLiteral("a_2.pdf"))), QByteArray("new"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"a.pdf", "a_2.pdf"}));
}

// Names as long as the file system takes (about 85 Chinese characters) are saved, new and over a
// file already there: the temporary's name never makes them fail.
TEST(WholeFile, EveryNameTheFileSystemTakesIsSaved)
{
    for (const WholeFileWay &way : wholeFileWays) {
        const WholeFileCallsReplaced replaced(wholeFileCallsOf(way));
        for (const qsizetype bytes : {233, 255}) {
            for (const bool existing : {false, true}) {
                SCOPED_TRACE(testing::Message() << way.name << ", " << bytes << " bytes, " << (existing ? "over a file" : "new"));
                QTemporaryDir folder;
                const QString name = longFileName(bytes, QStringLiteral(".xlsx"));
                ASSERT_EQ(QFile::encodeName(name).size(), bytes);
                const QString path = folder.filePath(name);
                if (existing)
                    wholeFileWriteEarlier(path);
                EXPECT_NO_THROW(writeWholeFile(path, "the new workbook"));
                EXPECT_EQ(wholeFileContentOf(path), QByteArray("the new workbook"));
                EXPECT_EQ(wholeFileEntriesOf(folder.path()), QStringList{name});
            }
        }
    }
}

// The mode rules hold either way: a replaced file keeps its mode, a new one gets 0666 less the
// umask, and a mode given is the file's whatever it replaces.
TEST(WholeFile, TheModeIsTheReplacedFilesOrTheOneGiven)
{
    const mode_t umask = ::umask(022);
    const struct {
        const char *name;
        std::optional<mode_t> earlier;
        std::optional<mode_t> given;
        mode_t placed;
    } cases[] = {
        {"a replaced file keeps its mode", 0640, std::nullopt, 0640},
        {"a new file gets 0666 less the umask", std::nullopt, std::nullopt, 0644},
        {"a mode given replaces the earlier one", 0664, 0600, 0600},
    };
    for (const WholeFileWay &way : wholeFileWays) {
        const WholeFileCallsReplaced replaced(wholeFileCallsOf(way));
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << way.name << ": " << c.name);
            QTemporaryDir folder;
            const QString path = folder.filePath(QStringLiteral("keep.xlsx"));
            if (c.earlier) {
                wholeFileWriteEarlier(path);
                ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), *c.earlier), 0);
            }
            WholeFile file(path, c.given);
            file.write("new");
            file.commit();
            EXPECT_EQ(wholeFileModeOf(path), c.placed);
        }
    }
    ::umask(umask);
}

// A process killed while it writes a large file (the export of a big workbook) leaves the folder as
// it was: nothing hidden, the earlier file whole.
TEST(WholeFile, AProcessKilledWhileItWritesLeavesTheFolderAsItWas)
{
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "over a file" : "new");
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("报表.xlsx"));
        if (existing)
            wholeFileWriteEarlier(path);
        int started[2];
        ASSERT_EQ(::pipe(started), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(started[0]);
            try {
                const QByteArray piece(1 << 20, 'k');
                WholeFile file(path);
                file.write(piece);
                // The parent kills on this byte, while the pieces below are being written.
                if (::write(started[1], "w", 1) != 1)
                    ::_exit(1);
                for (int i = 0; i < 64; ++i)
                    file.write(piece);
                for (;;)
                    ::pause();
            } catch (...) {
            }
            ::_exit(1);
        }
        ::close(started[1]);
        char byte = 0;
        const ssize_t read = ::read(started[0], &byte, 1);
        ::kill(child, SIGKILL);
        ::close(started[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_EQ(read, 1) << "the child never started writing";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        EXPECT_EQ(wholeFileEntriesOf(folder.path()), existing ? QStringList{QStringLiteral("报表.xlsx")} : QStringList());
        EXPECT_EQ(wholeFileContentOf(path), existing ? earlierWorkbook : QByteArray("<none>"));
    }
}

// A save onto a symbolic link writes through it: the file at the end of the links (there or not
// yet) is replaced whole in its own folder, keeping its mode, and every link stays as it was.
TEST(WholeFile, ASaveOntoALinkReplacesTheLinkedFileAndKeepsTheLink)
{
    const mode_t umask = ::umask(0);
    ::umask(umask);
    const struct {
        const char *name;
        // name in the chosen folder -> what it points to, "{other}" standing for the other folder
        // and "{fromChosen}" for the way there from the chosen folder
        QList<std::pair<QString, QString>> links;
        bool linkedExists;
    } cases[] = {
        {"a link to a workbook elsewhere", {{"report.xlsx", "{other}/workbook.xlsx"}}, true},
        {"a chain, the last link relative", {{"report.xlsx", "middle.xlsx"}, {"middle.xlsx", "{fromChosen}/workbook.xlsx"}}, true},
        {"a link to a workbook not there yet", {{"report.xlsx", "{other}/workbook.xlsx"}}, false},
    };
    for (const WholeFileWay &way : wholeFileWays) {
        const WholeFileCallsReplaced replaced(wholeFileCallsOf(way));
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << way.name << ": " << c.name);
            QTemporaryDir chosenFolder;
            QTemporaryDir otherFolder;
            const QString linked = otherFolder.filePath(QStringLiteral("workbook.xlsx"));
            if (c.linkedExists) {
                wholeFileWriteEarlier(linked);
                ASSERT_EQ(::chmod(QFile::encodeName(linked).constData(), 0640), 0);
            }
            QStringList linkNames;
            for (auto [name, to] : c.links) {
                to.replace(QStringLiteral("{other}"), otherFolder.path());
                to.replace(QStringLiteral("{fromChosen}"), QDir(chosenFolder.path()).relativeFilePath(otherFolder.path()));
                ASSERT_EQ(::symlink(QFile::encodeName(to).constData(), QFile::encodeName(chosenFolder.filePath(name)).constData()), 0);
                linkNames << name;
            }
            linkNames.sort();
            const QString chosen = chosenFolder.filePath(QStringLiteral("report.xlsx"));
            const QString firstLink = QFile::symLinkTarget(chosen);

            EXPECT_NO_THROW(writeWholeFile(chosen, "the new workbook"));

            EXPECT_EQ(QFile::symLinkTarget(chosen), firstLink);
            EXPECT_EQ(wholeFileContentOf(linked), QByteArray("the new workbook"));
            EXPECT_EQ(wholeFileModeOf(linked), c.linkedExists ? mode_t(0640) : mode_t(0666 & ~umask));
            EXPECT_EQ(wholeFileEntriesOf(chosenFolder.path()), linkNames);
            EXPECT_EQ(wholeFileEntriesOf(otherFolder.path()), QStringList{QStringLiteral("workbook.xlsx")});

            // A write the disk refuses names the chosen link and leaves the linked file as it was.
            const LimitedRun run = runUnderFileSizeLimit(4, [&] { return writeInChunks(chosen, QByteArray(64, 'x'), 64); });
            ASSERT_TRUE(run.finished);
            EXPECT_EQ(run.output, refused(chosen));
            EXPECT_EQ(wholeFileContentOf(linked), QByteArray("the new workbook"));
            EXPECT_EQ(QFile::symLinkTarget(chosen), firstLink);
            EXPECT_EQ(wholeFileEntriesOf(chosenFolder.path()), linkNames);
            EXPECT_EQ(wholeFileEntriesOf(otherFolder.path()), QStringList{QStringLiteral("workbook.xlsx")});
        }
    }
}

// A sync or a close the file system fails (a full disk, a network share that reports a write only
// when the file is closed) is told with the chosen file's name and the system's reason, leaves the
// file already there as it was, and no temporary.
TEST(WholeFile, ASyncOrCloseThatFailsIsToldAndLeavesWhatWasThere)
{
    const struct {
        const char *name;
        int (*sync)(int);
        int (*close)(int);
        QString reason;
    } failures[] = {
        {"the sync, on a full disk",
         [](int) {
             errno = ENOSPC;
             return -1;
         },
         ::close, QStringLiteral("磁盘空间不足")},
        {"the close",
         ::fsync,
         [](int fd) {
             ::close(fd);
             errno = EIO;
             return -1;
         },
         QString::fromLocal8Bit(std::strerror(EIO))},
    };
    for (const WholeFileWay &way : wholeFileWays) {
        for (const auto &failure : failures) {
            for (const bool existing : {false, true}) {
                SCOPED_TRACE(testing::Message() << way.name << ": " << failure.name << (existing ? ", over a file" : ", new"));
                QTemporaryDir folder;
                const QString path = folder.filePath(QStringLiteral("keep.xlsx"));
                if (existing)
                    wholeFileWriteEarlier(path);
                WholeFileCalls calls = wholeFileCallsOf(way);
                calls.sync = failure.sync;
                calls.close = failure.close;
                QString told = QStringLiteral("written");
                {
                    const WholeFileCallsReplaced replaced(calls);
                    told = writeInChunks(path, QByteArray(3 * qtWriteBuffer, 'n'), qtWriteBuffer);
                }
                EXPECT_EQ(told, QStringLiteral("无法写入文件：%1（%2）").arg(path, failure.reason));
                EXPECT_EQ(wholeFileContentOf(path), existing ? earlierWorkbook : QByteArray("<none>"));
                EXPECT_EQ(wholeFileEntriesOf(folder.path()), existing ? QStringList{QStringLiteral("keep.xlsx")} : QStringList());
            }
        }
    }
}
