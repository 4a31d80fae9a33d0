/*
 * Shows the smart posting screen: choices and counters on the left, the upload queue and earlier
 * tasks on the right. The layout is built once. From then on `redraw` derives captions, visibility
 * and button actions from the page's state, chiefly `_jobs`, `_tasks`, `_uploading` and
 * `_refreshing`, and ends by rebuilding the list. Code that changes this state therefore has to
 * lead to a `redraw`, as the widgets don't watch it. Services come from the registry, so the page
 * can be made only after they have been registered.
 */
#include "ui/posting/posting_page.h"

#include "local/local_ledger.h"
#include "local/posting/posting_task_cache.h"
#include "session/app_session.h"
#include "session/subject_sync_service.h"
#include "ui/posting/posting_history_tile.h"
#include "ui/posting/posting_job_tile.h"
#include "util/period_util.h"
#include "util/service_registry.h"
#include "widgets/mac_button.h"
#include "widgets/mac_text_field.h"
#include "widgets/plain_label.h"
#include "widgets/screen_shown.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// With margins of 16 on both sides this leaves at most 308 pixels for the controls. The two clear
// buttons, 8 apart, get about 150 each.
constexpr int kPostingLeftPanelWidth = 340;

MacButton *postingWideButton(const QString &label, MacButtonStyle style, QWidget *parent)
{
    auto *button = new MacButton(label, style, parent);
    button->setExpand(true);
    return button;
}

QFrame *postingDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    return line;
}

} // namespace

// `_loads` gets the member functions that read the tasks and redraw the page, and follows the
// current company. It has to exist before `buildLayout`, which places its notice in the left
// panel.
PostingPage::PostingPage(QWidget *parent)
    : QWidget(parent), _session(services().get<AppSession>()), _ledger(services().get<LocalLedger>()),
      _loads(this, RecordScreenLoads::Follows::company, &PostingPage::readTasks, &PostingPage::redraw)
{
    setObjectName(QStringLiteral("postingPage"));
    // Comes before the loads start, because `redraw` writes to the widgets made here without
    // checking for null.
    buildLayout();
    // The list counts as loading from now on; the first load makes sure of the chart of accounts.
    _loads.start();
}

// A running batch or refresh notices through its guard that the screen is gone and ends silently.
PostingPage::~PostingPage() = default;

void PostingPage::buildLayout()
{
    // The left panel has a fixed width, and the stretch of 1 gives the remaining width to the
    // list.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(24, 20, 24, 24);
    row->setSpacing(16);
    row->addWidget(buildLeftPanel());
    row->addWidget(buildRightPanel(), 1);
}

