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
    leftoversRemoved, // the snapshot and the leftovers are gone, the journal not yet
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
    // Puts the old books back from wherever run() stopped; writes nothing when nothing moved.
    // Whatever came meanwhile to a place a file goes back to is moved aside first.
    void undo(const Probe &probe);
    // Once the books in place are found whole (the new ones after run(), the old ones after
    // undo()), removes the snapshot, the leftovers and, last, the journal. Fails with a UserError
    // and removes nothing when they are not.
    void finish(const Probe &probe);

    // Which books a swap ended with.
    enum class Outcome { oldBooks, restoredBooks, unsettled };
    // After run() failed: puts the old books back, or when they cannot go back settles the swap as
    // the next opening of the books would; unsettled when neither works, and the journal then
    // keeps every file for that opening.
    Outcome recover(const Probe &probe);

    // After undo(): the sentence that names the folder beside the books' work files where it put
    // what it found in its way; empty when it found nothing.
    QString setAsideNote() const;

    // The journal of the books at liveDb.
    static QString journalPathFor(const QString &liveDb);
    // Settles a swap that the journal of the books at liveDb records; nothing without a journal.
    // Fails with a UserError when it cannot, leaving the files and the journal as they are.
    // Whether the restored books are the ones in place.
    static bool settle(const QString &liveDb);

private:
    struct Move {
        QString from;
        QString to;
    };

    // Where a move stands, told by which of its two ends exist.
    enum class MoveState { pending, done, lost, clashing };

    RestoreSwap() = default;
    void writeJournal(bool undoing) const;
    void moveDurably(const QString &from, const QString &to) const;
    void moveAside(const QString &path);
    static MoveState stateOf(const Move &move);
    static bool settleJournal(const QString &journalPath);
    void checkBooksInPlace() const;

    QString _journal;
    std::vector<Move> _moves;
    int _firstNew = 0;      // the first move of the restored books: their database
    int _attachmentsAt = 0; // the move of the restored attachments folder
    int _done = 0;          // moves done, counted from the first
    QStringList _leftovers;
    QString _setAside; // the folder of what undo() moved aside, once it did
};
