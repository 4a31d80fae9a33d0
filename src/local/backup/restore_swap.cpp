#include "local/backup/restore_swap.h"

#include "local/backup/backup_files.h"
#include "util/system_error_text.h"
#include "util/user_error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <cerrno>
#include <cstdio>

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

UserError unsettledSwap(const QString &detail)
{
    return UserError(QStringLiteral("上次的备份恢复没有完成，且无法自动完成或撤销：") + detail);
}

const QString swapJournalSuffix = QStringLiteral(".restore");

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
    return liveDb + swapJournalSuffix;
}

QString RestoreSwap::setAsidePrefixFor(const QString &liveDb)
{
    const QFileInfo books(liveDb);
    return books.absoluteDir().filePath(QStringLiteral(".backup_set_aside_") + books.completeBaseName() + u'_');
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
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()
        || ::fsync(file.handle()) != 0) {
        // The system's cause where a call of the system failed; Qt's words for a failure of its own.
        const int code = errno;
        const QString reason = SystemErrorText::ofFailedCall(code, file.errorString());
        file.close();
        QFile::remove(temporary);
        throw UserError(QStringLiteral("无法记录恢复进度：%1（%2）").arg(temporary, reason));
    }
    file.close();
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(_journal).constData()) != 0) {
        const QString reason = SystemErrorText::of(errno);
        QFile::remove(temporary);
        throw UserError(QStringLiteral("无法记录恢复进度：%1（%2）").arg(_journal, reason));
    }
    BackupFiles::syncFolderHolding(_journal);
}

void RestoreSwap::moveDurably(const QString &from, const QString &to) const
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw UserError(QStringLiteral("无法替换本地账簿文件：%1（%2）").arg(from, SystemErrorText::of(errno)));
    BackupFiles::syncFolderHolding(to);
    if (QFileInfo(from).absolutePath() != QFileInfo(to).absolutePath())
        BackupFiles::syncFolderHolding(from);
}

void RestoreSwap::moveAside(const QString &path)
{
    // Beside the work files, where no sweep removes it: one folder for a restore and the settle
    // that ends it, apart from every earlier one's, and nothing in it ever moved over.
    const auto firstFree = [](const QString &path) {
        QString free = path;
        for (int n = 2; swapPathExists(free); ++n)
            free = path + u'_' + QString::number(n);
        return free;
    };
    if (_setAside.isEmpty()) {
        const QString folder = firstFree(setAsidePrefixFor(_journal.chopped(swapJournalSuffix.size()))
                                         + QString::number(QDateTime::currentMSecsSinceEpoch()));
        BackupFiles::makePrivateFolder(folder);
        _setAside = folder;
    }
    moveDurably(path, firstFree(QDir(_setAside).filePath(QFileInfo(path).fileName())));
}

QString RestoreSwap::setAsideNote() const
{
    return setAsideNoteFor(_setAside);
}

QString RestoreSwap::setAsideNoteFor(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    return QStringLiteral("。恢复期间出现在本地账簿位置的文件已移到：") + folder;
}

RestoreSwap::MoveState RestoreSwap::stateOf(const Move &move)
{
    const bool source = swapPathExists(move.from);
    const bool target = swapPathExists(move.to);
    if (source != target)
        return source ? MoveState::pending : MoveState::done;
    return source ? MoveState::clashing : MoveState::lost;
}

