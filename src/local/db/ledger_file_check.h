#pragma once

#include "util/system_error_text.h"

#include <QString>

class SqlError;
class SqliteDatabase;

// Whether a file may be opened as the books, decided by reading only: nothing is written to a file
// that is refused. A file may come from outside (a copied or restored database), and SQL that it
// carries (a trigger, a view) would run with the program's rights on the next save.
namespace LedgerFileCheck {

// Fails with UserError when the file is read-only or damaged, belongs to another program (a
// negative version, another program's tables in a file of version 0), carries triggers or views
// that the schema steps do not create, or lacks a table that its version must have.
void accept(SqliteDatabase &db);

// The user's sentence for a failure of SQLite while a file is opened and checked.
QString openFailureText(const SqlError &error);

// The first words of each refusal; a detail in brackets may follow.
inline const QString readOnlyText = QStringLiteral("账簿文件或其所在文件夹为只读，无法打开，请检查权限");
inline const QString damagedText = QStringLiteral("账簿文件已损坏，无法打开");
inline const QString notOurBooksText = QStringLiteral("该文件不是本程序的账簿，已拒绝打开");
inline const QString foreignObjectsText = QStringLiteral("账簿文件含有本程序未建立的触发器或视图，已拒绝打开");
inline const QString missingTablesText = QStringLiteral("账簿文件缺少必要的数据表，已拒绝打开");
inline const QString diskFullText = SystemErrorText::diskFullText + QStringLiteral("，无法打开账簿文件");
inline const QString cannotOpenText = QStringLiteral("无法打开账簿文件，请检查应用数据文件夹的权限");
// Any other failure of the file (a folder where the file belongs, a failed read): no matter of rights.
inline const QString openFailedText = QStringLiteral("无法打开账簿文件");

} // namespace LedgerFileCheck
