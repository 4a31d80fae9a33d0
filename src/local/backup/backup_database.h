#pragma once

#include <QString>

// The database copy inside a backup package: prepared after the online backup wrote it, and checked
// before a restore lets it replace anything. Both run on a private file, never on the live books.
namespace BackupDatabase {

// Makes the staged copy one self-contained file holding no password text, and for a company
// package (taxId not empty) keeps only that company's rows of the per-company tables; a table that
// an older file lacks is passed over, any other failure fails.
void prepareStagedCopy(const QString &path, const QString &taxId);

// Fails with "账套数据库校验失败，备份可能已损坏" unless the file opens and passes
// PRAGMA integrity_check, and with the books' own refusal for a file they would not open.
void checkUnpackedCopy(const QString &path);

// Makes a checked restored copy ready to replace the books: opened as the books open (brought to
// this version), its stored attachment paths pointed below attachmentsRoot, closed again.
// Returns the number of paths changed.
int prepareRestoredCopy(const QString &path, const QString &attachmentsRoot);

} // namespace BackupDatabase
