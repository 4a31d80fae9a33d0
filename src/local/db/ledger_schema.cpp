#include "local/db/ledger_schema.h"

#include "local/db/ledger_file_check.h"
#include "local/db/ledger_fills.h"
#include "local/db/live_voucher_counts.h"
#include "local/db/open_item_payments.h"
#include "local/db/sql_error.h"
#include "local/db/sql_transaction.h"
#include "local/db/sqlite_database.h"

#include "util/user_error.h"

#include <array>

namespace {

// Every table with CREATE TABLE IF NOT EXISTS and every index with CREATE INDEX IF NOT EXISTS;
// an added column goes to the end of its table.
const std::array<const char *, LedgerSchema::currentVersion> steps = {
    // 1
    R"sql(
CREATE TABLE IF NOT EXISTS local_companies (
  tax_id TEXT PRIMARY KEY,
  company_name TEXT NOT NULL,
  tax_type TEXT DEFAULT '',
  company_person TEXT DEFAULT '',
  company_industry TEXT DEFAULT '',
  accounting_standard TEXT DEFAULT '',
  enable_period TEXT DEFAULT '',
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS local_todos (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  tax_id TEXT NOT NULL,
  company_name TEXT NOT NULL,
  todo_type TEXT NOT NULL,
  count INTEGER NOT NULL DEFAULT 0,
  updated_at TEXT NOT NULL
);
)sql",
    // 2
    R"sql(
CREATE TABLE IF NOT EXISTS local_posting_tasks (
  posting_id TEXT PRIMARY KEY,
  remote_id INTEGER DEFAULT 0,
  tax_id TEXT NOT NULL,
  status INTEGER NOT NULL,
  summary TEXT DEFAULT '',
  error_msg TEXT DEFAULT '',
  balanced INTEGER DEFAULT 0,
  entries_json TEXT DEFAULT '',
  period TEXT DEFAULT '',
  local_voucher_id INTEGER,
  updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS local_vouchers (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  tax_id TEXT NOT NULL,
  period TEXT NOT NULL,
  voucher_word TEXT DEFAULT '记',
  voucher_no INTEGER NOT NULL,
  date_record TEXT NOT NULL,
  resume TEXT DEFAULT '',
  posting_id TEXT DEFAULT '',
  audit_status INTEGER DEFAULT 0,
  voided INTEGER DEFAULT 0,
  created_at TEXT NOT NULL,
  UNIQUE(tax_id, period, voucher_word, voucher_no)
);
CREATE TABLE IF NOT EXISTS local_voucher_entries (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  voucher_id INTEGER NOT NULL,
  tax_id TEXT NOT NULL,
  line_no INTEGER NOT NULL,
  class_id TEXT NOT NULL,
  class_name TEXT NOT NULL,
  class_side INTEGER NOT NULL,
  amount TEXT NOT NULL,
  resume TEXT DEFAULT ''
);
CREATE INDEX IF NOT EXISTS idx_vouchers_tax_period ON local_vouchers(tax_id, period);
CREATE INDEX IF NOT EXISTS idx_voucher_entries_vid ON local_voucher_entries(voucher_id);
)sql",
    // 3
    R"sql(
CREATE TABLE IF NOT EXISTS local_periods (
  tax_id TEXT NOT NULL,
  period TEXT NOT NULL,
  closed INTEGER NOT NULL DEFAULT 0,
  carry_voucher_id INTEGER,
  closed_at TEXT DEFAULT '',
  PRIMARY KEY (tax_id, period)
);
CREATE TABLE IF NOT EXISTS local_bank_flows (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  tax_id TEXT NOT NULL,
  trade_date TEXT NOT NULL,
  direction INTEGER NOT NULL,
  amount REAL NOT NULL,
  balance REAL DEFAULT 0,
  counterpart TEXT DEFAULT '',
  resume TEXT DEFAULT '',
  account_no TEXT DEFAULT '',
  voucher_id INTEGER,
  created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_bank_flows_tax_date ON local_bank_flows(tax_id, trade_date DESC);
)sql",
    // 4
    R"sql(
CREATE TABLE IF NOT EXISTS local_audit_logs (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  tax_id TEXT NOT NULL,
  action TEXT NOT NULL,
  target_type TEXT NOT NULL,
  target_id TEXT NOT NULL,
  summary TEXT DEFAULT '',
  detail_json TEXT DEFAULT '',
  operator_name TEXT DEFAULT '',
  created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_audit_logs_tax_time ON local_audit_logs(tax_id, created_at DESC);
CREATE INDEX IF NOT EXISTS idx_audit_logs_target ON local_audit_logs(target_type, target_id);
)sql",
    // 5
    R"sql(
CREATE TABLE IF NOT EXISTS local_invoices (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  tax_id TEXT NOT NULL,
  direction INTEGER NOT NULL,
  period TEXT NOT NULL,
  invoice_date TEXT NOT NULL,
  invoice_no TEXT NOT NULL,
  invoice_code TEXT DEFAULT '',
  counterpart TEXT DEFAULT '',
  amount REAL NOT NULL DEFAULT 0,
  tax_amount REAL NOT NULL DEFAULT 0,
  resume TEXT DEFAULT '',
  voucher_id INTEGER,
  created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_invoices_tax_period ON local_invoices(tax_id, period DESC);
CREATE INDEX IF NOT EXISTS idx_invoices_tax_date ON local_invoices(tax_id, invoice_date DESC);
)sql",
    // 6
    R"sql(
ALTER TABLE local_companies ADD COLUMN tax_login_password TEXT DEFAULT '';
ALTER TABLE local_companies ADD COLUMN personal_tax_password TEXT DEFAULT '';
ALTER TABLE local_companies ADD COLUMN business_login_password TEXT DEFAULT '';
)sql",
    // 7
    R"sql(
ALTER TABLE local_posting_tasks ADD COLUMN source_file_path TEXT DEFAULT '';
ALTER TABLE local_posting_tasks ADD COLUMN source_file_name TEXT DEFAULT '';
ALTER TABLE local_vouchers ADD COLUMN attachment_path TEXT DEFAULT '';
ALTER TABLE local_vouchers ADD COLUMN attachment_name TEXT DEFAULT '';
)sql",
    // 8
    R"sql(
