/*
 * Checks the SQLite layer under the local books, from bound values and typed reads through nested
 * transactions to the Chinese wording of failures. The fixture tests write to local_todos and
 * judge a rollback by counting its rows, so a write that should have vanished shows up as a wrong
 * count. Two tests provoke real failures, one with a lock held by a second connection and one with
 * a process-wide file size limit. The last test builds SqlError values directly, which covers
 * system errors that are hard to bring about.
 */
#include "local/db/sql_error.h"
#include "local/db/sql_transaction.h"
#include "local/db/sqlite_database.h"
#include "support/temp_ledger.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>

class SqliteDatabaseTest : public TempLedgerTest {
protected:
    qint64 todoCount() { return db->scalar("SELECT count(*) FROM local_todos").toLongLong(); }
    void addTodo(const QString &taxId)
    {
        db->insert("local_todos", {{"tax_id", taxId}, {"company_name", "c"}, {"todo_type", "audit"}, {"updated_at", "t"}});
    }
};

TEST_F(SqliteDatabaseTest, BoundValuesAreNeverSql)
{
    // Pasted into the statement text, the quote would close the literal and the DROP would follow
    // as a statement of its own. Bound to the ?, the value comes back unchanged and the table
    // still holds its one row.
    const QString hostile = "x'); DROP TABLE local_todos; --";
    addTodo(hostile);
    EXPECT_EQ(db->scalar("SELECT tax_id FROM local_todos WHERE tax_id = ?", {hostile}).toString(), hostile);
    EXPECT_EQ(todoCount(), 1);
}

TEST_F(SqliteDatabaseTest, RowsReadByColumnNameWithTheirKinds)
{
    // The dereference needs a row, and a SELECT without FROM yields exactly one.
    const SqlRow row = *db->queryOne("SELECT 7 AS i, 2.5 AS r, 3.0 AS whole, 'text' AS t, NULL AS n, '12x' AS bad");
    EXPECT_EQ(row.integer("i"), 7);
    EXPECT_EQ(row.text("i"), "7");
    EXPECT_DOUBLE_EQ(row.real("r"), 2.5);
    // A whole real keeps its fraction as text, so 3.0 does not turn into "3".
    EXPECT_EQ(row.text("whole"), "3.0");
    // A real read as an integer gives 2 here and is no format error, unlike the text columns
    // below.
    EXPECT_EQ(row.integer("r"), 2);
    EXPECT_EQ(row.text("n"), "");
    // The fallback answers for NULL and, on the next line, for a column the row does not have.
    EXPECT_EQ(row.integer("n", 9), 9);
    EXPECT_EQ(row.integer("absent", 5), 5);
    // The loose read gives the fallback, not the leading 12, while the strict reads below throw on
    // text.
    EXPECT_EQ(row.looseInteger("bad", 4), 4);
    EXPECT_THROW(row.integer("t"), RowFormatError);
    EXPECT_THROW(row.real("bad"), RowFormatError);
}

TEST_F(SqliteDatabaseTest, TransactionRollsBackOnAnyFailure)
{
    EXPECT_THROW(inTransaction(*db,
                               [&] {
                                   // This write succeeds before the throw, so the count of 0
                                   // proves a rollback and not a write that never ran.
                                   addTodo("A");
                                   throw std::runtime_error("fails after the first write");
                               }),
                 std::runtime_error);
    EXPECT_EQ(todoCount(), 0);
    EXPECT_FALSE(db->inTransaction());

    inTransaction(*db, [&] { addTodo("B"); });
    EXPECT_EQ(todoCount(), 1);
}

TEST_F(SqliteDatabaseTest, InnerTransactionJoinsTheOuterOne)
{
    EXPECT_THROW(inTransaction(*db,
                               [&] {
                                   addTodo("outer");
                                   // The inner call returns normally, yet its row is not final:
                                   // the outer failure takes both rows away.
                                   inTransaction(*db, [&] { addTodo("inner"); });
                                   throw std::runtime_error("outer fails after the inner committed");
                               }),
                 std::runtime_error);
    EXPECT_EQ(todoCount(), 0);

    inTransaction(*db, [&] {
        addTodo("outer");
        // The inner failure is caught inside the outer block, which then ends normally. The count
        // of 1 shows that the inner row was undone alone, so a joined transaction still has its
        // own point to roll back to.
        EXPECT_THROW(inTransaction(*db,
                                   [&] {
                                       addTodo("inner");
                                       throw std::runtime_error("inner fails");
                                   }),
                     std::runtime_error);
    });
    EXPECT_EQ(todoCount(), 1);
}

TEST_F(SqliteDatabaseTest, ABusyFileWaitsThenFailsInChinese)
{
    auto other = SqliteDatabase::open(db->path());
    // The lock has to last until the write below has given up, so this object lives to the end of
    // the test.
    SqlTransaction holding(*other, SqlTransaction::Mode::exclusive);
    try {
        addTodo("A");
        ADD_FAILURE() << "wrote past another connection's exclusive lock";
    } catch (const SqlError &error) {
        EXPECT_EQ(error.code(), 5); // SQLITE_BUSY, after the busy timeout
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("本地账簿正被其他程序占用，请稍后重试（")))
            << error.what();
        // The detail keeps SQLite's own message, apart from the Chinese text shown to the user.
        EXPECT_EQ(error.detail(), "database is locked");
    }
}

