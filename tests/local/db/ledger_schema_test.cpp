/*
 * Checks that a ledger file reaches the same layout whether it is new or comes from an older
 * version, and that the rows it held are kept and converted. names() and layout() turn the schema
 * into text lists that can be compared directly, with the fixture's db as the fresh file to
 * compare against. The migration tests build an old file with fileAtVersion(), write rows in raw
 * SQL inside an inner block so that the handle is gone at its end, and then open the same path
 * with openLedgerDatabase(), which migrates it. The remaining tests cover a failed migration, a
 * file newer than the code, column defaults, uniqueness rules and connection settings.
 */
#include "local/db/ledger_schema.h"
#include "local/db/sql_error.h"
#include "local/db/sqlite_database.h"
#include "local/trash/voucher_trash.h"
#include "support/qt_printers.h"
#include "support/temp_ledger.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Must stay in byte order, because it is compared as it stands with names(), which sorts by name:
// "local_voucher_entries" comes before "local_vouchers" since '_' sorts before 's'.
const QStringList expectedTables = {
    "local_asset_depreciations", "local_audit_logs",     "local_bank_flows",       "local_bank_receipts",
    "local_base_subjects",       "local_companies",      "local_company_subjects", "local_declare_partners",
    "local_declare_reports",     "local_fixed_assets",   "local_flow_bookings",    "local_iit_employees",
    "local_invoices",            "local_open_item_payments",
    "local_open_items",          "local_opening_balances", "local_periods",        "local_posting_tasks",
    "local_todos",               "local_voucher_entries", "local_vouchers",        "local_year_closes",
};

// The 22 indexes of the file format, and those the books need on voucher lines by subject code, on
// vouchers and flows by posting id, on the waiting outflows, on the live vouchers' list, on the
// bookings by item and on the log's deleted flows.
const QStringList expectedIndexes = {
    "idx_asset_depr_tax_period",   "idx_audit_logs_tax_time",   "idx_audit_logs_target",
    "idx_bank_flows_tax_date",     "idx_bank_receipts_tax_date", "idx_bank_receipts_tax_period",
    "idx_base_subjects_standard",  "idx_company_subjects_tax",  "idx_declare_partners_tax",
    "idx_declare_reports_tax_period", "idx_fixed_assets_tax",   "idx_iit_employees_tax_period",
    "idx_invoices_tax_date",       "idx_invoices_tax_period",   "idx_open_items_posting",
    "idx_open_items_tax_status",   "idx_opening_balances_tax",  "idx_posting_tax_file_hash",
    "idx_voucher_entries_tax_class", "idx_voucher_entries_vid", "idx_vouchers_tax_period",
    "idx_vouchers_tax_posting",    "idx_bank_flows_tax_posting", "idx_bank_flows_waiting",
    "idx_vouchers_live_list",      "idx_flow_bookings_flow",    "idx_flow_bookings_voucher",
    "idx_flow_bookings_item",      "idx_audit_logs_flow_deletions",
};

// Leaves out SQLite's own objects, such as the sqlite_autoindex_ entries behind UNIQUE
// constraints, so the result holds the names that the schema itself declares.
QStringList names(SqliteDatabase &db, const char *type)
{
    QStringList result;
    for (const SqlRow &row : db.query("SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%' "
                                      "ORDER BY name",
                                      {QString::fromLatin1(type)}))
        result << row.text("name");
    return result;
}

// Every table's columns with type, constraint and default, and every index's SQL: the layout.
QStringList layout(SqliteDatabase &db)
{
    // Columns are listed in table order, so layouts are equal only if the order matches too. ALTER
    // TABLE ADD COLUMN appends at the end, so a column added by a migration has to stand in that
    // same place in a new file.
    QStringList lines;
    for (const QString &table : names(db, "table")) {
        for (const SqlRow &column : db.query("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)", {table}))
            lines << table + ": " + column.text("name") + " " + column.text("type") + " nn=" + column.text("notnull")
                    + " default=" + column.text("dflt_value") + " pk=" + column.text("pk");
    }
    // Automatic indexes have no SQL text and are skipped. The others are compared by their stored
    // CREATE INDEX text, so even a different spelling of the same index shows up as a difference.
    for (const SqlRow &row : db.query("SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name"))
        lines << row.text("sql");
    return lines;
}

