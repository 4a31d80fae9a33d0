/*
 * Lets the user choose files or a folder and returns the supported ones with their bytes in
 * memory. File choices go through a dialog, a filter on the extension and then a read that throws
 * on the first failure. A folder choice walks the whole tree instead and skips files it cannot
 * read. Both paths share isSupportedPostingFileName(), and a cancelled dialog gives an empty
 * result rather than an error.
 */
#include "documents/pick_local_file.h"

#include "util/event_loop_yield.h"
#include "util/service_registry.h"
#include "util/user_error.h"

#include <QFile>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Keep these entries in lower case and without a dot: the name check lowers the extension before
// it looks here.
const QStringList imageExtensions = {"png", "jpg", "jpeg", "gif", "webp", "bmp", "heic"};
const QStringList documentExtensions = {"pdf", "xlsx", "xls", "csv", "doc", "docx", "txt", "ofd"};

QString baseName(const QString &path)
{
    return path.section(u'/', -1);
}

PickedLocalFile readChosenFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UserError(QStringLiteral("无法读取文件：%1（%2）").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    // readAll() returns whatever it got before a failure, so only this check tells a cut-off file
    // from a complete one.
    if (file.error() != QFileDevice::NoError)
        throw UserError(QStringLiteral("无法读取文件：%1（%2）").arg(path, file.errorString()));
    return PickedLocalFile(baseName(path), std::move(bytes), path);
}

QString pathText(const fs::path &path)
{
    return QFile::decodeName(path.c_str());
}

[[noreturn]] void throwListingError(const fs::path &folder, const std::error_code &error)
{
    throw UserError(QStringLiteral("无法读取文件夹：%1（%2）")
                        .arg(pathText(folder), QString::fromLocal8Bit(error.message())));
}

// Every supported, readable regular file under the folder, without following links and
// without files whose name starts with a dot; unreadable files are left out.
QList<PickedLocalFile> supportedFilesUnder(const QString &folder)
{
    const fs::path root(QFile::encodeName(folder).toStdString());
    std::error_code error;
    // With an error code this call does not throw; a missing folder, a plain file and a failed
    // lookup all give false and the same message.
    if (!fs::is_directory(root, error))
        throw UserError(QStringLiteral("文件夹不存在：") + folder);

    QList<PickedLocalFile> files;
    fs::recursive_directory_iterator it(root, error);
    if (error)
        throwListingError(root, error);
    for (const fs::recursive_directory_iterator end; it != end;) {
        // A copy, because increment() moves the iterator on and the error below still needs this
        // path.
        const fs::path entryPath = it->path();
        // symlink_status() looks at the link itself, so a link to a file is not a regular file and
        // is left out.
        const bool isFile = fs::is_regular_file(it->symlink_status(error));
        const QString name = pathText(entryPath.filename());
        if (isFile && !name.startsWith(u'.') && isSupportedPostingFileName(name)) {
            QFile file(pathText(entryPath));
            if (file.open(QIODevice::ReadOnly)) {
                QByteArray bytes = file.readAll();
                if (file.error() == QFileDevice::NoError)
                    files.append(PickedLocalFile(name, std::move(bytes), file.fileName()));
            }
        }
        // The plain ++ would throw a filesystem_error; this form lets the failure become a
        // UserError with a text to show. After a file the parent folder is named, after any other
        // entry the entry itself, since stepping on from a folder means opening it.
        it.increment(error);
        if (error)
            throwListingError(isFile ? entryPath.parent_path() : entryPath, error);
    }
    // Directory iteration has no defined order, so sorting gives the same list each time.
    std::sort(files.begin(), files.end(),
              [](const PickedLocalFile &a, const PickedLocalFile &b) { return a.path() < b.path(); });
    return files;
}

} // namespace

const LocalFileTypeGroup &financialDocumentsGroup()
{
    static const LocalFileTypeGroup group{
        QStringLiteral("财务资料"),
        imageExtensions + documentExtensions,
        {"image/*", "application/pdf", "application/vnd.ms-excel",
         "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "text/csv", "application/msword",
         "application/vnd.openxmlformats-officedocument.wordprocessingml.document", "text/plain",
         "application/octet-stream"},
        {"public.image", "public.png", "public.jpeg", "com.compuserve.gif", "public.heic", "com.adobe.pdf",
         "org.openxmlformats.spreadsheetml.sheet", "com.microsoft.excel.xls", "public.comma-separated-values-text",
         "org.openxmlformats.wordprocessingml.document", "com.microsoft.word.doc", "public.plain-text",
         "public.data"},
    };
    return group;
}

bool isSupportedPostingFileName(const QString &nameOrPath)
{
    const QString name = baseName(nameOrPath);
    const qsizetype dot = name.lastIndexOf(u'.');
    // -1 means no dot and 0 a name such as ".pdf"; both are refused. "scan.v2.PDF" passes, since
    // only the text after the last dot counts.
    if (dot <= 0)
        return false;
    const QString extension = name.mid(dot + 1).toLower();
    return imageExtensions.contains(extension) || documentExtensions.contains(extension);
}

QCoro::Task<QList<PickedLocalFile>> pickLocalFiles(QString confirmText, bool allowMultiple)
{
    co_await yieldToEventLoop();
    LocalFileDialogs &dialogs = services().get<LocalFileDialogs>();

    // Arguments of an awaited call are named locals: GCC 12 may destroy a temporary there twice.
    const std::optional<LocalFileTypeGroup> group = financialDocumentsGroup();
    const std::optional<LocalFileTypeGroup> noGroup;
    QStringList chosen;
    // co_await is not allowed inside a catch handler, so the flag carries the failure out of it.
    // Any exception counts as a refusal of the type group, and the dialog is opened once more
    // without one; a second failure reaches the caller.
    bool groupRefused = false;
    try {
        chosen = co_await dialogs.openFiles(confirmText, group, allowMultiple);
    } catch (...) {
        groupRefused = true;
    }
    if (groupRefused)
        chosen = co_await dialogs.openFiles(confirmText, noGroup, allowMultiple);

    QStringList kept;
    // The retry without a group lets any file through, so names are checked here again. Choosing
    // a.pdf and b.zip silently keeps a.pdf; b.zip alone throws. An empty choice is a cancel and
    // passes on as an empty list.
    std::copy_if(chosen.cbegin(), chosen.cend(), std::back_inserter(kept), isSupportedPostingFileName);
    if (!chosen.isEmpty() && kept.isEmpty())
        throw UserError(QStringLiteral("所选文件格式不支持，请上传图片/PDF/Excel/Word 等财务资料"));

    QList<PickedLocalFile> files;
    for (const QString &path : kept)
        files.append(readChosenFile(path));
    co_return files;
}

QCoro::Task<std::optional<PickedLocalFile>> pickLocalFile(QString confirmText)
{
    QList<PickedLocalFile> files = co_await pickLocalFiles(confirmText, false);
    // Unsupported or unreadable files have thrown by now, so empty can only mean that nothing was
    // chosen.
    if (files.isEmpty())
        co_return std::nullopt;
    co_return files.first();
}

QCoro::Task<PickedLocalDirectory> pickLocalDirectoryFiles()
{
    co_await yieldToEventLoop();
    const QString confirmText = QStringLiteral("选择文件夹");
    const QString chosen = co_await services().get<LocalFileDialogs>().openDirectory(confirmText);
    if (chosen.isEmpty())
        co_return PickedLocalDirectory{};
    // The path is set even when no file was found, which tells an empty folder from a cancel.
    co_return PickedLocalDirectory{chosen, supportedFilesUnder(chosen)};
}
