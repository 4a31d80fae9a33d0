#pragma once

class SqliteDatabase;

// The number of live vouchers ("voided IS 0", as the vouchers list has them) of each company and
// month, kept for the connection in temp.live_voucher_counts (tax_id, period, live) by triggers on
// local_vouchers, so that the list's count reads a row a month instead of every voucher. All of it
// lives in the connection's temp schema, never in the file: a build that does not know it opens the
// file as it always did (it refuses a file that carries triggers it does not make), and whatever
// wrote the file before is counted afresh when the books are opened. The books have one connection
// (one process through the lock file, one worker), so every write passes the triggers.
namespace LiveVoucherCounts {

// Creates the table and its triggers when missing and fills the table from the vouchers, in one
// transaction (joining the caller's).
void keep(SqliteDatabase &db);
// Whether the connection keeps them (not for a file of a newer version, left as it is).
bool kept(SqliteDatabase &db);

} // namespace LiveVoucherCounts
