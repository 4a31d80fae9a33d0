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

    // After run(), undo() or recover(): the sentence that names the folder beside the books' work
    // files where they put what they found in their way; empty when they found nothing.
    QString setAsideNote() const;
    static QString setAsideNoteFor(const QString &folder);
    // The folders of what settling or undoing a restore of the books at liveDb moved aside begin
    // with this; clearing the books' local data removes them.
    static QString setAsidePrefixFor(const QString &liveDb);

    // The journal of the books at liveDb.
    static QString journalPathFor(const QString &liveDb);
    struct Settled {
        bool restored = false; // the restored books are the ones in place
        QString setAside;      // the folder of what the settle moved out of its way, if anything
    };
    // Settles a swap that the journal of the books at liveDb records; nothing without a journal.
    // Something found where a move of the journal goes (a file stored there before the settle) is
    // moved aside first, going back and going forward alike. Fails with a UserError when it cannot,
    // leaving the files and the journal as they are.
    static Settled settle(const QString &liveDb);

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
    // setAside: the folder to move things aside into, or empty; set when the settle made one.
    static bool settleJournal(const QString &journalPath, QString &setAside);
    void checkBooksInPlace() const;

    QString _journal;
    std::vector<Move> _moves;
    int _firstNew = 0;      // the first move of the restored books: their database
    int _attachmentsAt = 0; // the move of the restored attachments folder
    int _done = 0;          // moves done, counted from the first
    QStringList _leftovers;
    QString _setAside; // the folder of what undo() moved aside, once it did
};
