/*
 * Reads and writes the rows of local_companies and counts the open work of a company.
 * passwordColumns is the shared list behind the password handling: upsert blanks those columns,
 * passwordsInColumns collects text still held in them, and clearMovedPasswords erases it once it
 * has been moved. For such a move the order is collect, store elsewhere, then clear, because
 * clearing destroys the copy in the table.
 */
#include "local/companies/company_rows.h"

#include "local/db/sql_transaction.h"
#include "local/db/sqlite_database.h"
#include "util/local_timestamp.h"

namespace CompanyRows {

// CompanyCredentials builds its store keys from these names, so renaming one would change both the
// SQL column and the entry under which a password is looked up.
const QStringList &passwordColumns()
{
    static const QStringList columns = {QStringLiteral("tax_login_password"), QStringLiteral("personal_tax_password"),
                                        QStringLiteral("business_login_password")};
    return columns;
}

SqlRows list(SqliteDatabase &db, const QString &keyword)
{
    if (keyword.trimmed().isEmpty())
        return db.query(QStringLiteral("SELECT * FROM local_companies ORDER BY company_name COLLATE NOCASE"));
    const QString pattern = u'%' + keyword + u'%';
    return db.query(QStringLiteral("SELECT * FROM local_companies WHERE company_name LIKE ? OR tax_id LIKE ? "
                                   "ORDER BY company_name COLLATE NOCASE"),
                    {pattern, pattern});
}

std::optional<SqlRow> find(SqliteDatabase &db, const QString &taxId)
{
    return db.queryOne(QStringLiteral("SELECT * FROM local_companies WHERE tax_id = ? LIMIT 1"), {taxId});
}

// The insert replaces the whole row, so stored must be the company's present row whenever there is
// one. Passing none for an existing company would blank each omitted field and restart created_at.
// Text still in the password columns is lost here, so it has to be moved beforehand.
void upsert(SqliteDatabase &db, const CompanyUpsert &fields, const std::optional<SqlRow> &stored)
{
    // An omitted value keeps the stored text, while a given empty text overwrites it; a new
    // company gets empty text for what is omitted.
    const auto textOf = [&](const char *column, const std::optional<QString> &given) -> QVariant {
        if (given)
            return *given;
        return stored ? stored->text(QLatin1String(column)) : QString();
    };
    const qint64 isZero = fields.isZero ? *fields.isZero : (stored ? stored->integer(QStringLiteral("is_zero")) : 0);
    // The creation time is carried over from the stored row, as replacing would otherwise make an
    // edited company look new.
    const QString createdAt = stored ? stored->text(QStringLiteral("created_at")) : localTimestampNow();

    SqlFields row = {
        {QStringLiteral("tax_id"), fields.taxId.trimmed()},
        {QStringLiteral("company_name"), fields.companyName.trimmed()},
        {QStringLiteral("tax_type"), textOf("tax_type", fields.taxType)},
        {QStringLiteral("company_person"), textOf("company_person", fields.companyPerson)},
        {QStringLiteral("company_industry"), textOf("company_industry", fields.companyIndustry)},
        {QStringLiteral("accounting_standard"), textOf("accounting_standard", fields.accountingStandard)},
        {QStringLiteral("enable_period"), textOf("enable_period", fields.enablePeriod)},
        {QStringLiteral("created_at"), createdAt},
        {QStringLiteral("is_zero"), isZero},
        {QStringLiteral("legal_id_no"), textOf("legal_id_no", fields.legalIdNo)},
        {QStringLiteral("legal_mobile"), textOf("legal_mobile", fields.legalMobile)},
        {QStringLiteral("legal_hire_date"), textOf("legal_hire_date", fields.legalHireDate)},
    };
    for (const QString &column : passwordColumns())
        row.append({column, QString()});
    db.insert(QStringLiteral("local_companies"), row, SqlConflict::replace);
}

// One transaction covers both deletes, so no to-do rows are left behind for a company that is
// gone. Passwords in the secure store are not touched here; CompanyCredentials::removeAll deals
// with those.
void remove(SqliteDatabase &db, const QString &taxId)
{
    inTransaction(db, [&] {
        db.execute(QStringLiteral("DELETE FROM local_companies WHERE tax_id = ?"), {taxId});
        db.execute(QStringLiteral("DELETE FROM local_todos WHERE tax_id = ?"), {taxId});
    });
}

QList<QPair<QString, QString>> passwordsInColumns(const SqlRow &row)
{
    QList<QPair<QString, QString>> found;
    for (const QString &column : passwordColumns()) {
        const QString value = row.text(column);
        if (!value.isEmpty())
            found.append({column, value});
    }
    return found;
}

// Expects the passwords to be in the secure store already. An empty list returns at once, without
// a transaction or a checkpoint.
void clearMovedPasswords(SqliteDatabase &db, const QString &taxId, const QList<QPair<QString, QString>> &moved)
{
    if (moved.isEmpty())
        return;
    inTransaction(db, [&] {
        for (const auto &[column, value] : moved) {
            // The column name comes from passwordColumns(), never from outside.
            if (!passwordColumns().contains(column))
                continue;
            // A column name cannot be bound as a parameter, so it is put into the text, and the
            // check above limits it to known names. Comparing the old value means that a password
            // changed since it was read stays in place.
            db.execute(QStringLiteral("UPDATE local_companies SET %1 = '' WHERE tax_id = ? AND %1 = ?").arg(column),
                       {taxId, value});
        }
    });
    // secure_delete zeroes the freed bytes of the page; the checkpoint puts that page into the file and
    // empties the log, which may still hold frames with the old text.
    if (!db.inTransaction()) {
        // This has to wait until the transaction has ended, since SQLite cannot checkpoint a log
        // from inside a write transaction. When the caller has its own transaction open, the step
        // is left out.
        try {
            db.scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        } catch (const std::exception &) {
            // A reader holding the log only delays this; the next checkpoint does it.
        }
    }
}

qint64 countPendingPostingTasks(SqliteDatabase &db, const QString &taxId)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM local_posting_tasks WHERE tax_id = ? AND status IN (0, 1)"),
                     {taxId})
        .toLongLong();
}

qint64 countUnauditedVouchers(SqliteDatabase &db, const QString &taxId, const QString &period)
{
    QString sql = QStringLiteral("SELECT COUNT(*) FROM local_vouchers WHERE tax_id = ? AND voided = 0 AND audit_status = 0");
    QVariantList params = {taxId};
    // The condition and its parameter are added together, so that the placeholders and the bound
    // values stay in step.
    if (!period.isEmpty()) {
        sql += QStringLiteral(" AND period = ?");
        params << period;
    }
    return db.scalar(sql, params).toLongLong();
}

} // namespace CompanyRows
