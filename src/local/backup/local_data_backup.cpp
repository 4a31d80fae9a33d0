/*
 * Supplies what surrounds an export or restore: the proposed file name, the two file dialogs, and
 * the hooks for progress, free space and restore steps. The naming functions are static and work
 * from their arguments alone. The pickers are coroutines that yield to the event loop before
 * opening a dialog, return nothing on a cancel and otherwise hand back a path whose ending has
 * been checked or completed.
 */
#include "local/backup/local_data_backup.h"

#include "util/event_loop_yield.h"
#include "util/local_file_dialogs.h"
#include "util/service_registry.h"
#include "util/user_error.h"

#include <QStorageInfo>

// The ledger is held by reference and must outlive this object. The default probe gives the bytes
// the current user may still write, which can be fewer than the disk has free.
LocalDataBackup::LocalDataBackup(LocalLedger &ledger)
    : _ledger(ledger), _freeSpace([](const QString &folder) { return QStorageInfo(folder).bytesAvailable(); })
{
}

LocalDataBackup::~LocalDataBackup() = default;

void LocalDataBackup::setProgress(BackupProgress::Sink progress)
{
    _progress.setSink(std::move(progress));
}

void LocalDataBackup::setFreeSpaceProbe(std::function<qint64(const QString &)> probe)
{
    _freeSpace = std::move(probe);
}

void LocalDataBackup::setRestoreStepProbe(std::function<void(RestoreStep)> probe)
{
    _stepProbe = std::move(probe);
}

QString LocalDataBackup::fileStamp(const QDateTime &localTime)
{
    return localTime.toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

QString LocalDataBackup::safeFileStem(const QString &companyName, const QString &taxId)
{
    QString stem = (companyName.trimmed().isEmpty() ? taxId : companyName).trimmed();
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    // Each forbidden character is replaced by one "_", so "A/B:C" becomes "A_B_C" and the length
    // stays the same.
    for (QChar &c : stem)
        if (forbidden.contains(c))
            c = u'_';
    // Reached only when the name and the tax id are both blank, since replacing never shortens the
    // stem.
    if (stem.isEmpty())
        return QStringLiteral("企业");
    constexpr qsizetype maxLength = 40;
    // Length is counted in UTF-16 units. When the 40th is the first half of a surrogate pair the
    // cut falls at 39, so that no lone half ends the name.
    if (stem.size() > maxLength)
        stem.truncate(stem.at(maxLength - 1).isHighSurrogate() ? maxLength - 1 : maxLength);
    return stem;
}

QString LocalDataBackup::suggestedFileName(const QString &companyName, const QString &taxId, const QDateTime &localTime)
{
    const QString stamp = fileStamp(localTime);
    // A blank tax id selects the name for all companies, even when a company name is given.
    if (taxId.trimmed().isEmpty())
        return QStringLiteral("Orvane账套备份_全部_") + stamp + QStringLiteral(".obak");
    return QStringLiteral("Orvane账套备份_") + safeFileStem(companyName, taxId.trimmed()) + u'_' + stamp
           + QStringLiteral(".obak");
}

// The name is taken by value, as a reference could dangle while the coroutine is suspended.
QCoro::Task<std::optional<QString>> LocalDataBackup::pickSavePath(QString suggestedName)
{
    co_await yieldToEventLoop();
    const QString confirmText = QStringLiteral("导出备份");
    const LocalFileTypeGroup group{QStringLiteral("Orvane备份包"), {QStringLiteral("obak")}, {}, {}};
    std::optional<QString> chosen = co_await services().get<LocalFileDialogs>().saveFile(confirmText, group, suggestedName);
    // An empty answer is no choice: it would otherwise become ".obak" in the working folder.
    if (!chosen || chosen->trimmed().isEmpty())
        co_return std::nullopt;
    // The ending is compared in lower case: "Books.OBAK" stays as it is, while "books.zip" becomes
    // "books.zip.obak".
    if (!chosen->toLower().endsWith(QLatin1String(".obak")))
        *chosen += QStringLiteral(".obak");
    co_return chosen;
}

QCoro::Task<std::optional<QString>> LocalDataBackup::pickBackupPackage()
{
    co_await yieldToEventLoop();
    LocalFileDialogs &dialogs = services().get<LocalFileDialogs>();
    const QString confirmText = QStringLiteral("选择备份");
    const std::optional<LocalFileTypeGroup> group =
        LocalFileTypeGroup{QStringLiteral("Orvane备份包"), {QStringLiteral("obak"), QStringLiteral("zip")}, {}, {}};
    QStringList chosen;
    // C++ does not allow co_await inside a catch handler, so this flag carries the failure out to
    // the second attempt.
    bool typedDialogFailed = false;
    try {
        chosen = co_await dialogs.openFiles(confirmText, group, false);
    } catch (...) {
        typedDialogFailed = true;
    }
    if (typedDialogFailed) {
        // An empty group asks for a dialog without a type filter; if this one fails too, the
        // exception reaches the caller.
        const std::optional<LocalFileTypeGroup> anyFile;
        chosen = co_await dialogs.openFiles(confirmText, anyFile, false);
    }
    if (chosen.isEmpty())
        co_return std::nullopt;
    const QString path = chosen.first();
    // Checked even after the filtered dialog, because the unfiltered one can return a file of any
    // type.
    const QString lower = path.toLower();
    if (!lower.endsWith(QLatin1String(".obak")) && !lower.endsWith(QLatin1String(".zip")))
        throw UserError(QStringLiteral("请选择 .obak 或 .zip 备份包"));
    co_return path;
}

void LocalDataBackup::passStep(RestoreStep step) const
{
    // Calling an empty std::function would throw, hence the test. What the probe itself throws
    // passes straight to the caller.
    if (_stepProbe)
        _stepProbe(step);
}