// A file as an older build left it: the first steps only, and their version.
std::unique_ptr<SqliteDatabase> fileAtVersion(const QString &path, int version)
{
    // Opens the file through SqliteDatabase, since openLedgerDatabase() would bring it to the
    // current version at once. The steps run in ascending order because later ones build on the
    // tables of earlier ones.
    auto db = SqliteDatabase::open(path);
    for (int step = 1; step <= version; ++step)
        LedgerSchema::runStep(*db, step);
    // The stored version tells the later migration where to resume: a file marked 5 goes on with
    // step 6.
    db->setUserVersion(version);
    return db;
}

} // namespace

// Adds nothing to its base; the tests use db, an open ledger at the current version, and dir,
// where they place further files.
class LedgerSchemaTest : public TempLedgerTest {};

TEST_F(LedgerSchemaTest, NewFileHasEveryTableAndIndexAndNoRows)
{
    EXPECT_EQ(db->userVersion(), LedgerSchema::currentVersion);
    EXPECT_EQ(names(*db, "table"), expectedTables);
    // The expected indexes are grouped by subject rather than sorted, so a copy is sorted to match
    // the order names() returns.
    QStringList indexes = expectedIndexes;
    indexes.sort();
    EXPECT_EQ(names(*db, "index"), indexes);
    // A new file carries no seed rows, so a step that inserts any would fail here.
    for (const QString &table : expectedTables)
        EXPECT_EQ(db->scalar("SELECT count(*) FROM " + table).toLongLong(), 0) << table.toStdString();
    EXPECT_EQ(db->scalar("PRAGMA journal_mode").toString(), QString("wal"));
    EXPECT_EQ(db->scalar("PRAGMA trusted_schema").toLongLong(), 0);
}

TEST_F(LedgerSchemaTest, OlderFilesMigrateStepByStepToTheSameLayout)
{
    // Taken once from the fixture's new file; each migrated file below has to match it line for
    // line.
    const QStringList fresh = layout(*db);
    for (int version : {1, 2, 5, 9, 12, 16, 19, 20, 21}) {
        const QString path = dir.filePath(QStringLiteral("v%1.db").arg(version));
        {
            // The row makes the migration work on a table that is not empty. Its three columns
            // have to exist from step 1 on, because the loop starts with version 1.
            auto old = fileAtVersion(path, version);
            old->execute("INSERT INTO local_companies (tax_id, company_name, created_at) VALUES ('T1', 'A', 'now')");
        }
        auto migrated = openLedgerDatabase(path);
        EXPECT_EQ(migrated->userVersion(), LedgerSchema::currentVersion) << version;
        EXPECT_EQ(layout(*migrated), fresh) << version;
        // Columns added after the row was written take their defaults on it.
        const SqlRow company = *migrated->queryOne("SELECT * FROM local_companies");
        EXPECT_EQ(company.value("tax_login_password"), QVariant(QString())) << version;
        EXPECT_EQ(company.value("is_zero"), QVariant(qint64(0))) << version;
        EXPECT_EQ(company.value("legal_mobile"), QVariant(QString())) << version;
    }
}

TEST_F(LedgerSchemaTest, TheLinesCodeIndexOfAnOlderBuildIsWidenedAndKeepsTheLines)
{
    const QString path = dir.filePath(QStringLiteral("narrow.db"));
    {
        auto old = fileAtVersion(path, 20);
        // Has no IF NOT EXISTS, so it would fail if steps 1 to 20 already made an index of this
        // name.
        old->exec("CREATE INDEX idx_voucher_entries_tax_class ON local_voucher_entries(tax_id, class_id)");
        old->execute("INSERT INTO local_voucher_entries (voucher_id, tax_id, line_no, class_id, class_name, class_side, amount)"
                     " VALUES (1, 'T', 1, '1002', '银行存款', 0, '5')");
    }
    auto opened = openLedgerDatabase(path);
    // Captures the opened pointer by reference, so the same lambda reads the second connection
    // after the file is opened again. Sorting by seqno gives the order of the columns within the
    // index, which decides the lookups it can serve.
    const auto columns = [&] {
        QStringList names;
        for (const SqlRow &row : opened->query("SELECT name FROM pragma_index_info('idx_voucher_entries_tax_class') ORDER BY seqno"))
            names << row.text("name");
        return names;
    };
    EXPECT_EQ(columns(), QStringList({"tax_id", "class_id", "class_name", "voucher_id"}));
    EXPECT_EQ(layout(*opened), layout(*db));
    EXPECT_EQ(opened->scalar("SELECT count(*) FROM local_voucher_entries WHERE tax_id = 'T' AND class_id = '1002'").toLongLong(), 1);

    // Opened again, the index is left as it is.
    const qint64 indexRoot = opened->scalar("SELECT rootpage FROM sqlite_master WHERE name = 'idx_voucher_entries_tax_class'").toLongLong();
    // Lets go of the first connection before the next line. Without it the second would be opened
    // while the first was still open, as the right side of the assignment runs first.
    opened.reset();
    opened = openLedgerDatabase(path);
    // The SQL text would read the same after a rebuild, so the index's root page in the file is
    // compared instead.
    EXPECT_EQ(opened->scalar("SELECT rootpage FROM sqlite_master WHERE name = 'idx_voucher_entries_tax_class'").toLongLong(), indexRoot);
    EXPECT_EQ(columns(), QStringList({"tax_id", "class_id", "class_name", "voucher_id"}));
}

