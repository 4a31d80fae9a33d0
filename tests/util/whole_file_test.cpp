#include "util/whole_file.h"

#include "support/file_size_limit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <sys/stat.h>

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