ALTER TABLE local_vouchers ADD COLUMN deleted_at TEXT DEFAULT '';
)sql",
    // 9
    R"sql(
CREATE TABLE IF NOT EXISTS local_year_closes (
  tax_id TEXT NOT NULL,
  year INTEGER NOT NULL,
  closed INTEGER DEFAULT 0,
  carry_voucher_id INTEGER,
  closed_at TEXT DEFAULT '',
  PRIMARY KEY (tax_id, year)
);
)sql",
    // 10
    R"sql(
CREATE TABLE IF NOT EXISTS local_fixed_assets (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  tax_id TEXT NOT NULL,
  asset_no TEXT NOT NULL,
  name TEXT NOT NULL,
  category_id TEXT NOT NULL,
  category_label TEXT NOT NULL,
  original_value REAL NOT NULL,
  residual_rate REAL NOT NULL DEFAULT 0.05,
  useful_years INTEGER NOT NULL,
  start_use_date TEXT NOT NULL,
  asset_class_id TEXT NOT NULL,
  asset_class_name TEXT NOT NULL,
  accum_class_id TEXT NOT NULL DEFAULT '1602',
  accum_class_name TEXT NOT NULL DEFAULT '累计折旧',
  expense_class_id TEXT NOT NULL,
  expense_class_name TEXT NOT NULL,
  accumulated_depreciation REAL NOT NULL DEFAULT 0,
  status TEXT NOT NULL DEFAULT 'active',
  remark TEXT DEFAULT '',
  created_at TEXT NOT NULL,
  UNIQUE(tax_id, asset_no)
);
CREATE INDEX IF NOT EXISTS idx_fixed_assets_tax ON local_fixed_assets(tax_id, status);
CREATE TABLE IF NOT EXISTS local_asset_depreciations (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  tax_id TEXT NOT NULL,
  asset_id INTEGER NOT NULL,
  period TEXT NOT NULL,
  amount REAL NOT NULL,
  voucher_id INTEGER NOT NULL,
  created_at TEXT NOT NULL,
  UNIQUE(tax_id, asset_id, period)
);
CREATE INDEX IF NOT EXISTS idx_asset_depr_tax_period ON local_asset_depreciations(tax_id, period);
)sql",
    // 11
    R"sql(
