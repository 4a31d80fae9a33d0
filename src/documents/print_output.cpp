#include "documents/print_output.h"

#include "util/user_error.h"
#include "util/whole_file.h"

#include <QDir>
#include <QTemporaryDir>

QString PrintOutput::writeViewerCopy(const QByteArray &bytes, const QString &jobName)
{
    // One folder for the process, made with a random name and mode 0700, so no other user can
    // plant or read a file under a name they could guess. It stays for the viewer to read.
    static QTemporaryDir *folder = [] {
        auto *made = new QTemporaryDir(QDir::temp().filePath(QStringLiteral("orvane-print-XXXXXX")));
        made->setAutoRemove(false);
        return made;
    }();
    if (!folder->isValid())
        throw UserError(QStringLiteral("无法创建临时文件夹：") + folder->errorString());
    QString name = jobName;
    for (const QChar c : QStringLiteral("\\/:*?\"<>|"))
        name.replace(c, u'_');
    const QString path = folder->filePath(name + QStringLiteral(".pdf"));
    writeWholeFile(path, bytes);
    return path;
}
