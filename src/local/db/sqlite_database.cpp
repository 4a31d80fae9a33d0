/*
 * Wraps one SQLite connection and its prepared statements, and turns failed calls into SqlError.
 * query, queryOne, scalar and execute share one path: prepare takes an idle statement or compiles
 * one, bind fills its parameters, next steps it, and the SqlStatement destructor hands it back
 * through recycle. Statements point to their database, so they must be gone before it is. Around
 * steps, exec and backup steps, errno is caught at once so that the error can name the system's
 * reason.
 */
#include "local/db/sqlite_database.h"

#include "local/db/sql_error.h"

#include <QStringList>

#include <sqlite3.h>

#include <cerrno>

namespace {

constexpr int idleStatementLimit = 128;

void bindValue(sqlite3_stmt *stmt, int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    switch (value.typeId()) {
    // Only these two kinds become NULL. A null QString still has the text type and falls to the
    // default case, where it is bound as empty text.
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        rc = sqlite3_bind_null(stmt, index);
        break;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        rc = sqlite3_bind_int64(stmt, index, value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        rc = sqlite3_bind_double(stmt, index, value.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; they belong to a local
        // that is gone when this case ends.
        rc = sqlite3_bind_blob64(stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QByteArray utf8 = value.toString().toUtf8();
        rc = sqlite3_bind_text64(stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
    }
    }
    if (rc != SQLITE_OK)
        throw SqlError(rc, rc, QString::fromUtf8(sqlite3_errstr(rc)));
}

std::shared_ptr<const QStringList> columnNamesOf(sqlite3_stmt *stmt)
{
    QStringList names;
    const int count = sqlite3_column_count(stmt);
    for (int i = 0; i < count; ++i)
        names << QString::fromUtf8(sqlite3_column_name(stmt, i));
    return std::make_shared<const QStringList>(std::move(names));
}

QString conflictClause(SqlConflict conflict)
{
    switch (conflict) {
    case SqlConflict::replace: return QStringLiteral(" OR REPLACE");
    case SqlConflict::ignore: return QStringLiteral(" OR IGNORE");
    case SqlConflict::abort: break;
    }
    return {};
}

} // namespace

// ---- SqlStatement ----

SqlStatement::SqlStatement(SqliteDatabase *db, QString sql, sqlite3_stmt *stmt,
                           std::shared_ptr<const QStringList> columns)
    : _db(db), _sql(std::move(sql)), _stmt(stmt), _columns(std::move(columns))
{
}

SqlStatement::SqlStatement(SqlStatement &&other) noexcept
    : _db(other._db), _sql(std::move(other._sql)), _stmt(other._stmt), _columns(std::move(other._columns))
{
    other._stmt = nullptr;
}

SqlStatement::~SqlStatement()
{
    if (_stmt)
        _db->recycle(_sql, _stmt, std::move(_columns));
}

SqlStatement &SqlStatement::bind(const QVariantList &params)
{
    const int expected = sqlite3_bind_parameter_count(_stmt);
    // SQLite reads an unbound parameter as NULL, so a list that is too short would run with
    // missing values if it were not refused here.
    if (params.size() != expected)
        throw SqlError(SQLITE_RANGE, SQLITE_RANGE,
                       QStringLiteral("expected %1 bound values, got %2").arg(expected).arg(params.size()));
    for (int i = 0; i < params.size(); ++i)
        bindValue(_stmt, i + 1, params.at(i));
    return *this;
}

bool SqlStatement::next()
{
    // A successful call need not reset errno, so it is cleared before the step and copied right
    // after, before another call can change it.
    errno = 0;
    const int rc = sqlite3_step(_stmt);
    const int stepErrno = errno;
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    _db->fail(rc, stepErrno);
}

int SqlStatement::columnCount() const
{
    return sqlite3_column_count(_stmt);
}

bool SqlStatement::isNull(int column) const
{
    return sqlite3_column_type(_stmt, column) == SQLITE_NULL;
}

QVariant SqlStatement::value(int column) const
{
    switch (sqlite3_column_type(_stmt, column)) {
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(_stmt, column)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(_stmt, column));
    case SQLITE_TEXT: return QVariant(text(column));
    case SQLITE_BLOB: {
        const void *data = sqlite3_column_blob(_stmt, column);
        return QVariant(QByteArray(static_cast<const char *>(data), sqlite3_column_bytes(_stmt, column)));
    }
    default: return QVariant();
    }
}

QString SqlStatement::text(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(_stmt, column));
    // The length is asked after sqlite3_column_text, which may first convert the value to UTF-8;
    // passing it keeps text with embedded zero bytes whole.
    return data ? QString::fromUtf8(data, sqlite3_column_bytes(_stmt, column)) : QString();
}

// The view points into SQLite's memory and copies nothing: it holds only until the statement is
// stepped, reset or destroyed, or another read converts the column.
QByteArrayView SqlStatement::utf8(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(_stmt, column));
    return data ? QByteArrayView(data, sqlite3_column_bytes(_stmt, column)) : QByteArrayView();
}

