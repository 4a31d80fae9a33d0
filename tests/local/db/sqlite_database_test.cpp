#include "local/db/sql_error.h"
#include "local/db/sql_transaction.h"
#include "local/db/sqlite_database.h"
#include "support/temp_ledger.h"

#include <gtest/gtest.h>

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
    const QString hostile = "x'); DROP TABLE local_todos; --";
    addTodo(hostile);
    EXPECT_EQ(db->scalar("SELECT tax_id FROM local_todos WHERE tax_id = ?", {hostile}).toString(), hostile);
    EXPECT_EQ(todoCount(), 1);
}

TEST_F(SqliteDatabaseTest, RowsReadByColumnNameWithTheirKinds)
{
    const SqlRow row = *db->queryOne("SELECT 7 AS i, 2.5 AS r, 3.0 AS whole, 'text' AS t, NULL AS n, '12x' AS bad");
    EXPECT_EQ(row.integer("i"), 7);
    EXPECT_EQ(row.text("i"), "7");
    EXPECT_DOUBLE_EQ(row.real("r"), 2.5);
    EXPECT_EQ(row.text("whole"), "3.0");
    EXPECT_EQ(row.integer("r"), 2);
    EXPECT_EQ(row.text("n"), "");
    EXPECT_EQ(row.integer("n", 9), 9);
    EXPECT_EQ(row.integer("absent", 5), 5);
    EXPECT_EQ(row.looseInteger("bad", 4), 4);
    EXPECT_THROW(row.integer("t"), RowFormatError);
    EXPECT_THROW(row.real("bad"), RowFormatError);
}

TEST_F(SqliteDatabaseTest, TransactionRollsBackOnAnyFailure)
{
    EXPECT_THROW(inTransaction(*db,
                               [&] {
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
                                   inTransaction(*db, [&] { addTodo("inner"); });
                                   throw std::runtime_error("outer fails after the inner committed");
                               }),
                 std::runtime_error);
    EXPECT_EQ(todoCount(), 0);

    inTransaction(*db, [&] {
        addTodo("outer");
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
    SqlTransaction holding(*other, SqlTransaction::Mode::exclusive);
    try {
        addTodo("A");
        ADD_FAILURE() << "wrote past another connection's exclusive lock";
    } catch (const SqlError &error) {
        EXPECT_EQ(error.code(), 5); // SQLITE_BUSY, after the busy timeout
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("本地账簿正被其他程序占用，请稍后重试（")))
            << error.what();
        EXPECT_EQ(error.detail(), "database is locked");
    }
}
