#include "local/attachment_store.h"

#include "util/system_error_text.h"
#include "util/user_error.h"
#include "util/whole_file.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <atomic>
#include <climits>

namespace {

std::atomic<int> ownerUid{0};

// How long the file manager may take to answer before its folder is opened instead.
constexpr int fileManagerTimeoutMs = 5000;

bool isDotsOnly(const QString &text)
{
    for (QChar c : text)
        if (c != u'.')
            return false;
    return true;
}

qsizetype attachmentNameBytes(const QString &text)
{
    return text.toUtf8().size();
}

// The longest start of text, in whole characters, that takes at most bytes bytes.
QString attachmentNameCut(const QString &text, qsizetype bytes)
{
    qsizetype kept = 0;
    qsizetype size = 0;
    while (kept < text.size()) {
        const qsizetype step = text.at(kept).isHighSurrogate() && kept + 1 < text.size() ? 2 : 1;
        size += attachmentNameBytes(text.mid(kept, step));
        if (size > bytes)
            break;
        kept += step;
    }
    return text.left(kept);
}

// The name that follows a taken one: "a.pdf" -> "a_<ms>.pdf", then "a_<ms>_2.pdf" and so on. A
// name the folder took at full length gives up the end of its stem, so that the tag fits.
QString candidateName(const QString &name, qint64 stamp, int attempt)
{
    if (attempt == 0)
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    QString stem = dot > 0 ? name.left(dot) : name;
    QString extension = dot > 0 ? name.mid(dot) : QString();
    QString tag = u'_' + QString::number(stamp);
    if (attempt > 1)
        tag += u'_' + QString::number(attempt);
    if (attachmentNameBytes(tag + extension) >= NAME_MAX) {
        stem = name; // an extension too long to keep is cut as part of the name
        extension.clear();
    }
    return attachmentNameCut(stem, NAME_MAX - attachmentNameBytes(tag + extension)) + tag + extension;
}

} // namespace

int AttachmentStore::currentOwnerUid()
{
    return ownerUid.load();
}

void AttachmentStore::setCurrentOwnerUid(int uid)
{
    ownerUid.store(uid);
}

QString AttachmentStore::rootPathForOwner()
{
    const int uid = currentOwnerUid();
    const QString folder = uid < 1 ? QStringLiteral("attachments") : QStringLiteral("attachments_u") + QString::number(uid);
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(folder);
}

QString AttachmentStore::_root()
{
    const QString root = rootPathForOwner();
    if (!QDir().mkpath(root))
        throw UserError(QStringLiteral("无法创建附件目录：") + root);
    return root;
}

QString AttachmentStore::safeSegment(const QString &text)
{
    const QString trimmed = text.trimmed();
    QString segment;
    segment.reserve(trimmed.size());
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        if (c.isHighSurrogate() && i + 1 < trimmed.size() && trimmed.at(i + 1).isLowSurrogate())
            ++i; // one character outside the basic plane is still one "_"
        const bool kept = c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.');
        segment += kept ? c : QChar(u'_');
    }
    if (isDotsOnly(segment))
        return QStringLiteral("unknown");
    return segment;
}