// SQLite converts here without an error: NULL gives 0 and text gives its leading number, unlike
// SqlRow::integer, which throws on text.
qint64 SqlStatement::integer(int column) const
{
    return sqlite3_column_int64(_stmt, column);
}

double SqlStatement::real(int column) const
{
    return sqlite3_column_double(_stmt, column);
}

SqlRow SqlStatement::row() const
{
    // Names are read once, at the first row, and shared by the rows after it; recycle keeps them
    // with the idle statement for its next use.
    if (!_columns)
        const_cast<SqlStatement *>(this)->_columns = columnNamesOf(_stmt);
    QVariantList values;
    const int count = columnCount();
    values.reserve(count);
    for (int i = 0; i < count; ++i)
        values << value(i);
    return SqlRow(_columns, std::move(values));
}

// ---- SqliteDatabase ----

std::unique_ptr<SqliteDatabase> SqliteDatabase::open(const QString &path)
{
    sqlite3 *handle = nullptr;
    // One thread owns each connection (the ledger's worker, or the one step that opened a copy), so
    // SQLite's own per-call locking would only cost time.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &handle,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite may hand out a handle even when opening fails; the message and errno are kept in
        // it, so both are read before it is closed.
        const QString message = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString::fromUtf8(sqlite3_errstr(rc));
        const int systemErrno = handle ? sqlite3_system_errno(handle) : 0;
        sqlite3_close_v2(handle);
        throw SqlError(rc, rc, message, systemErrno);
    }
    std::unique_ptr<SqliteDatabase> db(new SqliteDatabase(path, handle));
    sqlite3_extended_result_codes(handle, 1);
    // A file may come from outside (a backup package): its schema gets no trust.
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_busy_timeout(handle, 5000);
    // SQLite keeps this raw pointer; it stays valid because the object lives on the heap and
    // closes the handle in its own destructor.
    sqlite3_commit_hook(handle, &SqliteDatabase::countCommit, db.get());
    return db;
}

SqliteDatabase::SqliteDatabase(QString path, sqlite3 *handle) : _path(std::move(path)), _handle(handle) {}

// Called as a whole transaction commits, not when an inner savepoint is released.
int SqliteDatabase::countCommit(void *self)
{
    ++static_cast<SqliteDatabase *>(self)->_commitRevision;
    return 0; // let the commit go ahead
}

// The value changes when another connection commits to the file, not on this connection's own
// commits, which _commitRevision counts.
qint64 SqliteDatabase::dataVersion()
{
    return scalar(QStringLiteral("PRAGMA data_version")).toLongLong();
}

SqliteDatabase::~SqliteDatabase()
{
    for (const IdleStatement &idle : std::as_const(_idle))
        sqlite3_finalize(idle.stmt);
    sqlite3_close_v2(_handle);
}

int SqliteDatabase::systemErrnoOf(int code, int errnoAfterCall) const
{
    const int recorded = sqlite3_system_errno(_handle);
    const int primary = code & 0xff;
    // A write that fails while its transaction commits leaves SQLite's own record of the system's
    // error empty; the error the call left behind still says why.
    if (recorded == 0 && (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN))
        return errnoAfterCall;
    return recorded;
}

void SqliteDatabase::fail(int code, int errnoAfterCall) const
{
    throw SqlError(code & 0xff, sqlite3_extended_errcode(_handle), QString::fromUtf8(sqlite3_errmsg(_handle)),
                   systemErrnoOf(code, errnoAfterCall));
}

void SqliteDatabase::exec(const QString &sql)
{
    char *error = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    errno = 0;
    const int rc = sqlite3_exec(_handle, utf8.constData(), nullptr, nullptr, &error);
    const int execErrno = errno;
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : sqlite3_errstr(rc));
        sqlite3_free(error);
        throw SqlError(rc & 0xff, sqlite3_extended_errcode(_handle), message, systemErrnoOf(rc, execErrno));
    }
}