// An older build's file: what books each flow was only its link and the write-offs' audit rows, and
// two imports of a task were told apart by their vouchers' timestamps. Both are filled once.
TEST_F(LedgerSchemaTest, AnOlderFilesWriteOffsAndImportsAreFilledIntoTheirRecords)
{
    const QString path = dir.filePath(QStringLiteral("v20.db"));
    {
        auto old = fileAtVersion(path, 20);
        // The id serves as the voucher number too, which keeps the numbers distinct within the one
        // company and period.
        const auto voucher = [&](int id, QString postingId, QString createdAt) {
            old->execute("INSERT INTO local_vouchers (id, tax_id, period, voucher_no, date_record, posting_id, created_at)"
                         " VALUES (?, 'T', '2024-03', ?, '2024-03-31', ?, ?)",
                         {id, id, postingId, createdAt});
        };
        voucher(1, "P-1#A", "2024-04-01T10:00:00.000");
        voucher(2, "P-1#BF1", "2024-04-01T10:00:00.000");
        voucher(3, "P-1#A", "2024-04-02T09:00:00.000");
        voucher(4, "P-2", "2024-04-01T10:00:00.000"); // another task, same moment
        // With an empty posting id these vouchers belong to no import, and their import_id is
        // expected to stay NULL.
        for (int id : {5, 6, 7})
            voucher(id, "", "2024-04-03T00:00:00.000");
        // Imported twice within one timestamp: a group written again starts another import.
        voucher(8, "P-3#A", "2024-04-04T00:00:00.000");
        voucher(9, "P-3#A", "2024-04-04T00:00:00.000");
        // Moved to the bin by the older build, which kept what it paid.
        old->execute("UPDATE local_vouchers SET voided = 1, deleted_at = '2024-04-05T00:00:00.000' WHERE id = 5");
        // Item 10 starts fully paid: amount 600, remaining 0, status 2. Items 11 to 13, named in
        // the log rows below, have no row of their own.
        old->execute("INSERT INTO local_open_items (id, tax_id, item_type, class_id, amount, remaining, period, status,"
                     " created_at, updated_at) VALUES (10, 'T', 'vat', '2221002', 600, 0, '2024-02', 2, 'now', 'now')");
        const auto flow = [&](int id, double amount, QVariant voucherId) {
            old->execute("INSERT INTO local_bank_flows (id, tax_id, trade_date, direction, amount, voucher_id, created_at)"
                         " VALUES (?, 'T', '2024-03-10', 2, ?, ?, 'now')",
                         {id, amount, voucherId});
        };
        flow(1, 500, 2);
        flow(2, 1000, 7); // 600 and 300 written off, the 100 left booked to non-operating expense
        flow(3, 200, 4); // its write-off's voucher deleted for good, then booked by another task
        // The item goes into target_id, while the flow, the amount and the voucher stand only in
        // the summary text, so the migration has to read them from there.
        const auto audit = [&](QString summary, QString item, QString action = "bank_flow_writeoff") {
            old->execute("INSERT INTO local_audit_logs (tax_id, action, target_type, target_id, summary, created_at)"
                         " VALUES ('T', ?, 'open_item', ?, ?, 'now')",
                         {action, item, summary});
        };
        audit("流水#2 核销 增值税 600.00 → 凭证#5", "10");
        audit("流水#2 核销 附加税 300.00 → 凭证#6", "11");
        // Voucher 99 does not exist, so this entry yields no booking and the whole 200 of flow 3
        // goes to voucher 4, its present link.
        audit("流水#3 核销 个人所得税 200.00 → 凭证#99", "12");
        // Names an existing flow and voucher but has another action, so it must not count as a
        // write-off: flow 1 keeps a booking without an item.
        audit("流水#1 核销 增值税 500.00 → 凭证#2", "13", "voucher_restore");
    }
    auto opened = openLedgerDatabase(path);
    QStringList bookings;
    for (const SqlRow &row : opened->query("SELECT * FROM local_flow_bookings ORDER BY id"))
        bookings << QStringLiteral("flow %1 voucher %2 item %3 %4 counted %5")
                        .arg(row.text("flow_id"), row.text("voucher_id"), row.isNull("item_id") ? "-" : row.text("item_id"))
                        .arg(row.real("amount"), 0, 'f', 2)
                        .arg(row.text("counted"));
    // Write-offs come first, in log order, then one booking per linked flow for what is left: flow
    // 2 has 1000 - 600 - 300 = 100 for voucher 7. The binned voucher 5 has counted 0, yet its 600
    // is still taken off that remainder.
    EXPECT_EQ(bookings, QStringList({"flow 2 voucher 5 item 10 600.00 counted 0", "flow 2 voucher 6 item 11 300.00 counted 1",
                                     "flow 1 voucher 2 item - 500.00 counted 1", "flow 2 voucher 7 item - 100.00 counted 1",
                                     "flow 3 voucher 4 item - 200.00 counted 1"}));
    QStringList imports;
    for (const SqlRow &row : opened->query("SELECT id, import_id FROM local_vouchers ORDER BY id"))
        imports << row.text("id") + ":" + (row.isNull("import_id") ? "-" : row.text("import_id"));
    // An import takes the id of its first voucher. Vouchers 1 and 2 share task P-1 and a
    // timestamp, so both get 1; voucher 3 has a later time, and voucher 9 repeats group A of P-3,
    // so each starts its own.
    EXPECT_EQ(imports, QStringList({"1:1", "2:1", "3:3", "4:4", "5:-", "6:-", "7:-", "8:8", "9:9"}));

    // The binned write-off gives back what it paid as the bin does now, and its flow waits for it;
    // deleted for good, it gives nothing back a second time.
    const auto vatItemAndFlow = [&] {
        // COALESCE is needed because joining a NULL voucher_id with || would make the whole string
        // NULL.
        return opened->scalar("SELECT i.remaining || ' ' || i.status || ' ' || COALESCE(f.voucher_id, '-') FROM local_open_items i,"
                              " local_bank_flows f WHERE i.id = 10 AND f.id = 2").toString();
    };
    // The 600 is back on item 10, its status went from 2 to 0, and flow 2 has lost its link to
    // voucher 7.
    EXPECT_EQ(vatItemAndFlow(), QString("600.0 0 -"));
    // Giving the amount back again would raise the remainder to 1200; the booking of voucher 5 has
    // to go along with the voucher.
    VoucherTrash::purge(*opened, "会计", 5);
    EXPECT_EQ(vatItemAndFlow(), QString("600.0 0 -"));
    EXPECT_EQ(opened->scalar("SELECT COUNT(*) FROM local_flow_bookings WHERE voucher_id = 5").toLongLong(), 0);
}

