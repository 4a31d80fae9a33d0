#pragma once

#include "models/posting_task.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// A posting task finished elsewhere for this desktop, waiting to be written into the local books.
struct DesktopSyncPendingItem {
    QString syncId;
    QString taxId;
    QString period;
    QString postingId; // may be empty; then the task's numeric id serves
    QString uploadId;
    bool hasFile = false;
    QString fileName;
    std::optional<PostingTaskDetail> posting;

    static DesktopSyncPendingItem fromJson(const QJsonObject &json);
    bool operator==(const DesktopSyncPendingItem &) const = default;
};
