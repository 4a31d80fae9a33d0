#pragma once

#include "local/companies/company_upsert.h"
#include "local/db/sql_row.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

class SqliteDatabase;

// The rows of local_companies, one per client company keyed by its tax id. The three password
// columns are kept empty: the passwords live in the secure store (see CompanyCredentials).
namespace CompanyRows {

// The three password columns, which are also the kinds of a company's credentials.
const QStringList &passwordColumns();

// Every row, or those whose name or tax id contains the keyword (LIKE, ASCII case ignored) when
// the trimmed keyword is not empty; by name, ASCII case ignored.
SqlRows list(SqliteDatabase &db, const QString &keyword = {});
// The row whose tax id equals the text exactly.
std::optional<SqlRow> find(SqliteDatabase &db, const QString &taxId);

// Adds the company or replaces its row (tax id and name trimmed), with the password columns empty;
// the passwords of fields are not written here.
// A stored is_zero that is not a number fails with RowFormatError when the value is omitted.
void upsert(SqliteDatabase &db, const CompanyUpsert &fields, const std::optional<SqlRow> &stored);

// Deletes the company's row and its to-do rows; its books stay.
void remove(SqliteDatabase &db, const QString &taxId);

// The password columns of a row that still hold text: (column, value).
QList<QPair<QString, QString>> passwordsInColumns(const SqlRow &row);
// Empties the given password columns of the company, each only while it still holds the value that
// was moved, then merges the write-ahead log so the old text is left in neither file.
void clearMovedPasswords(SqliteDatabase &db, const QString &taxId, const QList<QPair<QString, QString>> &moved);

// Posting tasks of the company still in progress (status 0 or 1).
qint64 countPendingPostingTasks(SqliteDatabase &db, const QString &taxId);
// Live, unaudited vouchers of the company, of the period when it is not empty.
qint64 countUnauditedVouchers(SqliteDatabase &db, const QString &taxId, const QString &period = {});

} // namespace CompanyRows
