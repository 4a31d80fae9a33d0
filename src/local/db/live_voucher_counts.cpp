#include "local/db/live_voucher_counts.h"

#include "local/db/sql_transaction.h"
#include "local/db/sqlite_database.h"

namespace LiveVoucherCounts {

namespace {

// A change of company, month or state moves the voucher out of its old count and into its new
// one. Zero counts are kept: a month that had vouchers costs one row. The fill takes the months in
// the order of the company-and-month index, then counts each month as the list does, from the live
// vouchers' list index: two walks of an index and no sort (a plain GROUP BY over the live vouchers
// sorts all of them, ten times slower on a million).
const char *const keptCountsSql = R"sql(
CREATE TEMP TABLE IF NOT EXISTS live_voucher_counts (
  tax_id TEXT NOT NULL,
  period TEXT NOT NULL,
  live INTEGER NOT NULL,
  PRIMARY KEY (tax_id, period)
) WITHOUT ROWID;
DELETE FROM temp.live_voucher_counts;
INSERT INTO temp.live_voucher_counts (tax_id, period, live)
  SELECT months.tax_id, months.period,
         (SELECT COUNT(*) FROM main.local_vouchers v
          WHERE v.tax_id = months.tax_id AND v.voided IS 0 AND v.period = months.period) AS live
  FROM (SELECT tax_id, period FROM main.local_vouchers GROUP BY tax_id, period) AS months;
CREATE TEMP TRIGGER IF NOT EXISTS live_voucher_counts_insert AFTER INSERT ON main.local_vouchers
WHEN NEW.voided IS 0 BEGIN
  INSERT INTO live_voucher_counts (tax_id, period, live) VALUES (NEW.tax_id, NEW.period, 1)
    ON CONFLICT (tax_id, period) DO UPDATE SET live = live + 1;
END;
CREATE TEMP TRIGGER IF NOT EXISTS live_voucher_counts_delete AFTER DELETE ON main.local_vouchers
WHEN OLD.voided IS 0 BEGIN
  UPDATE live_voucher_counts SET live = live - 1 WHERE tax_id = OLD.tax_id AND period = OLD.period;
END;
CREATE TEMP TRIGGER IF NOT EXISTS live_voucher_counts_update AFTER UPDATE OF tax_id, period, voided ON main.local_vouchers
WHEN OLD.voided IS 0 OR NEW.voided IS 0 BEGIN
  UPDATE live_voucher_counts SET live = live - 1 WHERE OLD.voided IS 0 AND tax_id = OLD.tax_id AND period = OLD.period;
  INSERT INTO live_voucher_counts (tax_id, period, live) SELECT NEW.tax_id, NEW.period, 1 WHERE NEW.voided IS 0
    ON CONFLICT (tax_id, period) DO UPDATE SET live = live + 1;
END;
)sql";

} // namespace

void keep(SqliteDatabase &db)
{
    SqlTransaction transaction(db);
    db.exec(QString::fromLatin1(keptCountsSql));
    transaction.commit();
}

bool kept(SqliteDatabase &db)
{
    return db.queryOne(QStringLiteral("SELECT 1 FROM sqlite_temp_master WHERE type = 'table' AND name = 'live_voucher_counts'"))
        .has_value();
}

} // namespace LiveVoucherCounts