TEST_F(LedgerSchemaTest, FailedMigrationRollsBackEveryStepAndTheVersion)
{
    const QString path = dir.filePath("broken.db");
    {
        // A file whose version is lower than the columns it has: step 6 cannot add its column.
        auto old = fileAtVersion(path, 5);
        // Step 6 then stops with a duplicate column error, which openLedgerDatabase() passes on as
        // SqlError.
        old->exec("ALTER TABLE local_companies ADD COLUMN personal_tax_password TEXT DEFAULT ''");
    }
    EXPECT_THROW(openLedgerDatabase(path), SqlError);

    // Opened without migrating, because openLedgerDatabase() would run into the same error again.
    auto reopened = SqliteDatabase::open(path);
    EXPECT_EQ(reopened->userVersion(), 5);
    // This table and the tax_login_password column both belong to the current layout but not to
    // version 5, so either one being present would mean that part of the migration stayed.
    // personal_tax_password proves nothing here, as the test added it itself.
    EXPECT_FALSE(names(*reopened, "table").contains("local_year_closes"));
    const auto columns = reopened->query("SELECT name FROM pragma_table_info('local_companies') WHERE name = 'tax_login_password'");
    EXPECT_TRUE(columns.empty());
}

TEST_F(LedgerSchemaTest, NewerFilesAreLeftAsTheyAre)
{
    const QString path = dir.filePath("newer.db");
    {
        auto newer = SqliteDatabase::open(path);
        // The file has none of the ledger's tables, so any migration step that created one would
        // show in the list of names below.
        newer->exec("CREATE TABLE local_future (x TEXT)");
        newer->setUserVersion(LedgerSchema::currentVersion + 1);
    }
    auto opened = openLedgerDatabase(path);
    EXPECT_EQ(opened->userVersion(), LedgerSchema::currentVersion + 1);
    EXPECT_EQ(names(*opened, "table"), QStringList({"local_future"}));
}