QString AttachmentStore::_safeFileName(const QString &name)
{
    const QString trimmed = name.trimmed();
    QString base = trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (QChar &c : base) {
        // A control character (NUL above all) could cut the name short of what was checked.
        if (forbidden.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u'_';
    }
    if (isDotsOnly(base))
        return QStringLiteral("attachment.bin");
    return base;
}

ArchivedAttachment AttachmentStore::archive(const QByteArray &bytes, const QString &fileName,
                                            const QString &postingId, const QString &taxId) const
{
    return archiveUnder(bytes, postingId, fileName, taxId);
}

ArchivedAttachment AttachmentStore::archiveUnder(const QByteArray &bytes, const QString &folder,
                                                 const QString &fileName, const QString &taxId) const
{
    const QDir target(_folderInsideRoot({safeSegment(taxId), safeSegment(folder)}));

    const QString name = _safeFileName(fileName);
    const qint64 stamp = QDateTime::currentMSecsSinceEpoch();
    try {
        WholeFile file(target.filePath(name));
        file.write(bytes);
        for (int attempt = 0; attempt < 10000; ++attempt) {
            const QString candidate = candidateName(name, stamp, attempt);
            const QString path = target.filePath(candidate);
            // Only under a free name: a stored copy is never replaced, even by a racing store.
            if (file.commitAsNew(path))
                return {QFileInfo(path).absoluteFilePath(), candidate};
        }
    } catch (const FileWriteError &error) {
        throw UserError(QStringLiteral("保存附件失败：") + SystemErrorText::of(error.code()));
    }
    throw UserError(QStringLiteral("保存附件失败：同名文件过多"));
}

QString AttachmentStore::_folderInsideRoot(const QStringList &segments)
{
    const QString root = QFileInfo(_root()).canonicalFilePath();
    QString folder = root;
    // One level at a time, each checked before the next is made: a company folder that is a link
    // to somewhere else must not receive even an empty folder.
    for (const QString &segment : segments) {
        const QString path = folder + u'/' + segment;
        if (!QFileInfo(path).isDir() && !QDir(folder).mkdir(segment) && !QFileInfo(path).isDir())
            throw UserError(QStringLiteral("无法创建附件目录：") + path);
        folder = QFileInfo(path).canonicalFilePath();
        if (root.isEmpty() || folder.isEmpty() || !folder.startsWith(root + u'/'))
            throw UserError(QStringLiteral("附件目录指向附件文件夹以外的位置，已拒绝保存：") + path);
    }
    return folder;
}

std::optional<QString> AttachmentStore::storedFile(const QString &path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty() || !QFileInfo(trimmed).isAbsolute())
        return std::nullopt;
    const QString root = QFileInfo(rootPathForOwner()).canonicalFilePath();
    const QString canonical = QFileInfo(trimmed).canonicalFilePath();
    if (root.isEmpty() || canonical.isEmpty() || !canonical.startsWith(root + u'/'))
        return std::nullopt;
    // The canonical path has no links left, so isFile() means a regular file, not a device or pipe.
    if (!QFileInfo(canonical).isFile())
        return std::nullopt;
    return canonical;
}

QCoro::Task<void> AttachmentStore::open(QString path) const
{
    const std::optional<QString> file = storedFile(path);
    if (!file)
        throw UserError(QStringLiteral("原始文件不存在：") + path);
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(*file)))
        throw UserError(QStringLiteral("打开失败：系统没有可打开此文件的程序"));
    co_return;
}

QCoro::Task<void> AttachmentStore::revealInFinder(QString path) const
{
    const std::optional<QString> file = storedFile(path);
    if (!file)
        throw UserError(QStringLiteral("文件不存在：") + path);

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(*file).toString()} << QString();
        QDBusPendingCallWatcher watcher(bus.asyncCall(call, fileManagerTimeoutMs));
        if (!watcher.isFinished())
            co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
        if (!watcher.isError())
            co_return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(*file).absolutePath())))
        throw UserError(QStringLiteral("定位失败：系统没有可显示此文件的文件管理器"));
}

void AttachmentStore::deleteFileIfExists(const QString &path) const
{
    const std::optional<QString> file = storedFile(path);
    if (!file)
        return;
    QFile stored(*file);
    if (!stored.remove())
        throw UserError(QStringLiteral("删除附件失败：") + stored.errorString());
}

void AttachmentStore::discardUnrecorded(const QString &path) const noexcept
{
    try {
        deleteFileIfExists(path);
    } catch (...) {
    }
}

void AttachmentStore::clearAll() const
{
    if (currentOwnerUid() < 1)
        return;
    QDir root(rootPathForOwner());
    if (root.exists() && !root.removeRecursively())
        throw UserError(QStringLiteral("清空附件目录失败：") + root.path());
}
