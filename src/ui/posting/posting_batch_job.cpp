/*
 * Turns the state of an upload job or a posting task into what the tiles show, and holds small
 * helpers for the upload. The functions keep no state. The two online helpers work on the
 * `AuthController` in the service registry.
 */
#include "ui/posting/posting_batch_job.h"

#include "auth/auth_controller.h"
#include "util/service_registry.h"

#include <QCryptographicHash>

// The values are fixed steps, not measured bytes: a file being uploaded shows 0.55 throughout.
double BatchJob::uploadProgress() const
{
    switch (phase) {
    case JobPhase::queued:
        return 0;
    case JobPhase::uploading:
        return 0.55;
    case JobPhase::submitted:
    case JobPhase::success:
        return 1;
    case JobPhase::failed:
    case JobPhase::cancelled:
        // A task id means the server had accepted the file, so the bar stays full; without one it
        // falls back to 0.
        return postingId.isEmpty() ? 0 : 1;
    }
    return 0;
}

QString jobPhaseChipText(JobPhase phase)
{
    switch (phase) {
    case JobPhase::queued:
        return QStringLiteral("排队中");
    case JobPhase::uploading:
        return QStringLiteral("上传中");
    case JobPhase::submitted:
        return QStringLiteral("预处理成功");
    case JobPhase::success:
        return QStringLiteral("已入库");
    case JobPhase::failed:
        return QStringLiteral("失败");
    case JobPhase::cancelled:
        return QStringLiteral("已取消");
    }
    return {};
}

bool jobPhaseHighlighted(JobPhase phase)
{
    return phase == JobPhase::submitted || phase == JobPhase::success;
}

// Other code relies on the same numbers: `PostingPage::pendingOnly` drops status 2, and
// `PostingHistoryTile` offers a retry for 3.
QString postingStatusLabel(qint64 status)
{
    switch (status) {
    case 0:
        return QStringLiteral("待处理");
    case 1:
        return QStringLiteral("处理中");
    case 2:
        return QStringLiteral("成功");
    case 3:
        return QStringLiteral("失败");
    default:
        return QStringLiteral("未知");
    }
}

PostingTaskDetail postingSubmittedTask(const PostingTaskBrief &brief, const QString &taxId, qint64 status,
                                       const QString &summary)
{
    PostingTaskDetail task;
    task.id = brief.id;
    task.postingId = brief.postingId;
    task.taxId = taxId;
    task.status = status;
    task.summary = summary;
    return task;
}

QString postingFileHash(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// With no controller registered the account counts as online.
bool postingOffline()
{
    const AuthController *auth = services().find<AuthController>();
    return auth && auth->offline();
}

void postingMarkOnline()
{
    if (AuthController *auth = services().find<AuthController>())
        auth->markOnline();
}