namespace {

// No file of this process may grow while it lives (a write past the limit fails with EFBIG
// instead of ending the process), as a user's size limit stops the books.
class SqliteTestFileSizeLimit {
public:
    SqliteTestFileSizeLimit()
    {
        // This comes before the limit is set, because the default action of SIGXFSZ ends the
        // process.
        _handler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &_before);
        rlimit none = _before;
        // Just the soft limit drops to 0. The hard limit stays as read, since an unprivileged
        // process may raise its soft limit up to the hard one but cannot raise the hard one again.
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &none);
    }
    ~SqliteTestFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &_before);
        // The old handler returns last, once the limit no longer applies.
        std::signal(SIGXFSZ, _handler);
    }

private:
    rlimit _before{};
    void (*_handler)(int) = nullptr;
};

} // namespace

// A size limit stops a write: told as a failed write with the system's reason, never as a matter of
// rights nor as a full disk, and the books stay as they were.
TEST_F(SqliteDatabaseTest, AWriteStoppedByAFileSizeLimitIsNeverWordedAsPermissions)
{
    db->exec(QStringLiteral("CREATE TABLE scratch (x BLOB)"));
    addTodo("before");
    std::optional<QString> shown;
    std::string full;
    {
        // The limit binds the whole process, so this block ends it before the checks and the later
        // writes.
        const SqliteTestFileSizeLimit limit;
        try {
            db->execute(QStringLiteral("INSERT INTO scratch VALUES (randomblob(1048576))"));
        } catch (const SqlError &error) {
            shown = error.displayText();
            full = error.what();
        }
    }
    ASSERT_TRUE(shown.has_value()) << "the write went through despite the limit";
    EXPECT_EQ(*shown, QString(QStringLiteral("本地账簿写入失败（") + QString::fromLocal8Bit(std::strerror(EFBIG)) + QStringLiteral("）")));
    EXPECT_FALSE(QString::fromStdString(full).contains(QStringLiteral("权限"))) << full;
    EXPECT_EQ(todoCount(), 1);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM scratch")).toLongLong(), 0);
    addTodo("after"); // the connection writes again once the limit is gone
    EXPECT_EQ(todoCount(), 2);
}

// Only a failure for want of rights points at permissions; any other failure of the file says
// what failed, with the system's reason when there is one.
TEST(SqlErrorWording, OnlyAPermissionFailurePointsAtPermissions)
{
    const QString permission = QStringLiteral("无法读写本地账簿文件，请检查文件及所在文件夹的权限");
    const QString diskFull = QStringLiteral("磁盘空间不足，本地账簿无法保存");
    // The explicit QString return type forces a finished string. With Qt's string builder switched
    // on, the + would otherwise give a lazy object referring to temporaries that are gone after
    // the return.
    const auto reason = [](int code) -> QString { return QStringLiteral("（") + QString::fromLocal8Bit(std::strerror(code)) + QStringLiteral("）"); };
    const struct {
        int code;
        // Separates failures that share one primary code: a failed write and a failed fsync are
        // both worded as writing, a failed read as reading.
        int extendedCode;
        // The system error outranks the SQLite code: a failed write reads as a full disk with
        // ENOSPC or EDQUOT and as missing rights with EACCES. With 0 the SQLite code decides alone
        // and no reason is added in brackets.
        int systemErrno;
        QString shown;
    } cases[] = {
        {SQLITE_IOERR, SQLITE_IOERR_WRITE, EIO, QStringLiteral("本地账簿写入失败") + reason(EIO)},
        {SQLITE_IOERR, SQLITE_IOERR_FSYNC, EROFS, QStringLiteral("本地账簿写入失败") + reason(EROFS)},
        {SQLITE_IOERR, SQLITE_IOERR_WRITE, 0, QStringLiteral("本地账簿写入失败")},
        {SQLITE_IOERR, SQLITE_IOERR_READ, EIO, QStringLiteral("本地账簿读取失败") + reason(EIO)},
        {SQLITE_CANTOPEN, SQLITE_CANTOPEN, EMFILE, QStringLiteral("无法打开本地账簿文件") + reason(EMFILE)},
        {SQLITE_IOERR, SQLITE_IOERR_WRITE, EFBIG, QStringLiteral("本地账簿写入失败") + reason(EFBIG)},
        {SQLITE_IOERR, SQLITE_IOERR_WRITE, EDQUOT, diskFull},
        {SQLITE_IOERR, SQLITE_IOERR_WRITE, ENOSPC, diskFull},
        {SQLITE_FULL, SQLITE_FULL, 0, diskFull},
        {SQLITE_IOERR, SQLITE_IOERR_WRITE, EACCES, permission},
        {SQLITE_CANTOPEN, SQLITE_CANTOPEN, EPERM, permission},
        {SQLITE_PERM, SQLITE_PERM, 0, permission},
        {SQLITE_READONLY, SQLITE_READONLY, 0, QStringLiteral("本地账簿文件为只读，无法保存")},
    };
    for (const auto &c : cases) {
        const SqlError error(c.code, c.extendedCode, QStringLiteral("disk I/O error"), c.systemErrno);
        SCOPED_TRACE(c.extendedCode);
        SCOPED_TRACE(c.systemErrno);
        EXPECT_EQ(error.displayText(), c.shown);
        // The full text is the displayed one plus SQLite's detail in full-width brackets.
        EXPECT_EQ(QString::fromUtf8(error.what()), QString(c.shown + QStringLiteral("（disk I/O error）")));
    }
}
