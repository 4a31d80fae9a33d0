#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

// A stored copy of a source document.
struct ArchivedAttachment {
    QString path;     // absolute path of the copy
    QString fileName; // its base name; differs from the given name when made safe or renamed
};

// Copies of the books' source documents (posting files, bank receipts, declaration reports), kept
// below the signed-in user's own folder: <root>/<tax id>/<folder>/<file>. Names from outside become
// path segments only through the safe-segment rules, a stored file is never overwritten, and a path
// read back from the database is touched only when it really lies inside the owner's folder.
class AttachmentStore {
public:
    // The user whose folder every instance uses; the start-up gate sets it after each owner switch.
    static int currentOwnerUid();
    static void setCurrentOwnerUid(int uid);

    // The owner's root folder (not created).
    static QString rootPathForOwner();

    // Turns outside text (a tax id, a posting id, a folder name) into one harmless path segment.
    static QString safeSegment(const QString &text);

    // The canonical path of a stored file, or none when the path does not name a regular file inside
    // the owner's folder. Everything that opens, prints or deletes a stored path goes through it.
    static std::optional<QString> storedFile(const QString &path);

    ArchivedAttachment archive(const QByteArray &bytes, const QString &fileName, const QString &postingId,
                               const QString &taxId) const;
    ArchivedAttachment archiveUnder(const QByteArray &bytes, const QString &folder, const QString &fileName,
                                    const QString &taxId) const;

    // Opens the file with the desktop's default program.
    QCoro::Task<void> open(QString path) const;
    // Selects the file in the file manager, or opens its folder when no file manager offers that.
    QCoro::Task<void> revealInFinder(QString path) const;

    void deleteFileIfExists(const QString &path) const;
    // Removes a copy just stored whose record the books refused: never listed, it could never be
    // deleted. One that cannot be removed stays; the caller reports the refusal.
    void discardUnrecorded(const QString &path) const noexcept;
    void clearAll() const;

private:
    static QString _safeFileName(const QString &name);
    static QString _root();
    // The canonical path of root/segments..., made where missing; UserError when it leads out of
    // the root (a linked folder).
    static QString _folderInsideRoot(const QStringList &segments);
};
