#pragma once

#include <QString>

#include <array>
#include <optional>
#include <utility>

class SqliteDatabase;

// The ledger's files in the application data folder: one database per user, the legacy shared
// database of earlier installations and the marker that records who received it.
namespace LedgerFiles {

QString dbFileNameForUid(int uid);
QString attachmentsDirNameForUid(int uid);

// Hands the legacy database (with its companions) and the legacy attachments folder to user
// uid when that user may claim them. A database move that fails is undone, so the legacy file
// stays whole where it was, and the claim fails with a UserError.
void claimLegacyIfNeeded(const QString &supportDir, int uid);

// Rewrites one stored absolute path that lies below a folder named "attachments" or a user's
// "attachments_u<uid>" so that it lies below newRoot; none when the path is blank or has no such
// folder.
std::optional<QString> remapAttachmentsPath(const QString &path, const QString &newRoot);

// The table and column of every stored attachment path; SQL takes their names from here only.
inline constexpr std::array<std::pair<const char *, const char *>, 5> attachmentPathColumns = {{
    {"local_posting_tasks", "source_file_path"},
    {"local_vouchers", "attachment_path"},
    {"local_bank_receipts", "file_path"},
    {"local_declare_reports", "file_path"},
    {"local_invoices", "pdf_path"},
}};

// Applies remapAttachmentsPath with newRoot, trimmed, to every stored attachment path of the books
// in one transaction; returns the number of rows changed (none for a blank root).
int remapStoredAttachmentPaths(SqliteDatabase &db, const QString &newRoot);

} // namespace LedgerFiles