TEST_F(LedgerSchemaTest, DefaultsAndUniquenessRules)
{
    // Leaves out voucher_word so that its default applies. The reads in this test need no WHERE,
    // since each table holds just the one row inserted here.
    db->execute("INSERT INTO local_vouchers (tax_id, period, voucher_no, date_record, created_at) "
                "VALUES ('T', '2024-01', 1, '2024-01-02', 'now')");
    EXPECT_EQ(db->scalar("SELECT voucher_word FROM local_vouchers").toString(), QStringLiteral("记"));
    // Differs from the first voucher in its date alone; the same company, period and number are
    // enough for a refusal.
    EXPECT_THROW(db->execute("INSERT INTO local_vouchers (tax_id, period, voucher_no, date_record, created_at) "
                             "VALUES ('T', '2024-01', 1, '2024-01-03', 'now')"),
                 SqlError);

    db->execute("INSERT INTO local_fixed_assets (tax_id, asset_no, name, category_id, category_label, original_value, "
                "useful_years, start_use_date, asset_class_id, asset_class_name, expense_class_id, expense_class_name, "
                "created_at) VALUES ('T', 'A1', 'pc', 'electronics', 'e', 1000, 3, '2024-01-01', '1601', 'f', '5602', 'g', 'now')");
    const SqlRow asset = *db->queryOne("SELECT * FROM local_fixed_assets");
    EXPECT_DOUBLE_EQ(asset.real("residual_rate"), 0.05);
    EXPECT_EQ(asset.text("accum_class_id"), QString("1602"));
    EXPECT_EQ(asset.text("accum_class_name"), QStringLiteral("累计折旧"));
    EXPECT_EQ(asset.text("status"), QString("active"));

    db->execute("INSERT INTO local_asset_depreciations (tax_id, asset_id, period, amount, voucher_id, created_at) "
                "VALUES ('T', 1, '2024-02', 10, 1, 'now')");
    // The amount and the voucher differ, so the refusal rests on the asset and period: an asset is
    // depreciated once a month.
    EXPECT_THROW(db->execute("INSERT INTO local_asset_depreciations (tax_id, asset_id, period, amount, voucher_id, created_at) "
                             "VALUES ('T', 1, '2024-02', 11, 2, 'now')"),
                 SqlError);

    db->execute("INSERT INTO local_iit_employees (tax_id, period, xm, zzhm) VALUES ('T', '2024-01', 'x', '1')");
    const SqlRow person = *db->queryOne("SELECT * FROM local_iit_employees");
    EXPECT_EQ(person.text("zzlx"), QStringLiteral("居民身份证"));
    EXPECT_EQ(person.text("sfgy"), QStringLiteral("雇员"));
    EXPECT_EQ(person.text("source"), QString("manual"));
    EXPECT_EQ(person.text("role"), QString("employee"));

    db->execute("INSERT INTO local_declare_partners (tax_id, name, sfz) VALUES ('T', 'x', '1')");
    EXPECT_EQ(db->scalar("SELECT position FROM local_declare_partners").toString(), QStringLiteral("合伙人"));
    db->execute("INSERT INTO local_bank_receipts (tax_id, period, trade_date, created_at) VALUES ('T', '2024-01', '2024-01-01', 'now')");
    EXPECT_EQ(db->scalar("SELECT direction FROM local_bank_receipts").toLongLong(), 2);

    db->execute("INSERT INTO local_company_subjects (tax_id, class_id, class_level) VALUES ('T', '1001', 1)");
    EXPECT_THROW(db->execute("INSERT INTO local_company_subjects (tax_id, class_id, class_level) VALUES ('T', '1001', 1)"),
                 SqlError);
}

TEST_F(LedgerSchemaTest, ConnectionsAreDefensive)
{
    // Defensive mode refuses to let SQL rewrite the schema table directly.
    db->exec("PRAGMA writable_schema = ON");
    EXPECT_THROW(db->execute("UPDATE sqlite_master SET sql = 'x' WHERE name = 'local_todos'"), SqlError);
}