SqlStatement SqliteDatabase::prepare(const QString &sql)
{
    auto idle = _idle.find(sql);
    if (idle != _idle.end()) {
        // The statement leaves _idle while in use, so a nested use of the same SQL compiles its
        // own instead of resetting this one.
        SqlStatement statement(this, sql, idle->stmt, idle->columns);
        _idle.erase(idle);
        return statement;
    }
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(_handle, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
    return SqlStatement(this, sql, stmt, nullptr);
}

void SqliteDatabase::recycle(const QString &sql, sqlite3_stmt *stmt, std::shared_ptr<const QStringList> columns)
{
    // The reset ends a read that stopped early, as in queryOne, so that it no longer holds its
    // lock; clearing the bindings frees the copied values.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    // Nested uses can bring back two statements with the same text: the first fills the slot and
    // the second is finalized. At the limit no older statement is evicted.
    if (_idle.contains(sql) || _idle.size() >= idleStatementLimit) {
        sqlite3_finalize(stmt);
        return;
    }
    _idle.insert(sql, IdleStatement{stmt, std::move(columns)});
}

SqlRows SqliteDatabase::query(const QString &sql, const QVariantList &params)
{
    SqlStatement statement = prepare(sql);
    statement.bind(params);
    SqlRows rows;
    while (statement.next())
        rows.push_back(statement.row());
    return rows;
}

std::optional<SqlRow> SqliteDatabase::queryOne(const QString &sql, const QVariantList &params)
{
    SqlStatement statement = prepare(sql);
    statement.bind(params);
    if (!statement.next())
        return std::nullopt;
    return statement.row();
}

QVariant SqliteDatabase::scalar(const QString &sql, const QVariantList &params)
{
    SqlStatement statement = prepare(sql);
    statement.bind(params);
    return statement.next() ? statement.value(0) : QVariant();
}

qint64 SqliteDatabase::execute(const QString &sql, const QVariantList &params)
{
    SqlStatement statement = prepare(sql);
    statement.bind(params);
    while (statement.next()) {
    }
    // SQLite keeps the count of the last INSERT, UPDATE or DELETE, so after any other kind of
    // statement this is an earlier count.
    return changes();
}

qint64 SqliteDatabase::insert(const QString &table, const SqlFields &fields, SqlConflict conflict)
{
    // Written straight into one text: the import inserts thousands of rows through here.
    QString sql = QStringLiteral("INSERT") + conflictClause(conflict) + QStringLiteral(" INTO ") + table
                  + QStringLiteral(" (");
    QString placeholders;
    QVariantList values;
    values.reserve(fields.size());
    // Table and column names enter the SQL as they are, so they must come from the code; values
    // are only bound. Fields a and b give "(a,b) VALUES (?,?)".
    for (const auto &[column, value] : fields) {
        if (!values.isEmpty()) {
            sql += QLatin1Char(',');
            placeholders += QLatin1Char(',');
        }
        sql += column;
        placeholders += QLatin1Char('?');
        values << value;
    }
    sql += QStringLiteral(") VALUES (") + placeholders + QLatin1Char(')');
    execute(sql, values);
    // When SqlConflict::ignore skips the row, this is still the id of an earlier insert; changes()
    // is 0 then.
    return lastInsertId();
}

qint64 SqliteDatabase::lastInsertId() const
{
    return sqlite3_last_insert_rowid(_handle);
}

qint64 SqliteDatabase::changes() const
{
    return sqlite3_changes64(_handle);
}

bool SqliteDatabase::inTransaction() const
{
    return sqlite3_get_autocommit(_handle) == 0;
}

bool SqliteDatabase::isReadOnly() const
{
    // open asks for write access, but SQLite falls back to read-only for a file the system will
    // not let it write, and this tells the two apart.
    return sqlite3_db_readonly(_handle, "main") == 1;
}

void SqliteDatabase::backupInto(SqliteDatabase &target, const std::function<void(qint64, qint64)> &progress)
{
    sqlite3_backup *backup = sqlite3_backup_init(target._handle, "main", _handle, "main");
    // sqlite3_backup_init leaves its error in the target connection, not in the source.
    if (!backup)
        target.fail(sqlite3_errcode(target._handle));
    const qint64 pageSize = qMax<qint64>(1, scalar(QStringLiteral("PRAGMA page_size")).toLongLong());
    constexpr int pagesPerStep = 1024;
    int rc = SQLITE_OK;
    int stepErrno = 0;
    do {
        errno = 0;
        rc = sqlite3_backup_step(backup, pagesPerStep);
        stepErrno = errno;
        if (progress && (rc == SQLITE_OK || rc == SQLITE_DONE)) {
            // With 4096-byte pages, 3000 in all and 1976 remaining, progress gets 4194304 of
            // 12288000 bytes.
            const qint64 total = qint64(sqlite3_backup_pagecount(backup)) * pageSize;
            progress(total - qint64(sqlite3_backup_remaining(backup)) * pageSize, total);
        }
    } while (rc == SQLITE_OK);
    // The copy is private to this connection: a busy or locked step is a failure, not a wait.
    const int finished = sqlite3_backup_finish(backup);
    // sqlite3_backup_finish returns SQLITE_OK after a busy or locked step, so the step's own code
    // is reported then.
    if (rc != SQLITE_DONE)
        target.fail(finished != SQLITE_OK ? finished : rc, stepErrno);
}

int SqliteDatabase::userVersion()
{
    return int(scalar(QStringLiteral("PRAGMA user_version")).toLongLong());
}

void SqliteDatabase::setUserVersion(int version)
{
    // A pragma takes no bound value; the number is formatted from an int.
    exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}
