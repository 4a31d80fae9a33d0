/*
 * Names each user's database and attachments folder, hands files from the older shared layout to
 * one user, and rewrites stored attachment paths for a new root. A marker file with a uid decides
 * who may take the shared files; it is written before any of them is moved. Path rewriting is a
 * pure text step for one path, and the database pass applies it to every listed column in batches
 * inside one transaction.
 */
#include "local/ledger_files.h"

#include "local/db/sql_transaction.h"
#include "local/db/sqlite_database.h"
#include "util/system_error_text.h"
#include "util/user_error.h"
#include "util/whole_file.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <limits>
#include <vector>

namespace {

const QString legacyBaseName = QStringLiteral("orvane_ledger");
const QString markerFileName = QStringLiteral("orvane_ledger_legacy_owner.txt");
const QString legacyAttachmentsName = QStringLiteral("attachments");

// Gives 0 when the marker is missing, cannot be opened or holds no number; the claim treats 0 and
// below as "no owner yet".
int readRecordedOwner(const QDir &dir)
{
    QFile marker(dir.filePath(markerFileName));
    if (!marker.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const int uid = QString::fromUtf8(marker.readAll()).trimmed().toInt(&ok);
    return ok ? uid : 0;
}

// Turns a failed write into a UserError, which stops the claim before the move that would have
// followed.
void writeRecordedOwner(const QDir &dir, int uid)
{
    try {
        writeWholeFile(dir.filePath(markerFileName), QByteArray::number(uid));
    } catch (const FileWriteError &error) {
        if (SystemErrorText::isPermission(error.code()))
            throw UserError(QStringLiteral("无法记录旧版本地账簿的归属，请检查应用数据目录的写入权限"));
        throw UserError(QStringLiteral("无法记录旧版本地账簿的归属（") + SystemErrorText::of(error.code())
                        + QStringLiteral("）"));
    }
}

// The database and every companion SQLite keeps beside it: a write-ahead log holds committed
// data, a rollback journal the undo of an interrupted write; neither may be left behind.
void moveLegacyDatabase(const QDir &dir, int uid)
{
    // Must build the same name as dbFileNameForUid, or the moved database would not be found when
    // the user's books are opened.
    const QString userBaseName = QStringLiteral("orvane_ledger_u") + QString::number(uid);
    QStringList moved;
    for (const QString &suffix : {QStringLiteral(".db"), QStringLiteral(".db-wal"), QStringLiteral(".db-shm"),
                                  QStringLiteral(".db-journal")}) {
        const QString from = dir.filePath(legacyBaseName + suffix);
        const QString to = dir.filePath(userBaseName + suffix);
        if (!QFile::exists(from))
            continue;
        // QFile::rename does not overwrite, so a file already at the target also ends up here. If
        // the "-wal" file cannot be moved, for example, the ".db" moved before it is renamed back.
        if (!QFile::rename(from, to)) {
            for (const QString &done : std::as_const(moved))
                QFile::rename(dir.filePath(userBaseName + done), dir.filePath(legacyBaseName + done));
            throw UserError(QStringLiteral("旧版本地账簿移交失败，原文件保持不变"));
        }
        moved << suffix;
    }
}

} // namespace

// Any uid below 1 stands for the shared legacy file, which is how the claim asks for its name; uid
// 7 gives "orvane_ledger_u7.db".
QString LedgerFiles::dbFileNameForUid(int uid)
{
    return uid < 1 ? QStringLiteral("orvane_ledger.db") : QStringLiteral("orvane_ledger_u%1.db").arg(uid);
}

QString LedgerFiles::attachmentsDirNameForUid(int uid)
{
    return uid < 1 ? legacyAttachmentsName : QStringLiteral("attachments_u%1").arg(uid);
}

void LedgerFiles::claimLegacyIfNeeded(const QString &supportDir, int uid)
{
    const QDir dir(supportDir);
    int recorded = readRecordedOwner(dir);
    // Free to claim when nobody is recorded or this user already is. The second case lets a claim
    // that broke off after the marker was written be tried again.
    const bool mayClaim = recorded <= 0 || recorded == uid;
    const bool ownExists = QFile::exists(dir.filePath(dbFileNameForUid(uid)));
    const bool legacyExists = QFile::exists(dir.filePath(dbFileNameForUid(0)));

    if (!ownExists && legacyExists) {
        if (!mayClaim)
            return;
        // Recorded before the move: if the marker cannot be written, the database has not been
        // touched. If the move then fails, the marker stays and keeps the files for this user's
        // next attempt.
        writeRecordedOwner(dir, uid);
        moveLegacyDatabase(dir, uid);
        recorded = uid;
    } else if (recorded <= 0 && !legacyExists) {
        writeRecordedOwner(dir, uid);
        recorded = uid;
    }

    const QString ownAttachments = dir.filePath(attachmentsDirNameForUid(uid));
    const QString legacyAttachments = dir.filePath(legacyAttachmentsName);
    // The user's own folder is never merged with the legacy one; once it exists, the legacy folder
    // stays where it is.
    if (!QFileInfo::exists(ownAttachments) && QFileInfo(legacyAttachments).isDir() && (recorded == uid || recorded <= 0)) {
        // Still unrecorded here only when the user's own database and the legacy one both exist,
        // as neither branch above applies then.
        if (recorded <= 0)
            writeRecordedOwner(dir, uid);
        QDir().rename(legacyAttachments, ownAttachments); // a failure here is ignored
    }
}

std::optional<QString> LedgerFiles::remapAttachmentsPath(const QString &path, const QString &newRoot)
{
    QString normalized = path.trimmed();
    if (normalized.isEmpty())
        return std::nullopt;
    // Lets paths stored on Windows match too: "C:\data\attachments\05\a.pdf" with the root "/new"
    // becomes "/new/05/a.pdf".
    normalized.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The shared folder of old installations and each user's own folder alike: a package made by
    // one user restores into another user's folder.
    static const QRegularExpression segment(QStringLiteral("/attachments(_u[0-9]+)?/"),
                                            QRegularExpression::CaseInsensitiveOption);
    // The first matching folder counts, so a later folder of the same name stays part of the tail.
    // The slashes in the pattern keep "attachments_old" from matching.
    const QRegularExpressionMatch match = segment.match(normalized);
    if (!match.hasMatch())
        return std::nullopt;
    const QString tail = normalized.mid(match.capturedEnd());
    if (tail.isEmpty())
        return newRoot;
    QString result = newRoot;
    // Skipping empty parts folds doubled slashes in the tail into one, and the check below avoids
    // a double slash after a root that already ends in one.
    for (const QString &part : tail.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (!result.endsWith(QLatin1Char('/')))
            result += QLatin1Char('/');
        result += part;
    }
    return result;
}

int LedgerFiles::remapStoredAttachmentPaths(SqliteDatabase &db, const QString &newRootAsGiven)
{
    const QString newRoot = newRootAsGiven.trimmed();
    if (newRoot.isEmpty())
        return 0;
    // Only a value with a separator can hold an attachments folder; the rows are read a batch at a
    // time, so memory stays the same however large the books are.
    constexpr int batchRows = 512;
    int changed = 0;
    inTransaction(db, [&] {
        for (const auto &[table, column] : attachmentPathColumns) {
            // char(92) is the backslash. Paging goes by rowid and not by offset, because a
            // rewritten row still holds a separator and would match the filter again.
            const QString select = QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid > ? AND (instr(%1, '/') > 0 OR "
                                                  "instr(%1, char(92)) > 0) ORDER BY rowid LIMIT %3")
                                       .arg(QLatin1String(column), QLatin1String(table))
                                       .arg(batchRows);
            const QString update =
                QStringLiteral("UPDATE %2 SET %1 = ? WHERE rowid = ?").arg(QLatin1String(column), QLatin1String(table));
            // Starts at the lowest possible value so that negative rowids are read as well.
            qint64 after = std::numeric_limits<qint64>::min();
            for (;;) {
                std::vector<std::pair<qint64, QString>> remapped;
                int read = 0;
                {
                    // The inner block ends the statement before the updates run, so no read is
                    // open on the table while its rows change.
                    SqlStatement rows = db.prepare(select);
                    rows.bind({after});
                    while (rows.next()) {
                        ++read;
                        // Moves on for every row read, changed or not; otherwise a batch with
                        // nothing to remap would be read again without end.
                        after = rows.integer(0);
                        const QString value = sqlValueText(rows.value(1)).trimmed();
                        const std::optional<QString> path = remapAttachmentsPath(value, newRoot);
                        if (path && *path != value)
                            remapped.emplace_back(after, *path);
                    }
                }
                for (const auto &[rowid, path] : remapped)
                    db.execute(update, {path, rowid});
                changed += int(remapped.size());
                // A short batch is the last one. With exactly 1024 matching rows the reads are
                // 512, 512 and 0, and the empty one ends the loop.
                if (read < batchRows)
                    break;
            }
        }
    });
    return changed;
}
