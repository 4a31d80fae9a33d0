#pragma once

#include <QString>

#include <memory>

class SqliteDatabase;

// The file format of the ledger: 24 numbered steps that each only add a table, an index or a
// column, or nothing but their number; PRAGMA user_version holds the number of the last step applied.
namespace LedgerSchema {

constexpr int currentVersion = 24;
// The step that added the record of what books each bank flow and the vouchers' import ids.
constexpr int flowBookingsStep = 21;
// The step after which an earlier build's fill of that record has been completed (it adds nothing).
constexpr int completedFillStep = 22;
// The step that added what each open item's live write-offs pay (OpenItemPayments).
constexpr int itemPaymentsStep = 23;
// The step that added the item's time of change kept with it (OpenItemPayments).
constexpr int markedPaymentsStep = 24;

// Runs one step's statements (1 to 24), without a transaction of its own.
void runStep(SqliteDatabase &db, int step);

// Brings the file to the current version: inside one "BEGIN EXCLUSIVE" transaction, every step
// above the stored version, the query indexes, what a step adds filled from the older rows
// (LedgerFills: the whole fill below flowBookingsStep, its completion from there up to
// completedFillStep; OpenItemPayments: what each open item's write-offs pay, below markedPaymentsStep),
// the connection's counts of live vouchers (LiveVoucherCounts) and the version.
// A failing step rolls all of it back. A file of a newer version is left exactly as it is, and
// counted by the list itself.
void migrate(SqliteDatabase &db);

} // namespace LedgerSchema

// Opens (or creates) a ledger file ready for use: write-ahead log, full sync, secure delete,
// schema at the current version. A file that cannot be opened or is refused (LedgerFileCheck)
// fails with UserError before anything is written to it; a failing step fails with SqlError. The
// file is then closed again.
std::unique_ptr<SqliteDatabase> openLedgerDatabase(const QString &path);