CREATE TABLE IF NOT EXISTS local_bank_receipts (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  tax_id TEXT NOT NULL,
  period TEXT NOT NULL,
  trade_date TEXT NOT NULL,
  direction INTEGER NOT NULL DEFAULT 2,
  amount REAL NOT NULL DEFAULT 0,
  counterpart TEXT DEFAULT '',
  resume TEXT DEFAULT '',
  account_no TEXT DEFAULT '',
  receipt_no TEXT DEFAULT '',
  file_path TEXT DEFAULT '',
  file_name TEXT DEFAULT '',
  voucher_id INTEGER,
  created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_bank_receipts_tax_period ON local_bank_receipts(tax_id, period DESC);
CREATE INDEX IF NOT EXISTS idx_bank_receipts_tax_date ON local_bank_receipts(tax_id, trade_date DESC);
)sql",
    // 12
    R"sql(
CREATE TABLE IF NOT EXISTS local_base_subjects (
  class_id TEXT PRIMARY KEY,
  class_level INTEGER NOT NULL,
  class_name_one TEXT DEFAULT '',
  class_name_two TEXT DEFAULT '',
  class_name_three TEXT DEFAULT '',
  class_name_four TEXT DEFAULT '',
  class_name_five TEXT DEFAULT '',
  class_side INTEGER NOT NULL DEFAULT 0,
  class_type INTEGER NOT NULL DEFAULT 0,
  standard_type INTEGER NOT NULL DEFAULT 0,
  status INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_base_subjects_standard ON local_base_subjects(standard_type, status);
CREATE TABLE IF NOT EXISTS local_company_subjects (
  tax_id TEXT NOT NULL,
  class_id TEXT NOT NULL,
  class_level INTEGER NOT NULL,
  class_name_one TEXT DEFAULT '',
  class_name_two TEXT DEFAULT '',
  class_name_three TEXT DEFAULT '',
  class_name_four TEXT DEFAULT '',
  class_name_five TEXT DEFAULT '',
  class_side INTEGER NOT NULL DEFAULT 0,
  class_type INTEGER NOT NULL DEFAULT 0,
  status INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (tax_id, class_id)
);
CREATE INDEX IF NOT EXISTS idx_company_subjects_tax ON local_company_subjects(tax_id, status);
)sql",
    // 13
    R"sql(
ALTER TABLE local_posting_tasks ADD COLUMN file_hash TEXT DEFAULT '';
CREATE INDEX IF NOT EXISTS idx_posting_tax_file_hash ON local_posting_tasks(tax_id, file_hash);
)sql",
    // 14
    R"sql(
CREATE TABLE IF NOT EXISTS local_open_items (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  tax_id TEXT NOT NULL,
  item_type TEXT NOT NULL,
  class_id TEXT NOT NULL,
  class_name TEXT DEFAULT '',
  amount REAL NOT NULL,
  remaining REAL NOT NULL,
  period TEXT NOT NULL,
  expect_pay_period TEXT DEFAULT '',
  source_posting_id TEXT DEFAULT '',
  source_voucher_id INTEGER,
  status INTEGER NOT NULL DEFAULT 0,
  counterpart TEXT DEFAULT '',
  resume TEXT DEFAULT '',
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_open_items_tax_status ON local_open_items(tax_id, status, period);
CREATE INDEX IF NOT EXISTS idx_open_items_posting ON local_open_items(source_posting_id);
)sql",
    // 15
    R"sql(
