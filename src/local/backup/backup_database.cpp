#include "local/backup/backup_database.h"

#include "local/db/ledger_file_check.h"
#include "local/db/ledger_schema.h"
#include "local/ledger_files.h"
#include "local/db/sqlite_database.h"
#include "util/user_error.h"

#include <array>
#include <memory>

namespace {

// The tables that hold rows of one company, in the order they are filtered. The chart of accounts
// (local_base_subjects) is shared by all companies and stays whole.
constexpr std::array<const char *, 21> companyTables = {
    "local_companies",        "local_todos",           "local_posting_tasks",       "local_vouchers",
    "local_voucher_entries",  "local_periods",         "local_bank_flows",          "local_audit_logs",
    "local_invoices",         "local_year_closes",     "local_fixed_assets",        "local_asset_depreciations",
    "local_bank_receipts",    "local_company_subjects", "local_open_items",         "local_opening_balances",
    "local_declare_reports",  "local_iit_employees",   "local_declare_partners",    "local_flow_bookings",
    "local_open_item_payments",
};

// Columns where files of older versions kept the companies' passwords.
constexpr std::array<const char *, 3> passwordColumns = {
    "tax_login_password", "personal_tax_password", "business_login_password"};

bool backupTableExists(SqliteDatabase &db, const QString &table)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_schema WHERE type = 'table' AND name = ?"), {table})
               .toLongLong() > 0;
}

bool backupColumnExists(SqliteDatabase &db, const QString &table, const QString &column)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = ?"), {table, column})
               .toLongLong() > 0;
}

} // namespace

void BackupDatabase::prepareStagedCopy(const QString &path, const QString &taxId)
{
    std::unique_ptr<SqliteDatabase> db = SqliteDatabase::open(path);
    // One file without a write-ahead log beside it, and freed pages zeroed, so deleted text is gone.
    db->scalar(QStringLiteral("PRAGMA journal_mode = DELETE"));
    db->exec(QStringLiteral("PRAGMA secure_delete = ON"));
    db->exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    const QString companies = QStringLiteral("local_companies");
    if (backupTableExists(*db, companies)) {
        for (const char *column : passwordColumns) {
            // Names from the fixed list above only.
            if (backupColumnExists(*db, companies, QLatin1String(column)))
                db->execute(QStringLiteral("UPDATE local_companies SET %1 = '' WHERE %1 IS NOT NULL AND %1 != ''")
                                .arg(QLatin1String(column)));
        }
    }
    if (taxId.isEmpty())
        return;
    for (const char *table : companyTables) {
        if (!backupTableExists(*db, QLatin1String(table)))
            continue;
        db->execute(QStringLiteral("DELETE FROM %1 WHERE tax_id != ?").arg(QLatin1String(table)), {taxId});
    }
    db->exec(QStringLiteral("VACUUM"));
}

void BackupDatabase::checkUnpackedCopy(const QString &path)
{
    const QString damaged = QStringLiteral("账套数据库校验失败，备份可能已损坏");
    std::unique_ptr<SqliteDatabase> db;
    try {
        db = SqliteDatabase::open(path);
        const SqlRows rows = db->query(QStringLiteral("PRAGMA integrity_check"));
        if (rows.size() != 1 || rows.front().text(QStringLiteral("integrity_check")) != QLatin1String("ok"))
            throw UserError(damaged);
    } catch (const UserError &) {
        throw;
    } catch (const std::exception &) {
        throw UserError(damaged);
    }
    // What opening the books would refuse (triggers or views of its own, another program's file) is
    // refused now, before the live books are touched.
    LedgerFileCheck::accept(*db);
}

int BackupDatabase::prepareRestoredCopy(const QString &path, const QString &attachmentsRoot)
{
    std::unique_ptr<SqliteDatabase> db = openLedgerDatabase(path);
    const int remapped = LedgerFiles::remapStoredAttachmentPaths(*db, attachmentsRoot);
    // All of it in the main file, so that the file alone is the restored books.
    db->scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    return remapped;
}
