/*
 * Draws one earlier posting task as a tile, built completely in the constructor from the task
 * passed in. The tile keeps no task and has no update method, so a changed task needs a new tile.
 * The text getters read back from the labels and chips made there.
 */
#include "ui/posting/posting_history_tile.h"

#include "local/posting/posting_task_cache.h"
#include "models/posting_task.h"
#include "ui/posting/posting_batch_job.h"
#include "widgets/mac_button.h"
#include "widgets/plain_label.h"
#include "widgets/status_chip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

PostingHistoryTile::PostingHistoryTile(const PostingTaskDetail &task, std::optional<qint64> localVoucherId,
                                       std::function<void()> retry, bool retryEnabled, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("postingHistoryTile"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);

    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    _key = plainLabel(PostingTaskCache::postingIdOf(task), "postingTaskKey", this);
    _key->setTextInteractionFlags(Qt::TextSelectableByMouse);
    head->addWidget(_key, 0, Qt::AlignVCenter);
    // Adds to the layout and to `_chips` together, so `chipTexts` returns the chips in the order
    // shown.
    const auto addChip = [&](const QString &label, bool highlighted) {
        _chips << new StatusChip(label, StatusChipTone::neutral, highlighted, this);
        head->addWidget(_chips.last(), 0, Qt::AlignVCenter);
    };
    if (!task.docType.isEmpty())
        addChip(task.docTypeLabel(), false);
    addChip(postingStatusLabel(task.status), false);
    // Zero and negative ids count as no voucher; an id of 42 gives "凭证#42".
    if (localVoucherId && *localVoucherId > 0)
        addChip(QStringLiteral("凭证#") + QString::number(*localVoucherId), true);
    if (task.isBankFlow() && !task.bankFlows.empty())
        addChip(QString::number(task.bankFlows.size()) + QStringLiteral("笔流水"), true);
    head->addStretch(1);
    column->addLayout(head);

    if (!task.summary.isEmpty()) {
        column->addWidget(wrappedLabel(task.summary, "postingMessage", this));
    }
    if (!task.errorMsg.isEmpty()) {
        _error = wrappedLabel(task.errorMsg, "postingError", this);
        column->addWidget(_error);
    }
    // Status 3 is the failed one, as in `postingStatusLabel`. In other states `_retry` stays null,
    // and so does what `retryButton` returns.
    if (task.status == 3) {
        _retry = new MacButton(QStringLiteral("重试"), MacButtonStyle::surface, this);
        // The button is shown even when a retry is barred, but then carries an empty action.
        _retry->setOnPressed(retryEnabled ? std::move(retry) : std::function<void()>());
        column->addWidget(_retry, 0, Qt::AlignLeft);
    }
}

QString PostingHistoryTile::keyText() const
{
    return _key->text();
}

QStringList PostingHistoryTile::chipTexts() const
{
    QStringList texts;
    for (const StatusChip *chip : _chips)
        texts << chip->label();
    return texts;
}

QString PostingHistoryTile::errorText() const
{
    // The label exists only if the task came with an error text.
    return _error ? _error->text() : QString();
}