ALTER TABLE local_bank_flows ADD COLUMN match_type TEXT DEFAULT '';
ALTER TABLE local_bank_flows ADD COLUMN need_accrue INTEGER NOT NULL DEFAULT 0;
ALTER TABLE local_bank_flows ADD COLUMN source_posting_id TEXT DEFAULT '';
ALTER TABLE local_posting_tasks ADD COLUMN bank_flows_json TEXT DEFAULT '';
)sql",
    // 16
    R"sql(
CREATE TABLE IF NOT EXISTS local_opening_balances (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  tax_id TEXT NOT NULL,
  class_id TEXT NOT NULL,
  class_name TEXT DEFAULT '',
  debit REAL NOT NULL DEFAULT 0,
  credit REAL NOT NULL DEFAULT 0,
  as_of_period TEXT NOT NULL,
  source_posting_id TEXT DEFAULT '',
  updated_at TEXT DEFAULT '',
  UNIQUE(tax_id, class_id, as_of_period)
);
CREATE INDEX IF NOT EXISTS idx_opening_balances_tax ON local_opening_balances(tax_id, as_of_period);
)sql",
    // 17
    R"sql(
ALTER TABLE local_companies ADD COLUMN is_zero INTEGER NOT NULL DEFAULT 0;
ALTER TABLE local_companies ADD COLUMN legal_id_no TEXT DEFAULT '';
ALTER TABLE local_companies ADD COLUMN legal_mobile TEXT DEFAULT '';
ALTER TABLE local_companies ADD COLUMN legal_hire_date TEXT DEFAULT '';
CREATE TABLE IF NOT EXISTS local_declare_reports (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  tax_id TEXT NOT NULL,
  period TEXT NOT NULL,
  report_type TEXT NOT NULL,
  file_path TEXT DEFAULT '',
  file_name TEXT DEFAULT '',
  updated_at TEXT DEFAULT '',
  UNIQUE(tax_id, period, report_type)
);
CREATE INDEX IF NOT EXISTS idx_declare_reports_tax_period ON local_declare_reports(tax_id, period);
CREATE TABLE IF NOT EXISTS local_iit_employees (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  tax_id TEXT NOT NULL,
  period TEXT NOT NULL,
  xm TEXT NOT NULL,
  zzlx TEXT DEFAULT '居民身份证',
  zzhm TEXT NOT NULL,
  lxdh TEXT DEFAULT '',
  rzsgrq TEXT DEFAULT '',
  sfgy TEXT DEFAULT '雇员',
  sre REAL NOT NULL DEFAULT 0,
  jbylaobxf REAL NOT NULL DEFAULT 0,
  jbylbxf REAL NOT NULL DEFAULT 0,
  sybxf REAL NOT NULL DEFAULT 0,
  zfgjj REAL NOT NULL DEFAULT 0,
  source TEXT DEFAULT 'manual',
  updated_at TEXT DEFAULT '',
  UNIQUE(tax_id, period, zzhm)
);
CREATE INDEX IF NOT EXISTS idx_iit_employees_tax_period ON local_iit_employees(tax_id, period);
)sql",
    // 18
    R"sql(
