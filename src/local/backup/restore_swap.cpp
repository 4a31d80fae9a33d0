#include "local/backup/restore_swap.h"

#include "local/backup/backup_files.h"
#include "util/user_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace {

// The database file and the companions SQLite may keep beside it.
constexpr std::array<const char *, 4> swapDbEndings = {"", "-wal", "-shm", "-journal"};

const QString swapJournalFormat = QStringLiteral("orvane_restore_journal");

bool swapPathExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString systemErrorText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

UserError unsettledSwap(const QString &detail)
{
    return UserError(QStringLiteral("上次的备份恢复没有完成，且无法自动完成或撤销：") + detail);
}

} // namespace

RestoreSwap::RestoreSwap(const Places &places)
    : _journal(journalPathFor(places.liveDb)), _leftovers(places.leftovers)
{
    _leftovers.prepend(places.snapshot);
    const QDir snapshot(places.snapshot);
    for (const char *ending : swapDbEndings)
        if (swapPathExists(places.liveDb + QLatin1String(ending)))
            _moves.push_back({places.liveDb + QLatin1String(ending),
                              snapshot.filePath(QStringLiteral("orvane_ledger.db") + QLatin1String(ending))});
    if (swapPathExists(places.liveAttachments))
        _moves.push_back({places.liveAttachments, snapshot.filePath(QStringLiteral("attachments"))});
    _firstNew = int(_moves.size());
    for (const char *ending : swapDbEndings)
        if (swapPathExists(places.stagedDb + QLatin1String(ending)))
            _moves.push_back({places.stagedDb + QLatin1String(ending), places.liveDb + QLatin1String(ending)});
    _attachmentsAt = int(_moves.size());
    _moves.push_back({places.stagedAttachments, places.liveAttachments});
}

QString RestoreSwap::journalPathFor(const QString &liveDb)
{
    return liveDb + QStringLiteral(".restore");
}

void RestoreSwap::writeJournal(bool undoing) const
{
    QJsonArray moves;
    for (const Move &move : _moves)
        moves.append(QJsonArray{move.from, move.to});
    const QJsonObject journal{{QStringLiteral("format"), swapJournalFormat},
                              {QStringLiteral("moves"), moves},
                              {QStringLiteral("firstNew"), _firstNew},
                              {QStringLiteral("attachmentsAt"), _attachmentsAt},
                              {QStringLiteral("done"), _done},
                              {QStringLiteral("undoing"), undoing},
                              {QStringLiteral("leftovers"), QJsonArray::fromStringList(_leftovers)}};
    const QByteArray bytes = QJsonDocument(journal).toJson(QJsonDocument::Compact);
    // Written aside and renamed over the journal, so a kill leaves the last whole record.
    const QString temporary = _journal + QStringLiteral(".tmp");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()
        || ::fsync(file.handle()) != 0)
        throw UserError(QStringLiteral("无法记录恢复进度：%1（%2）").arg(temporary, file.errorString()));
    file.close();
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(_journal).constData()) != 0)
        throw UserError(QStringLiteral("无法记录恢复进度：%1（%2）").arg(_journal, systemErrorText()));
    BackupFiles::syncFolderHolding(_journal);
}

void RestoreSwap::moveDurably(const QString &from, const QString &to) const
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw UserError(QStringLiteral("无法替换本地账簿文件：%1（%2）").arg(from, systemErrorText()));
    BackupFiles::syncFolderHolding(to);
    if (QFileInfo(from).absolutePath() != QFileInfo(to).absolutePath())
        BackupFiles::syncFolderHolding(from);
}

void RestoreSwap::run(const Probe &probe)
{
    const auto pass = [&probe](RestoreStep step) {
        if (probe)
            probe(step);
    };
    const int count = int(_moves.size());
    while (_done < count) {
        writeJournal(false);
        pass(RestoreStep::journalWritten);
        // A move that is already done (a kill came after its rename) has no source left.
        const Move &move = _moves[size_t(_done)];
        if (swapPathExists(move.from))
            moveDurably(move.from, move.to);
        ++_done;
        pass(RestoreStep::fileMoved);
        if (_done == _firstNew)
            pass(RestoreStep::snapshotTaken);
        if (_done == _attachmentsAt)
            pass(RestoreStep::databaseReplaced);
        if (_done == count)
            pass(RestoreStep::attachmentsReplaced);
    }
    writeJournal(false);
    pass(RestoreStep::journalWritten);
}

void RestoreSwap::undo(const Probe &probe)
{
    while (_done > 0) {
        writeJournal(true);
        // Its source back in place: this move was undone before a kill.
        const Move &move = _moves[size_t(_done - 1)];
        if (!swapPathExists(move.from) && swapPathExists(move.to))
            moveDurably(move.to, move.from);
        --_done;
        if (probe)
            probe(RestoreStep::undoing);
    }
    writeJournal(true);
}

void RestoreSwap::finish()
{
    for (const QString &leftover : std::as_const(_leftovers))
        BackupFiles::removeQuietly(leftover);
    QFile::remove(_journal);
    BackupFiles::syncFolderHolding(_journal);
}

void RestoreSwap::settle(const QString &liveDb)
{
    const QString journalPath = journalPathFor(liveDb);
    QFile::remove(journalPath + QStringLiteral(".tmp"));
    QFile file(journalPath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw unsettledSwap(file.errorString());
    const QJsonObject journal = QJsonDocument::fromJson(file.readAll()).object();
    file.close();

    RestoreSwap swap;
    swap._journal = journalPath;
    for (const QJsonValue &move : journal.value(QStringLiteral("moves")).toArray())
        swap._moves.push_back({move[0].toString(), move[1].toString()});
    swap._firstNew = journal.value(QStringLiteral("firstNew")).toInt(-1);
    swap._attachmentsAt = journal.value(QStringLiteral("attachmentsAt")).toInt(-1);
    swap._done = journal.value(QStringLiteral("done")).toInt(-1);
    swap._leftovers = journal.value(QStringLiteral("leftovers")).toVariant().toStringList();
    const int count = int(swap._moves.size());
    const bool whole = journal.value(QStringLiteral("format")).toString() == swapJournalFormat && swap._firstNew >= 0
                       && swap._firstNew <= swap._attachmentsAt && swap._attachmentsAt < count && swap._done >= 0
                       && swap._done <= count;
    if (!whole)
        throw unsettledSwap(journalPath);

    const bool undoing = journal.value(QStringLiteral("undoing")).toBool();
    // The move the journal names next may have happened just before the kill.
    if (!undoing && swap._done < count && !swapPathExists(swap._moves[size_t(swap._done)].from))
        ++swap._done;
    try {
        // Once the restored database is in place the books are the new ones; before, the old.
        if (!undoing && swap._done > swap._firstNew)
            swap.run({});
        else
            swap.undo({});
    } catch (const UserError &error) {
        throw unsettledSwap(error.message());
    }
    swap.finish();
}