void RestoreSwap::run(const Probe &probe)
{
    const auto pass = [&probe](RestoreStep step) {
        if (probe)
            probe(step);
    };
    const int count = int(_moves.size());
    while (_done < count) {
        // A move that is already done (a kill came after its rename) has its target and no source.
        const Move &move = _moves[size_t(_done)];
        const MoveState state = stateOf(move);
        // Both ends of a move of the restored books there: something came to the live place before
        // it was settled (renames never leave a file at both), and it goes aside as in undo().
        const bool intruded = state == MoveState::clashing && _done >= _firstNew;
        if (state != MoveState::pending && state != MoveState::done && !intruded)
            throw UserError(QStringLiteral("无法替换本地账簿文件：%1").arg(state == MoveState::lost ? move.from : move.to));
        writeJournal(false);
        pass(RestoreStep::journalWritten);
        if (intruded)
            moveAside(move.to);
        if (state != MoveState::done)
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
}

void RestoreSwap::undo(const Probe &probe)
{
    while (_done > 0) {
        // Its source back in place and its target gone: this move was undone before a kill.
        const Move &move = _moves[size_t(_done - 1)];
        const MoveState state = stateOf(move);
        if (state == MoveState::lost)
            throw UserError(QStringLiteral("无法放回本地账簿文件：%1").arg(move.from));
        writeJournal(true);
        // Both ends there: something came to the source's place after the move (renames never
        // leave a file at both), and the file goes back all the same.
        if (state == MoveState::clashing)
            moveAside(move.from);
        if (state != MoveState::pending)
            moveDurably(move.to, move.from);
        --_done;
        if (probe)
            probe(RestoreStep::undoing);
    }
}

void RestoreSwap::checkBooksInPlace() const
{
    const int count = int(_moves.size());
    if (_done != 0 && _done != count)
        throw UserError(QStringLiteral("恢复尚未完成或撤销"));
    // After run() the restored books are where the old ones were; after undo() the old ones are back.
    const bool restored = _done == count && count > 0;
    const int first = restored ? _firstNew : 0;
    const int end = restored ? count : _firstNew;
    for (int i = first; i < end; ++i) {
        const Move &move = _moves[size_t(i)];
        if (stateOf(move) != (restored ? MoveState::done : MoveState::pending))
            throw UserError(QStringLiteral("本地账簿文件不全：") + (restored ? move.to : move.from));
    }
}

void RestoreSwap::finish(const Probe &probe)
{
    checkBooksInPlace();
    for (const QString &leftover : std::as_const(_leftovers))
        BackupFiles::removeQuietly(leftover);
    if (probe)
        probe(RestoreStep::leftoversRemoved);
    // Last: until it goes, the next opening of the books finishes what is left of this.
    QFile::remove(_journal);
    BackupFiles::syncFolderHolding(_journal);
}

RestoreSwap::Outcome RestoreSwap::recover(const Probe &probe)
{
    try {
        undo(probe);
        finish(probe);
        return Outcome::oldBooks;
    } catch (const UserError &) {
    }
    try {
        return settleJournal(_journal, _setAside) ? Outcome::restoredBooks : Outcome::oldBooks;
    } catch (const UserError &) {
        return Outcome::unsettled;
    }
}

RestoreSwap::Settled RestoreSwap::settle(const QString &liveDb)
{
    Settled settled;
    settled.restored = settleJournal(journalPathFor(liveDb), settled.setAside);
    return settled;
}

bool RestoreSwap::settleJournal(const QString &journalPath, QString &setAside)
{
    QFile::remove(journalPath + QStringLiteral(".tmp"));
    QFile file(journalPath);
    if (!file.exists())
        return false;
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
    // The move the journal names next may have happened just before the kill: then its target
    // is there and its source gone. A move of the old books into the snapshot with both ends
    // there happened too: its target is in the snapshot, which nothing else writes, and what is at
    // its source came to the live place afterwards (undo() moves that aside).
    if (!undoing && swap._done < count) {
        const MoveState next = stateOf(swap._moves[size_t(swap._done)]);
        if (next == MoveState::done || (next == MoveState::clashing && swap._done < swap._firstNew))
            ++swap._done;
    }
    // Once the restored database is in place the books are the new ones; before, the old.
    const bool restored = !undoing && swap._done > swap._firstNew;
    swap._setAside = setAside;
    try {
        if (restored)
            swap.run({});
        else
            swap.undo({});
        swap.finish({});
    } catch (const UserError &error) {
        setAside = swap._setAside;
        throw unsettledSwap(error.message() + setAsideNoteFor(swap._setAside));
    }
    setAside = swap._setAside;
    return restored;
}
