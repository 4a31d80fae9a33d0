#pragma once

#include <QString>

class SqliteDatabase;

// One transaction, rolled back unless commit() is reached. Outside any transaction it begins with
// "BEGIN IMMEDIATE" (or "BEGIN EXCLUSIVE"); inside one it becomes a savepoint, so a ledger
// operation can join the transaction of the operation that calls it and both commit together.
class SqlTransaction {
public:
    enum class Mode { immediate, exclusive };

    explicit SqlTransaction(SqliteDatabase &db, Mode mode = Mode::immediate);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction &) = delete;
    SqlTransaction &operator=(const SqlTransaction &) = delete;

    void commit();

private:
    void rollback() noexcept;

    SqliteDatabase &_db;
    QString _savepoint; // empty for the outermost transaction
    bool _open = true;
};

// Runs fn inside one transaction and returns its result; any exception rolls everything back.
template <class F> auto inTransaction(SqliteDatabase &db, F &&fn)
{
    SqlTransaction transaction(db);
    if constexpr (std::is_void_v<decltype(fn())>) {
        fn();
        transaction.commit();
    } else {
        auto result = fn();
        transaction.commit();
        return result;
    }
}
