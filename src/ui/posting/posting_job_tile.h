#pragma once

#include <QFrame>
#include <QStringList>

#include <functional>

struct BatchJob;
class MacButton;
class QLabel;
class StatusChip;

// The tile of one queued file: phase, progress, task id, message, the first lines the server read,
// and "重试" for a failed one.
class PostingJobTile : public QFrame {
    Q_OBJECT
public:
    PostingJobTile(const BatchJob &job, std::function<void()> retry, bool retryEnabled, QWidget *parent = nullptr);

    QString fileName() const { return _fileName; }
    QString chipText() const;
    bool chipHighlighted() const { return _highlighted; }
    QString progressText() const;
    QString postingIdText() const;
    QString messageText() const;
    QStringList entryLines() const;
    MacButton *retryButton() const { return _retry; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void paintIcon();

    QString _fileName;
    bool _uploading;
    QLabel *_icon;
    bool _highlighted;
    StatusChip *_chip;
    QLabel *_percent;
    QLabel *_postingId = nullptr;
    QLabel *_message = nullptr;
    QList<QLabel *> _entries;
    MacButton *_retry = nullptr;
};
