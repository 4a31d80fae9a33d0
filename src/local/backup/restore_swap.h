#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The points a restore passes while it replaces the books, in order; undoing is passed once per
// file put back after a failure.
enum class RestoreStep {
    remapped, // the restored database's attachment paths point at this user's folder
    closed,
    journalWritten,
    fileMoved,
    snapshotTaken,
    databaseReplaced,
    attachmentsReplaced,
    reopened,
    undoing,
};

// The swap of the live books (the database with its companions and the attachments folder) for
// restored ones that wait beside them, done as renames. Before each rename the swap's progress is
// written to a journal beside the database and synced with its folder, so that a process killed
// part-way leaves a record: settle() then finishes the swap once the new database was in place, or
// puts the old books back before that, and removes what the swap left. The books are thus wholly
// the old ones or wholly the restored ones whenever they are opened.
class RestoreSwap {
public:
    struct Places {
        QString liveDb;
        QString liveAttachments;
        QString stagedDb;          // the restored database, ready to use
        QString stagedAttachments; // the restored attachments folder
        QString snapshot;          // a new folder that takes the old books
        QStringList leftovers;     // removed with the snapshot once the swap is settled
    };
    using Probe = std::function<void(RestoreStep)>;

    // Plans the renames of what exists now; the database must be closed.
    explicit RestoreSwap(const Places &places);

    // Moves the old books into the snapshot, then the new ones into place.
    void run(const Probe &probe);
    // Puts the old books back from wherever run() stopped.
    void undo(const Probe &probe);
    // Removes the snapshot, the leftovers and, last, the journal.
    void finish();

    // The journal of the books at liveDb.
    static QString journalPathFor(const QString &liveDb);
    // Settles a swap that the journal of the books at liveDb records; nothing without a journal.
    // Fails with a UserError when it cannot, leaving the files and the journal as they are.
    static void settle(const QString &liveDb);

private:
    struct Move {
        QString from;
        QString to;
    };

    RestoreSwap() = default;
    void writeJournal(bool undoing) const;
    void moveDurably(const QString &from, const QString &to) const;

    QString _journal;
    std::vector<Move> _moves;
    int _firstNew = 0;      // the first move of the restored books: their database
    int _attachmentsAt = 0; // the move of the restored attachments folder
    int _done = 0;          // moves done, counted from the first
    QStringList _leftovers;
};