// Creates the controls, several with empty texts: `redraw` fills in whatever depends on the state.
// The whole panel scrolls vertically, so a low window still reaches the lower buttons.
QWidget *PostingPage::buildLeftPanel()
{
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("postingLeftScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the panel take the width of the scroll area. Together with the disabled horizontal bar,
    // this makes long texts wrap instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedWidth(kPostingLeftPanelWidth);
    auto *panel = new QFrame(scroll);
    panel->setProperty("macCard", true);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    column->addWidget(plainLabel(QStringLiteral("智能分录"), "postingTitle", panel));
    _companyLine = wrappedLabel(QString(), "postingCompanyLine", panel);
    column->addWidget(_companyLine);
    _companyNote = wrappedLabel(QStringLiteral("清空本地数据后需重新维护企业。未选企业时无法上传分录。"), "postingNoteBox", panel);
    column->addWidget(_companyNote);

    _pickFilesButton = postingWideButton(QStringLiteral("选择文件（可多选）"), MacButtonStyle::surface, panel);
    _pickFolderButton = postingWideButton(QStringLiteral("选择文件夹（全部内容）"), MacButtonStyle::surface, panel);
    column->addWidget(_pickFilesButton);
    column->addWidget(_pickFolderButton);
    _pickSummaryLabel = wrappedLabel(QString(), "postingHint", panel);
    _queuedLabel = plainLabel(QString(), "postingHint", panel);
    column->addWidget(_pickSummaryLabel);
    column->addWidget(_queuedLabel);

    _ask = new MacTextField(panel);
    _ask->setLabel(QStringLiteral("补充说明（可选，应用于本批）"));
    _ask->setHint(QStringLiteral("例如：本月费用发票"));
    column->addWidget(_ask);

    _startButton = postingWideButton(QString(), MacButtonStyle::primary, panel);
    _stopButton = postingWideButton(QStringLiteral("停止（当前文件上传后）"), MacButtonStyle::secondary, panel);
    _refreshLeftButton = postingWideButton(QStringLiteral("刷新任务状态（按任务 ID）"), MacButtonStyle::surface, panel);
    column->addWidget(_startButton);
    column->addWidget(_stopButton);
    column->addWidget(_refreshLeftButton);

    auto *clears = new QHBoxLayout;
    clears->setSpacing(8);
    _clearQueuedButton = postingWideButton(QStringLiteral("清空排队"), MacButtonStyle::surface, panel);
    _clearFinishedButton = postingWideButton(QStringLiteral("清除已完成"), MacButtonStyle::surface, panel);
    // Connected here once because it doesn't depend on a running upload or refresh. The other
    // buttons of this panel get their actions in `redraw`.
    _clearFinishedButton->setOnPressed([this] { clearFinished(); });
    clears->addWidget(_clearQueuedButton, 1);
    clears->addWidget(_clearFinishedButton, 1);
    column->addLayout(clears);

    auto *counters = new QFrame(panel);
    counters->setObjectName(QStringLiteral("postingCounters"));
    auto *counterColumn = new QVBoxLayout(counters);
    counterColumn->setContentsMargins(12, 10, 12, 10);
    counterColumn->setSpacing(4);
    _batchLine = plainLabel(QString(), "postingCounterLine", counters);
    _resultLine = plainLabel(QString(), "postingCounterLine", counters);
    counterColumn->addWidget(_batchLine);
    counterColumn->addWidget(_resultLine);
    column->addWidget(counters);

    // The stretch takes the spare height and so keeps the load notice at the bottom of the panel.
    column->addStretch(1);
    column->addWidget(_loads.notice());
    scroll->setWidget(panel);
    return scroll;
}

// The list area is a stack of two pages, a centred text and the scrolling rows, and `rebuildList`
// chooses which one is shown.
QWidget *PostingPage::buildRightPanel()
{
    auto *card = new QFrame(this);
    card->setProperty("macCard", true);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(1, 12, 1, 6); // rows stay clear of the rounded corners
    column->setSpacing(8);

    auto *heading = new QHBoxLayout;
    // Adds to the card's own margin of 1: the title starts 16 from the card's edge and the buttons
    // end 12 from it.
    heading->setContentsMargins(15, 0, 11, 0);
    heading->setSpacing(8);
    heading->addWidget(plainLabel(QStringLiteral("任务列表"), "postingListTitle", card), 1);
    _listRefreshButton = new MacButton(QStringLiteral("刷新列表"), MacButtonStyle::surface, card);
    _listStatusButton = new MacButton(QStringLiteral("刷新状态"), MacButtonStyle::surface, card);
    heading->addWidget(_listRefreshButton);
    heading->addWidget(_listStatusButton);
    column->addLayout(heading);
    column->addWidget(postingDivider(card));

    _listArea = new QStackedWidget(card);
    _emptyList = new QLabel(_listArea);
    _emptyList->setObjectName(QStringLiteral("emptyListText"));
    _emptyList->setTextFormat(Qt::PlainText);
    _emptyList->setAlignment(Qt::AlignCenter);
    _emptyList->setWordWrap(true);
    _listArea->addWidget(_emptyList);
    _scroll = new QScrollArea(_listArea);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the card's background show through behind the rows.
    _scroll->viewport()->setAutoFillBackground(false);
    _rowsHost = new QWidget(_scroll);
    _rowsHost->setObjectName(QStringLiteral("postingRows"));
    _rowsColumn = new QVBoxLayout(_rowsHost);
    _rowsColumn->setContentsMargins(12, 4, 12, 8);
    _rowsColumn->setSpacing(8);
    _scroll->setWidget(_rowsHost);
    _listArea->addWidget(_scroll);
    column->addWidget(_listArea, 1);
    return card;
}

// The company is taken by value so that the coroutine keeps its own copy while suspended, even if
// the session moves on to another company. Nothing of the page is used after the wait, so the page
// may be gone by then.
QCoro::Task<> PostingPage::ensureSubjects(std::optional<CompanyItem> company)
{
    SubjectSyncService *sync = services().find<SubjectSyncService>();
    // No company or no sync service means there is nothing to fetch, and the caller simply goes
    // on.
    if (!company || !sync)
        co_return;
    try {
        auto ensuring = sync->ensureForCompany(*company);
        co_await ensuring;
    } catch (...) {
        // A chart that could not be fetched keeps nothing on this screen from working.
    }
}

// Gives the session's period in normalized form, or the current month if nothing usable is left
// after normalizing.
QString PostingPage::batchPeriod() const
{
    const QString period = PeriodUtil::normalize(_session.period());
    return period.isEmpty() ? PeriodUtil::currentMonth() : period;
}

// Picks the earlier tasks that still need attention, leaving out those that finished and those
// already shown as a job of this batch. With tasks A (status 1), B (status 2) and C (status 3) and
// a job holding A's id, only C remains.
std::vector<PostingTaskDetail> PostingPage::pendingOnly() const
{
    QSet<QString> jobIds;
    for (const Job &job : _jobs) {
        // A job without an id has not been accepted by the server yet, so no stored task can match
        // it.
        if (!job->postingId.isEmpty())
            jobIds.insert(job->postingId);
    }
    std::vector<PostingTaskDetail> pending;
    for (const PostingTaskDetail &task : _tasks) {
        // Uses `postingIdOf` rather than the plain field, as the tile's key and the voucher lookup
        // do, so that all of them agree on a task's id.
        if (!jobIds.contains(PostingTaskCache::postingIdOf(task)) && task.status != 2)
            pending.push_back(task);
    }
    return pending;
}

QString PostingPage::companyLineText() const
{
    return _companyLine->text();
}

QString PostingPage::pickSummaryText() const
{
    // `isVisibleTo` asks whether the label would show if the page did. The getter therefore also
    // works while the page itself is hidden.
    return _pickSummaryLabel->isVisibleTo(this) ? _pickSummaryLabel->text() : QString();
}

QString PostingPage::queuedText() const
{
    return _queuedLabel->isVisibleTo(this) ? _queuedLabel->text() : QString();
}

QStringList PostingPage::counterLines() const
{
    return {_batchLine->text(), _resultLine->text()};
}

QString PostingPage::emptyListText() const
{
    // The label keeps its last text while the rows are shown, so its being the current page
    // decides, not its content.
    return _listArea->currentWidget() == _emptyList ? _emptyList->text() : QString();
}

// Finds the tiles among the children of the rows host. That works because `rebuildList` makes
// tiles with this parent and detaches old ones at once, before they are deleted.
QList<PostingJobTile *> PostingPage::jobTiles() const
{
    return _rowsHost->findChildren<PostingJobTile *>(QString(), Qt::FindDirectChildrenOnly);
}

QList<PostingHistoryTile *> PostingPage::historyTiles() const
{
    return _rowsHost->findChildren<PostingHistoryTile *>(QString(), Qt::FindDirectChildrenOnly);
}

// Finds the headings by the name `sectionLabel` gives them, so the two strings have to stay the
// same.
QStringList PostingPage::sectionHeadings() const
{
    QStringList headings;
    for (QLabel *label : _rowsHost->findChildren<QLabel *>(QStringLiteral("postingSection"), Qt::FindDirectChildrenOnly))
        headings << label->text();
    return headings;
}

// Brings the whole page in line with its state and may be called at any time after the layout is
// built. Button actions are set anew each time, and an empty one is passed where the state forbids
// the action.
void PostingPage::redraw()
{
    const std::optional<CompanyItem> &company = _session.currentCompany();
    if (company) {
        _companyLine->setText(company->companyName + QStringLiteral(" · 入库属期 ") + PeriodUtil::monthLabel(_session.period())
                              + QStringLiteral("（可在「设置」修改） · 上传后刷新状态入库"));
    } else {
        _companyLine->setText(QStringLiteral("尚未选择企业：请先到左侧「企业管理」新增并选中企业"));
    }
    _companyLine->setProperty("emphasis", !company.has_value());
    // Qt doesn't re-evaluate style sheet rules when a dynamic property changes. Without the
    // unpolish and polish, the line would keep its former look after a company is chosen.
    _companyLine->style()->unpolish(_companyLine);
    _companyLine->style()->polish(_companyLine);
    _companyNote->setVisible(!company);

    // Guards the actions that would change the queue under a running upload: picking files or
    // folders and clearing the queued ones.
    const auto unlessUploading = [this](std::function<void()> action) {
        return _uploading ? std::function<void()>() : std::move(action);
    };
    _pickFilesButton->setOnPressed(unlessUploading([this] { pickFiles(); }));
    _pickFolderButton->setOnPressed(unlessUploading([this] { pickFolder(); }));
    _pickSummaryLabel->setText(_pickSummary.value_or(QString()));
    _pickSummaryLabel->setVisible(_pickSummary.has_value());

    // Indexed by the phase's number, so the size must match the six values of `JobPhase`; a new
    // phase needs a larger array.
    int counts[6] = {};
    for (const Job &job : _jobs)
        ++counts[int(job->phase)];
    const int queued = counts[int(JobPhase::queued)];
    _queuedLabel->setText(QStringLiteral("待上传 ") + QString::number(queued) + QStringLiteral(" 个文件"));
    _queuedLabel->setVisible(queued > 0);
    _ask->setEnabled(!_uploading);

    QString startCaption;
    // The first matching case wins: with three queued files but no company, the caption asks for
    // the company and doesn't show the 3.
    if (_uploading)
        startCaption = QStringLiteral("上传中…");
    else if (!company)
        startCaption = QStringLiteral("开始智能分录（请先选择企业）");
    else if (queued > 0)
        startCaption = QStringLiteral("开始智能分录（") + QString::number(queued) + QStringLiteral("）");
    else
        startCaption = QStringLiteral("开始智能分录（请先选文件）");
    _startButton->setText(startCaption);
    _startButton->setOnPressed([this] { startBatch(); });
    _startButton->setLoading(_uploading);
    _stopButton->setVisible(_uploading);
    // After the first press the action is empty, so a stop is requested once per batch; the button
    // itself stays until the upload ends.
    _stopButton->setOnPressed(_stopRequested ? std::function<void()>() : [this] { stopBatch(); });

    // Upload and status refresh exclude each other, and a refresh can't be started twice.
    const bool canRefresh = !_uploading && !_refreshing;
    _refreshLeftButton->setText(_refreshing ? QStringLiteral("查询状态中…") : QStringLiteral("刷新任务状态（按任务 ID）"));
    _refreshLeftButton->setLoading(_refreshing);
    _refreshLeftButton->setOnPressed(canRefresh ? [this] { refreshTaskStatuses(); } : std::function<void()>());
    _clearQueuedButton->setOnPressed(unlessUploading([this] { clearQueued(); }));

    // The total includes cancelled jobs, which have no counter of their own. With 2 queued, 1
    // uploading, 1 stored and 1 cancelled it reads 5, while the counters add up to 4.
    _batchLine->setText(QStringLiteral("本批 ") + QString::number(_jobs.size()) + QStringLiteral(" · 排队 ")
                        + QString::number(queued) + QStringLiteral(" · 上传中 ")
                        + QString::number(counts[int(JobPhase::uploading)]));
    _resultLine->setText(QStringLiteral("预处理成功 ") + QString::number(counts[int(JobPhase::submitted)])
                         + QStringLiteral(" · 已入库 ") + QString::number(counts[int(JobPhase::success)])
                         + QStringLiteral(" · 失败 ") + QString::number(counts[int(JobPhase::failed)]));

    _listRefreshButton->setText(isLoadingTasks() ? QStringLiteral("刷新中…") : QStringLiteral("刷新列表"));
    // Reloading the list has one condition more than the status refresh: no load of the tasks may
    // be under way.
    _listRefreshButton->setOnPressed(!isLoadingTasks() && canRefresh ? [this] { loadLocalTasks(); }
                                                                       : std::function<void()>());
    _listStatusButton->setLoading(_refreshing);
    _listStatusButton->setOnPressed(canRefresh ? [this] { refreshTaskStatuses(); } : std::function<void()>());
    rebuildList();
}

// Puts a row at the end of the list, so the order of the calls in `rebuildList` is the order on
// screen.
void PostingPage::addListRow(QWidget *row)
{
    _rowsColumn->addWidget(row);
    row->show(); // at once, not on the next turn of the event loop: a press may follow right away
}

QWidget *PostingPage::sectionLabel(const QString &text)
{
    return plainLabel(text, "postingSection", _rowsHost);
}

// Empties the list and fills it again from the current state, with this batch's jobs first and the
// earlier tasks below. Tiles are not updated in place, so pointers from `jobTiles` or
// `historyTiles` are not to be kept across a redraw.
void PostingPage::rebuildList()
{
    // Old tiles go later: the press that led here may still be running inside one of them.
    while (QLayoutItem *item = _rowsColumn->takeAt(0)) {
        // The stretch at the end is an item without a widget. Taking an item out of a layout
        // passes its ownership to the caller, hence the `delete` below.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            // Detaching takes the tile out of the host's children right away, so the tile getters
            // don't return it while it waits for deletion.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    const std::vector<PostingTaskDetail> pending = pendingOnly();
    // Decided on the filtered tasks: if all stored tasks have succeeded and there are no jobs, the
    // hint appears.
    if (_jobs.isEmpty() && pending.empty()) {
        _emptyList->setText(isLoadingTasks() ? QStringLiteral("加载中…")
                                             : QStringLiteral("先选择文件并上传。\n上传成功后本地缓存任务 ID；点「刷新状态」入库，成功后自动移出列表。"));
        _listArea->setCurrentWidget(_emptyList);
        return;
    }
    // The retry actions hold this guarded pointer instead of `this`. It becomes null when the page
    // is destroyed, and a late press then does nothing.
    QPointer<PostingPage> self(this);
    if (!_jobs.isEmpty()) {
        addListRow(sectionLabel(QStringLiteral("本批上传")));
        for (const Job &job : _jobs) {
            auto retry = [self, job] {
                if (self)
                    self->retryJob(job);
            };
            // The tile reads the job only while it is built; the retry action keeps its own copy
            // of the list's handle to reach the job later.
            addListRow(new PostingJobTile(*job, retry, !_uploading, _rowsHost));
        }
    }
    if (!pending.empty()) {
        // Separates the two sections, so it is needed only if jobs stand above.
        if (!_jobs.isEmpty())
            addListRow(postingDivider(_rowsHost));
        addListRow(sectionLabel(QStringLiteral("待处理 / 可重试")));
        for (std::size_t i = 0; i < pending.size(); ++i) {
            const PostingTaskDetail &task = pending[i];
            // Dividers go between tasks, not before the first: three tasks get two.
            if (i > 0)
                addListRow(postingDivider(_rowsHost));
            const auto found = _localVoucherIds.constFind(PostingTaskCache::postingIdOf(task));
            // No entry means that no voucher is known for the task, and the tile then leaves out
            // the voucher chip.
            const std::optional<qint64> voucherId =
                found == _localVoucherIds.constEnd() ? std::nullopt : std::optional<qint64>(*found);
            // Copies the task, because `pending` is a local list that is gone by the time the
            // button is pressed.
            auto retry = [self, task] {
                if (self)
                    self->retryHistoryTask(task);
            };
            // Stricter than for the jobs above: a running status refresh bars this retry as well
            // as a running upload.
            addListRow(
                new PostingHistoryTile(task, voucherId, retry, !_uploading && !_refreshing, _rowsHost));
        }
    }
    // Takes the spare height, so that a few tiles stay at the top instead of spreading over the
    // area.
    _rowsColumn->addStretch(1);
    _listArea->setCurrentWidget(_scroll);
}
