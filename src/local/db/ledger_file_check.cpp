#include "local/db/ledger_file_check.h"

#include "local/db/ledger_schema.h"
#include "local/db/sql_error.h"
#include "local/db/sqlite_database.h"
#include "util/user_error.h"

#include <QSet>
#include <QStringList>

#include <sqlite3.h>

namespace LedgerFileCheck {
namespace {

// What the schema steps make, found by running them on an empty database in memory.
struct SchemaReference {
    QSet<QString> tablesAtVersion; // the tables a file of the checked version must hold
    QSet<QString> allTables;
    QSet<QString> codeObjects; // "type name sql" of every trigger and view
};

const char *const objectsSql =
    "SELECT type, name, sql FROM sqlite_master WHERE type IN ('table', 'trigger', 'view') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'";

QString codeObjectKey(const SqlRow &row)
{
    return row.text(QStringLiteral("type")) + u' ' + row.text(QStringLiteral("name")) + u' ' + row.text(QStringLiteral("sql"));
}

SchemaReference referenceFor(int version)
{
    SchemaReference reference;
    auto memory = SqliteDatabase::open(QStringLiteral(":memory:"));
    auto tablesNow = [&memory] {
        QSet<QString> tables;
        for (const SqlRow &row : memory->query(QString::fromLatin1(objectsSql)))
            if (row.text(QStringLiteral("type")) == QLatin1String("table"))
                tables.insert(row.text(QStringLiteral("name")));
        return tables;
    };
    for (int step = 1; step <= LedgerSchema::currentVersion; ++step) {
        LedgerSchema::runStep(*memory, step);
        if (step == version)
            reference.tablesAtVersion = tablesNow();
    }
    for (const SqlRow &row : memory->query(QString::fromLatin1(objectsSql))) {
        if (row.text(QStringLiteral("type")) == QLatin1String("table"))
            reference.allTables.insert(row.text(QStringLiteral("name")));
        else
            reference.codeObjects.insert(codeObjectKey(row));
    }
    return reference;
}

[[noreturn]] void refuse(const QString &text, const QStringList &names = {})
{
    throw UserError(names.isEmpty() ? text : text + QStringLiteral("（") + names.join(QStringLiteral("、")) + QStringLiteral("）"));
}

void acceptReadable(SqliteDatabase &db)
{
    if (db.isReadOnly())
        refuse(readOnlyText);
    const int version = db.userVersion();
    if (version < 0)
        refuse(notOurBooksText);
    const SchemaReference reference = referenceFor(version);

    QStringList foreignCode;
    QStringList foreignTables;
    QSet<QString> tables;
    for (const SqlRow &row : db.query(QString::fromLatin1(objectsSql))) {
        const QString name = row.text(QStringLiteral("name"));
        if (row.text(QStringLiteral("type")) != QLatin1String("table")) {
            if (!reference.codeObjects.contains(codeObjectKey(row)))
                foreignCode << name;
            continue;
        }
        tables.insert(name);
        if (!reference.allTables.contains(name))
            foreignTables << name;
    }
    if (!foreignCode.isEmpty())
        refuse(foreignObjectsText, foreignCode);
    // Version 0 is a new file: the steps would adopt whatever it holds.
    if (version == 0 && !foreignTables.isEmpty())
        refuse(notOurBooksText, foreignTables);
    // A newer version may have reshaped what it holds; it is opened as it is.
    if (version >= 1 && version <= LedgerSchema::currentVersion) {
        QStringList missing;
        for (const QString &table : reference.tablesAtVersion)
            if (!tables.contains(table))
                missing << table;
        missing.sort();
        if (!missing.isEmpty())
            refuse(missingTablesText, missing);
    }
}

} // namespace

QString openFailureText(const SqlError &error)
{
    // SQLite's own text is English and says nothing more to the user than the sentence.
    switch (SqlError::wordedCode(error.code(), error.systemErrno()) & 0xff) {
    case SQLITE_FULL: return diskFullText;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return damagedText;
    case SQLITE_READONLY: return readOnlyText;
    case SQLITE_PERM: return cannotOpenText;
    case SQLITE_CANTOPEN: return openFailedText;
    // A read or write of the file the system refused: its reason says what the user can do.
    case SQLITE_IOERR:
        return error.systemErrno() != 0 ? openFailedText + QStringLiteral("（") + SystemErrorText::of(error.systemErrno()) + QStringLiteral("）")
                                        : openFailedText;
    default: return SqlError::userText(error.code(), QString());
    }
}

void accept(SqliteDatabase &db)
{
    try {
        acceptReadable(db);
    } catch (const SqlError &error) {
        throw UserError(openFailureText(error));
    }
}

} // namespace LedgerFileCheck
