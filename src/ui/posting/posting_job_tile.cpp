/*
 * Draws one file of the upload queue as a tile. The constructor lays out the whole tile from a
 * `BatchJob` and copies what it needs, so progress or phase changes appear only when a new tile is
 * made. After that only the icon is repainted, when the palette or style changes. Labels for
 * optional parts stay null when the job has no such data, and the getters answer with an empty
 * string for them.
 */
#include "ui/posting/posting_job_tile.h"

#include "ui/posting/posting_batch_job.h"
#include "widgets/app_theme.h"
#include "widgets/elided_label.h"
#include "widgets/mac_button.h"
#include "widgets/mac_icons.h"
#include "widgets/plain_label.h"
#include "widgets/status_chip.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Together the two limits mean that 5 entries show three lines and no count, while 7 show three
// lines and then "…共 7 行".
constexpr std::size_t kShownJobEntries = 3;
constexpr std::size_t kJobEntryCountAbove = 6; // the count line only for longer tasks

// Side 0 is written as debit ("借"), any other value as credit ("贷").
QString jobEntryLine(const PostingEntry &entry)
{
    return (entry.classSide == 0 ? QStringLiteral("借") : QStringLiteral("贷")) + QStringLiteral("  ") + entry.classId
           + u' ' + entry.className + QStringLiteral("  ") + entry.amount;
}

} // namespace

PostingJobTile::PostingJobTile(const BatchJob &job, std::function<void()> retry, bool retryEnabled, QWidget *parent)
    : QFrame(parent), _fileName(job.fileName), _uploading(job.phase == JobPhase::uploading),
      _highlighted(jobPhaseHighlighted(job.phase))
{
    setObjectName(QStringLiteral("postingTile"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);

    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    _icon = new QLabel(this);
    // Needs `_icon` to exist and `_uploading` to be set, which the initializer list has done.
    paintIcon();
    head->addWidget(_icon, 0, Qt::AlignVCenter);
    auto *name = new ElidedLabel(job.fileName, 13, QFont::DemiBold, this);
    head->addWidget(name, 1);
    _chip = new StatusChip(jobPhaseChipText(job.phase), StatusChipTone::neutral, _highlighted, this);
    head->addWidget(_chip, 0, Qt::AlignVCenter);
    column->addLayout(head);

    auto *progress = new QHBoxLayout;
    progress->setSpacing(8);
    // Rounded rather than cut off, because 0.55 times 100 need not be exactly 55 in floating
    // point.
    const int percent = int(std::lround(job.uploadProgress() * 100));
    auto *bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("postingJobProgress"));
    bar->setRange(0, 100);
    bar->setValue(percent);
    bar->setTextVisible(false);
    progress->addWidget(bar, 1, Qt::AlignVCenter);
    _percent = plainLabel(QString::number(percent) + u'%', "postingMono", this);
    // Applies the style now, so that the metrics on the next line are those of the final font.
    _percent->ensurePolished();
    // Reserves room for the widest text, so that bars of different tiles end at the same place
    // whether they read "0%" or "100%".
    _percent->setMinimumWidth(_percent->fontMetrics().horizontalAdvance(QStringLiteral("100%")));
    _percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    progress->addWidget(_percent);
    column->addLayout(progress);

    if (!job.postingId.isEmpty()) {
        _postingId = plainLabel(QStringLiteral("任务 ID：") + job.postingId, "postingMono", this);
        _postingId->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(_postingId);
    }
    if (!job.message.isEmpty()) {
        _message = wrappedLabel(job.message, "postingMessage", this);
        column->addWidget(_message);
    }
    // `detail` is empty until a status refresh has fetched the task, so a fresh upload has no
    // entry lines.
    if (job.detail && !job.detail->entries.empty()) {
        const std::vector<PostingEntry> &entries = job.detail->entries;
        for (std::size_t i = 0; i < std::min(entries.size(), kShownJobEntries); ++i) {
            _entries << plainLabel(jobEntryLine(entries[i]), "postingMono", this);
            column->addWidget(_entries.last());
        }
        if (entries.size() > kJobEntryCountAbove) {
            // The count line joins `_entries` as well, so `entryLines` returns it as the last
            // line.
            _entries << plainLabel(QStringLiteral("…共 ") + QString::number(entries.size()) + QStringLiteral(" 行"),
                                   "postingMono", this);
            column->addWidget(_entries.last());
        }
    }
    if (job.phase == JobPhase::failed) {
        _retry = new MacButton(QStringLiteral("重试"), MacButtonStyle::surface, this);
        // An empty action stands in while retries are barred; the button itself stays visible.
        _retry->setOnPressed(retryEnabled ? std::move(retry) : std::function<void()>());
        column->addWidget(_retry, 0, Qt::AlignLeft);
    }
}

void PostingJobTile::paintIcon()
{
    const MacIcon shape = _uploading ? MacIcon::arrowsCircle : MacIcon::document;
    // The pixmap is drawn in a fixed colour and for the current pixel ratio, so it can't follow a
    // theme change by itself.
    _icon->setPixmap(mac_icons::pixmap(shape, 18, MacColors::of(this).textSecondary, devicePixelRatioF()));
}

void PostingJobTile::changeEvent(QEvent *event)
{
    // The base class goes first so that the frame has handled the change before the icon takes its
    // colour.
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        paintIcon(); // the icon follows the theme
}

QString PostingJobTile::chipText() const
{
    return _chip->label();
}

QString PostingJobTile::progressText() const
{
    return _percent->text();
}

QString PostingJobTile::postingIdText() const
{
    return _postingId ? _postingId->text() : QString();
}

QString PostingJobTile::messageText() const
{
    return _message ? _message->text() : QString();
}

QStringList PostingJobTile::entryLines() const
{
    QStringList lines;
    for (const QLabel *label : _entries)
        lines << label->text();
    return lines;
}
