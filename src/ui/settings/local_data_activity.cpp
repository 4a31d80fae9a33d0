/*
 * Holds which action runs and its progress, and signals accepted changes; an action goes through
 * start, setProgress and finish.
 */
#include "ui/settings/local_data_activity.h"

bool LocalDataActivity::start(Kind kind)
{
    if (running() || kind == Kind::none)
        return false;
    _kind = kind;
    _done = 0;
    _total = 0;
    Q_EMIT changed();
    return true;
}

void LocalDataActivity::setProgress(qint64 done, qint64 total)
{
    // Progress reported after the end is dropped, so an idle state keeps zero counts.
    if (!running())
        return;
    _done = done;
    _total = total;
    Q_EMIT changed();
}

void LocalDataActivity::finish(const QString &message)
{
    _kind = Kind::none;
    _done = 0;
    _total = 0;
    Q_EMIT changed();
    // Sent last, so that a listener already finds the activity idle.
    Q_EMIT finished(message);
}

QString LocalDataActivity::runningText() const
{
    switch (_kind) {
    case Kind::exporting: return QStringLiteral("正在导出备份");
    case Kind::restoring: return QStringLiteral("正在从备份恢复");
    case Kind::clearing: return QStringLiteral("正在清空本地数据");
    case Kind::none: break;
    }
    return {};
}
