/*
 * Puts bytes into a file at a place the user picks. The path from the dialog first gets its
 * extension, then its folder is created, then the bytes are written whole. A cancelled dialog ends
 * the task before the disk is touched.
 */
#include "documents/save_local_file.h"

#include "util/event_loop_yield.h"
#include "util/local_file_dialogs.h"
#include "util/service_registry.h"
#include "util/user_error.h"
#include "util/whole_file.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString withExtension(const QString &path, const QStringList &extensions)
{
    if (extensions.isEmpty())
        return path;
    // Only the first extension counts, in any letter case: for "pdf", a.PDF stays as it is and
    // a.txt becomes a.txt.pdf.
    const QString suffix = u'.' + extensions.first().toLower();
    return path.toLower().endsWith(suffix) ? path : path + suffix;
}

void writeReplacing(const QString &path, const QByteArray &bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder already exists, so the error means it really could not
    // be made.
    if (!QDir().mkpath(folder))
        throw UserError(QStringLiteral("无法创建文件夹：") + folder);
    writeWholeFile(path, bytes);
}

} // namespace

QCoro::Task<std::optional<QString>> saveLocalFile(QByteArray bytes, QStringList extensions, QString typeLabel,
                                                  QString suggestedName)
{
    co_await yieldToEventLoop();
    // Arguments of an awaited call are named locals: GCC 12 may destroy a temporary there twice.
    const QString confirmText = QStringLiteral("导出");
    const LocalFileTypeGroup group{typeLabel, extensions, {}, {}};
    const std::optional<QString> chosen =
        co_await services().get<LocalFileDialogs>().saveFile(confirmText, group, suggestedName);
    if (!chosen)
        co_return std::nullopt;
    const QString path = withExtension(*chosen, extensions);
    writeReplacing(path, bytes);
    co_return path;
}
