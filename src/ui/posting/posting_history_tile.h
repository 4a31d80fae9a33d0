#pragma once

#include <QFrame>
#include <QStringList>

#include <functional>
#include <optional>

struct PostingTaskDetail;
class MacButton;
class QLabel;
class StatusChip;

// The tile of one earlier task that still waits or failed: key, chips, summary, error, and "重试"
// for a failed one.
class PostingHistoryTile : public QFrame {
    Q_OBJECT
public:
    PostingHistoryTile(const PostingTaskDetail &task, std::optional<qint64> localVoucherId, std::function<void()> retry,
                       bool retryEnabled, QWidget *parent = nullptr);

    QString keyText() const;
    QStringList chipTexts() const;
    QString errorText() const;
    MacButton *retryButton() const { return _retry; }

private:
    QLabel *_key;
    QList<StatusChip *> _chips;
    QLabel *_error = nullptr;
    MacButton *_retry = nullptr;
};