ALTER TABLE local_invoices ADD COLUMN buyer_type INTEGER NOT NULL DEFAULT 0;
ALTER TABLE local_invoices ADD COLUMN buyer_tax_id TEXT DEFAULT '';
ALTER TABLE local_invoices ADD COLUMN buyer_address TEXT DEFAULT '';
ALTER TABLE local_invoices ADD COLUMN buyer_phone TEXT DEFAULT '';
ALTER TABLE local_invoices ADD COLUMN buyer_bank TEXT DEFAULT '';
ALTER TABLE local_invoices ADD COLUMN bank_account TEXT DEFAULT '';
ALTER TABLE local_invoices ADD COLUMN goods_name TEXT DEFAULT '';
ALTER TABLE local_invoices ADD COLUMN tax_rate REAL NOT NULL DEFAULT 0;
ALTER TABLE local_invoices ADD COLUMN pdf_path TEXT DEFAULT '';
ALTER TABLE local_invoices ADD COLUMN pdf_name TEXT DEFAULT '';
ALTER TABLE local_invoices ADD COLUMN issue_status TEXT DEFAULT '';
ALTER TABLE local_invoices ADD COLUMN issue_source TEXT DEFAULT '';
)sql",
    // 19
    R"sql(
ALTER TABLE local_iit_employees ADD COLUMN role TEXT DEFAULT 'employee';
CREATE TABLE IF NOT EXISTS local_declare_partners (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  tax_id TEXT NOT NULL,
  name TEXT NOT NULL,
  sfz TEXT NOT NULL,
  phone TEXT DEFAULT '',
  email TEXT DEFAULT '',
  join_date TEXT DEFAULT '',
  salary REAL NOT NULL DEFAULT 0,
  position TEXT DEFAULT '合伙人',
  updated_at TEXT DEFAULT '',
  UNIQUE(tax_id, sfz)
);
CREATE INDEX IF NOT EXISTS idx_declare_partners_tax ON local_declare_partners(tax_id);
)sql",
    // 20
    R"sql(
ALTER TABLE local_posting_tasks ADD COLUMN user_ask TEXT DEFAULT '';
)sql",
    // 21
    R"sql(
CREATE TABLE IF NOT EXISTS local_flow_bookings (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  tax_id TEXT NOT NULL,
  flow_id INTEGER NOT NULL,
  voucher_id INTEGER NOT NULL,
  item_id INTEGER,
  amount REAL NOT NULL,
  counted INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX IF NOT EXISTS idx_flow_bookings_flow ON local_flow_bookings(flow_id);
CREATE INDEX IF NOT EXISTS idx_flow_bookings_voucher ON local_flow_bookings(voucher_id);
ALTER TABLE local_vouchers ADD COLUMN import_id INTEGER;
)sql",
    // 22: no change of layout. The number alone says that an earlier build's fill of the flow
    // bookings has been completed, so that the completion, as costly as the fill, runs once.
    "",
    // 23
    R"sql(
CREATE TABLE IF NOT EXISTS local_open_item_payments (
  item_id INTEGER PRIMARY KEY,
  tax_id TEXT NOT NULL,
  paid_cents INTEGER NOT NULL
);
)sql",
    // 24
    R"sql(
ALTER TABLE local_open_item_payments ADD COLUMN item_updated_at TEXT;
)sql",
};

// Indexes beyond the file format that the books need on large files: voucher lines by company
// and subject code (the detail ledger, the balances of one code), carrying each line's name and
// voucher so the codes in use and their names are read from the index alone; vouchers and bank
// flows by company and posting id (a posting's import finds what it left earlier); the outflows still
// waiting for a voucher by company and date, so that each import's write-off reads those alone, not
// every booked flow of the month (the WHERE is the same text as the write-off's own); the live vouchers
// by company, month and number, so that a page of the vouchers list, a search's count and a month's
// list in their order read only their own entries, unsorted. That one is kept under "voided IS 0", the exact
// term only the lists write, so no other read of the vouchers changes its plan. The bookings that pay
// an item, by item, so that a restore refused over an item names its payers from a few rows; the
// flows deleted while vouchers booked them, by company, so that an import finds its own lines among
// them without reading the rest of the log. Not a numbered step:
// an older build opens the file unchanged, and a file of a newer version is not touched.
// A file indexed by an earlier build on fewer columns has it rebuilt (an older build reads the
// wider index just as well).
const char *queryIndexColumns = "tax_id,class_id,class_name,voucher_id";

