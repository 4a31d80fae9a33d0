#pragma once

#include "models/posting_task.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Where one queued file stands, in the order a file goes through them.
enum class JobPhase { queued, uploading, submitted, success, failed, cancelled };

// One file of the smart posting screen's upload queue, held in memory until it leaves the queue.
struct BatchJob {
    QString fileName;
    QByteArray bytes;
    QString fileHash; // SHA-256 of bytes, lower-case hexadecimal
    JobPhase phase = JobPhase::queued;
    QString postingId; // the server's task id once an upload or retry was accepted
    QString message;
    std::optional<PostingTaskDetail> detail; // the task as the last status refresh fetched it
    std::optional<qint64> localVoucherId;    // the voucher's row id the refresh found for the task

    // The share of the tile's progress bar, 0 to 1.
    double uploadProgress() const;
};

QString jobPhaseChipText(JobPhase phase);
bool jobPhaseHighlighted(JobPhase phase);

// How a posting task's status is named to the user.
QString postingStatusLabel(qint64 status);
// A task as an upload or retry answers it, before the server has read anything.
PostingTaskDetail postingSubmittedTask(const PostingTaskBrief &brief, const QString &taxId, qint64 status,
                                       const QString &summary);
// SHA-256 of the bytes as 64 lower-case hexadecimal digits.
QString postingFileHash(const QByteArray &bytes);

// Whether the signed-in account works offline, and marking it online once the server answered.
bool postingOffline();
void postingMarkOnline();