QString queryIndexesSql()
{
    return QStringLiteral("CREATE INDEX IF NOT EXISTS idx_voucher_entries_tax_class ON local_voucher_entries(%1);"
                          "CREATE INDEX IF NOT EXISTS idx_vouchers_tax_posting ON local_vouchers(tax_id, posting_id);"
                          "CREATE INDEX IF NOT EXISTS idx_bank_flows_tax_posting ON local_bank_flows(tax_id, source_posting_id);"
                          "CREATE INDEX IF NOT EXISTS idx_bank_flows_waiting ON local_bank_flows(tax_id, trade_date)"
                          " WHERE direction = 2 AND (voucher_id IS NULL OR voucher_id < 1);"
                          "CREATE INDEX IF NOT EXISTS idx_vouchers_live_list ON local_vouchers(tax_id, voided, period, voucher_no)"
                          " WHERE voided IS 0;"
                          "CREATE INDEX IF NOT EXISTS idx_flow_bookings_item ON local_flow_bookings(item_id, counted)"
                          " WHERE item_id IS NOT NULL;"
                          "CREATE INDEX IF NOT EXISTS idx_audit_logs_flow_deletions ON local_audit_logs(tax_id)"
                          " WHERE action = 'bank_flow_delete';")
        .arg(QString::fromLatin1(queryIndexColumns).replace(u',', QStringLiteral(", ")));
}

void widenOlderQueryIndexes(SqliteDatabase &db)
{
    const QVariant columns = db.scalar(QStringLiteral(
        "SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_index_info('idx_voucher_entries_tax_class') ORDER BY seqno)"));
    if (!columns.isNull() && columns.toString() != QLatin1String(queryIndexColumns))
        db.exec(QStringLiteral("DROP INDEX idx_voucher_entries_tax_class"));
}

} // namespace

void LedgerSchema::runStep(SqliteDatabase &db, int step)
{
    db.exec(QString::fromUtf8(steps.at(step - 1)));
}

void LedgerSchema::migrate(SqliteDatabase &db)
{
    SqlTransaction transaction(db, SqlTransaction::Mode::exclusive);
    const int version = db.userVersion();
    if (version > currentVersion)
        return; // rolled back: nothing was written
    for (int step = version + 1; step <= currentVersion; ++step)
        runStep(db, step);
    // The fill reads vouchers by posting id: the query indexes come first.
    widenOlderQueryIndexes(db);
    db.exec(queryIndexesSql());
    if (version < flowBookingsStep)
        LedgerFills::fillFlowBookingsAndImportIds(db);
    else if (version < completedFillStep)
        LedgerFills::completeEarlierFill(db);
    // What each item's live write-offs pay, from the bookings as the fills above leave them; counted
    // again on a file of the step before, where an earlier build may have left paid_cents behind.
    if (version < markedPaymentsStep)
        OpenItemPayments::recountAll(db);
    LiveVoucherCounts::keep(db);
    if (version != currentVersion)
        db.setUserVersion(currentVersion);
    transaction.commit();
}

std::unique_ptr<SqliteDatabase> openLedgerDatabase(const QString &path)
{
    std::unique_ptr<SqliteDatabase> db;
    try {
        db = SqliteDatabase::open(path);
    } catch (const SqlError &error) {
        throw UserError(LedgerFileCheck::openFailureText(error));
    }
    // Nothing is written before the file is accepted: a refused file keeps every byte.
    LedgerFileCheck::accept(*db);
    // Freed pages are zeroed, so text that was deleted (old passwords) does not linger in the file.
    db->exec(QStringLiteral("PRAGMA secure_delete = ON"));
    db->scalar(QStringLiteral("PRAGMA journal_mode = WAL"));
    db->exec(QStringLiteral("PRAGMA synchronous = FULL"));
    LedgerSchema::migrate(*db);
    return db;
}
