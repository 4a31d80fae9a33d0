// The task list of the smart posting screen: the cached tasks, the status refresh that hands each
// fetched task to the books, and the retry of a failed task.

#include "local/posting/posting_task_cache.h"
#include "ui/posting/posting_page.h"

#include "api/posting_api.h"
#include "local/local_ledger.h"
#include "session/app_session.h"
#include "session/subject_sync_service.h"
#include "util/service_registry.h"
#include "widgets/top_toast.h"

#include <QPointer>
#include <QSet>

#include <algorithm>
#include <utility>

namespace {

// Keeps the list of cached tasks in step with the ledger and the server. A refresh gathers the ids
// still open, fetches them one by one through refreshJob or refreshListedTask, and passes the
// answers to persist, which writes them to the books and takes finished tasks off the list; a
// reload from the ledger follows. Status 2 means finished and 3 failed, and a resubmitted task is
// recorded with 1. The books are captured before the first request, and a BooksSwitchedError ends
// the whole refresh, while other errors count against a single task.
bool samePostingTask(const PostingTaskDetail &a, const PostingTaskDetail &b)
{
    // An empty posting id or an id of 0 matches nothing, so two tasks that both lack ids are not
    // taken for the same one.
    return (!a.postingId.isEmpty() && a.postingId == b.postingId) || (a.id != 0 && a.id == b.id);
}

} // namespace

// Collects tasks and voucher ids into locals and returns a callable that installs them. Until that
// is run the page shows its old list, and both members then change together.
QCoro::Task<RecordScreenLoads::Found> PostingPage::readTasks(std::optional<CompanyItem> company)
{
    QPointer<PostingPage> self(this);
    LocalLedger &ledger = _ledger;
    // The first read makes sure of the company's chart of accounts before it lists the tasks.
    if (!_subjectsEnsured) {
        // Set before the co_await, so an overlapping read does not start the same work again.
        _subjectsEnsured = true;
        auto ensuring = ensureSubjects(company);
        co_await ensuring;
    }
    const std::optional<QString> taxId = company ? std::optional(company->taxId) : std::nullopt;
    auto listing = ledger.listActiveLocalPostingTasks(taxId);
    std::vector<PostingTaskDetail> tasks = co_await listing;
    QHash<QString, qint64> voucherIds;
    for (const PostingTaskDetail &task : tasks) {
        if (!self)
            break;
        const QString key = PostingTaskCache::postingIdOf(task);
        auto asking = ledger.localVoucherIdOf(key);
        const std::optional<qint64> voucherId = co_await asking;
        // Only positive ids count as vouchers; a missing, zero or negative one leaves the task
        // without an entry.
        if (voucherId && *voucherId > 0)
            voucherIds.insert(key, *voucherId);
    }
    // The lambda is mutable because it moves its captures into the page, so it has its full result
    // to give only once.
    co_return [this, tasks = std::move(tasks), voucherIds = std::move(voucherIds)]() mutable {
        _tasks = std::move(tasks);
        _localVoucherIds = std::move(voucherIds);
    };
}

// A known task is replaced where it stands, so the rows do not jump during a refresh; an unknown
// one goes to the front, which keeps the newest first.
void PostingPage::upsertHistory(const PostingTaskDetail &task)
{
    const auto found = std::find_if(_tasks.begin(), _tasks.end(),
                                    [&](const PostingTaskDetail &listed) { return samePostingTask(task, listed); });
    if (found != _tasks.end())
        *found = task;
    else
        _tasks.insert(_tasks.begin(), task);
}

// Works in three steps: collect the open ids, query them in turn, then reload the list from the
// ledger. Jobs of the queue come first because their tiles show progress and messages of their
// own.
QCoro::Task<> PostingPage::refreshTaskStatuses()
{
    if (_refreshing)
        co_return;
    QList<Job> jobs;
    QSet<QString> jobIds;
    for (const Job &job : _jobs) {
        // A recognised job is asked about again as long as it has no local voucher: no id gives 0
        // < 1 and counts as open, while voucher 12 gives 12 < 1 and is left alone. Queued,
        // uploading and cancelled jobs are skipped.
        const bool open = job->phase == JobPhase::submitted || job->phase == JobPhase::failed
                          || (job->phase == JobPhase::success && job->localVoucherId.value_or(0) < 1);
        if (!job->postingId.isEmpty() && open) {
            jobs << job;
            jobIds.insert(job->postingId);
        }
    }
    // Ids are copied out because upsertHistory and persist change _tasks while the loop below
    // runs, which would invalidate references into it. Those already covered by a job are left
    // out, so a task is not queried twice.
    QStringList listed;
    for (const PostingTaskDetail &task : _tasks) {
        if (!task.postingId.isEmpty() && task.status != 2 && !jobIds.contains(task.postingId))
            listed << task.postingId;
    }
    if (jobs.isEmpty() && listed.isEmpty()) {
        showTopToast(this, QStringLiteral("没有待查询的任务 ID"));
        co_return;
    }
    if (postingOffline()) {
        showTopToast(this, QStringLiteral("需要联网才能查询任务状态"));
        co_return;
    }
    // Set before the first co_await, so a second refresh turns back at the top and
    // retryHistoryTask refuses until this one is over.
    _refreshing = true;
    _loads.clearError();
    redraw();

    QPointer<PostingPage> self(this);
    const std::optional<CompanyItem> company = _session.currentCompany();
    const QString taxId = company ? company->taxId.trimmed() : QString();
    const BooksOfCall books(_ledger, &_session);
    int done = 0;
    int processing = 0;
    int failed = 0;
    const auto tally = [&](Outcome outcome) {
        (outcome == Outcome::accepted ? done : outcome == Outcome::processing ? processing : failed) += 1;
    };
    try {
        for (const Job &job : std::as_const(jobs)) {
            auto refreshing = refreshJob(job, books);
            const Outcome outcome = co_await refreshing;
            if (outcome == Outcome::screenGone || !screenStillShown(self))
                co_return;
            tally(outcome);
            redraw();
        }
        for (const QString &postingId : std::as_const(listed)) {
            auto refreshing = refreshListedTask(postingId, books);
            const Outcome outcome = co_await refreshing;
            if (outcome == Outcome::screenGone || !screenStillShown(self))
                co_return;
            tally(outcome);
            redraw();
        }
    } catch (const BooksSwitchedError &switched) {
        // The tasks after it would go into other books: the refresh ends here, saying why.
        if (!screenStillShown(self))
            co_return;
        // Cleared on this path too, or the page would refuse further refreshes. Tasks written
        // before the switch keep their results.
        _refreshing = false;
        redraw();
        showTopToast(this, switched.message());
        co_return;
    }
    // Asked the server, even when every answer failed.
    postingMarkOnline();
    showTopToast(this, QStringLiteral("状态刷新：已完成 ") + QString::number(done) + QStringLiteral(" · 处理中 ")
                           + QString::number(processing) + QStringLiteral(" · 失败 ") + QString::number(failed));
    // persist has written the answers to the ledger, so reading it again brings the list and the
    // voucher ids into line with it. _refreshing is still set during the reload.
    auto reloading = loadLocalTasks();
    co_await reloading;
    // Uses only locals and the service, not the page, so it can run before the screen is checked
    // again.
    if (done > 0 && !taxId.isEmpty()) {
        if (SubjectSyncService *sync = services().find<SubjectSyncService>()) {
            try {
                auto syncing = sync->afterPostingSuccess(taxId, books);
                co_await syncing;
            } catch (...) {
                // The next synchronisation fetches the subjects again.
            }
        }
    }
    if (!screenStillShown(self))
        co_return;
    _refreshing = false;
    redraw();
}

// Fetches the task of one queue job, stores its state and turns it into the job's phase and
// message. Only a change of books leaves as an exception, since it concerns the tasks after this
// one as well.
QCoro::Task<PostingPage::Outcome> PostingPage::refreshJob(Job job, BooksOfCall books)
{
    QPointer<PostingPage> self(this);
    PostingApi &api = services().get<PostingApi>();
    try {
        auto fetching = api.get(job->postingId);
        const PostingTaskDetail task = co_await fetching;
        if (!screenStillShown(self))
            co_return Outcome::screenGone;
        job->detail = task;
        // An unfinished task is listed before it is written; a finished one is not, because
        // persist is about to take it off the list.
        if (task.status != 2)
            upsertHistory(task);
        auto persisting = persist(task, books);
        const std::optional<qint64> voucherId = co_await persisting;
        if (!screenStillShown(self))
            co_return Outcome::screenGone;
        job->localVoucherId = voucherId;
        if (task.status == 2) {
            job->phase = JobPhase::success;
            // A finished task may come without a voucher. It still counts as done, but its empty
            // localVoucherId makes the next refresh ask again.
            if (voucherId)
                job->message = QStringLiteral("已完成并入库 · 本地凭证 #") + QString::number(*voucherId);
            else
                job->message = task.summary.isEmpty() ? QStringLiteral("识别成功，已同步本地") : task.summary;
            co_return Outcome::accepted;
        }
        if (task.status == 3) {
            job->phase = JobPhase::failed;
            job->message = task.errorMsg.isEmpty() ? QStringLiteral("识别失败") : task.errorMsg;
            co_return Outcome::failed;
        }
        job->phase = JobPhase::submitted;
        job->message = QStringLiteral("预处理成功 · ") + postingStatusLabel(task.status) + QStringLiteral("（任务 ")
                       + task.postingId + QStringLiteral("）");
        co_return Outcome::processing;
    } catch (const BooksSwitchedError &) {
        throw;
    } catch (...) {
        if (!screenStillShown(self))
            co_return Outcome::screenGone;
        // The phase is left as it was: a query that fails says nothing about the task, so a
        // submitted job remains submitted and is asked about next time.
        job->message = QStringLiteral("查询失败：") + errorDisplayText(std::current_exception());
        co_return Outcome::failed;
    }
}

// Does for a task without a job what refreshJob does for one with a job. There is no tile message
// to fill, so an error shows up only in the failed count.
QCoro::Task<PostingPage::Outcome> PostingPage::refreshListedTask(QString postingId, BooksOfCall books)
{
    QPointer<PostingPage> self(this);
    PostingApi &api = services().get<PostingApi>();
    try {
        auto fetching = api.get(postingId);
        const PostingTaskDetail task = co_await fetching;
        if (!screenStillShown(self))
            co_return Outcome::screenGone;
        auto persisting = persist(task, books);
        co_await persisting;
        if (!screenStillShown(self))
            co_return Outcome::screenGone;
        // Leaves before upsertHistory, which would put a finished task back among the open ones.
        if (task.status == 2)
            co_return Outcome::accepted;
        upsertHistory(task);
        co_return task.status == 3 ? Outcome::failed : Outcome::processing;
    } catch (const BooksSwitchedError &) {
        throw;
    } catch (...) {
        co_return screenStillShown(self) ? Outcome::failed : Outcome::screenGone;
    }
}

// Writes one fetched task to the books, then updates the page and the to-do counts. It returns the
// voucher id only if it is positive; an empty result can also mean that the ledger gave none or
// that the screen is gone, so callers check the screen themselves.
QCoro::Task<std::optional<qint64>> PostingPage::persist(PostingTaskDetail task, BooksOfCall books)
{
    QPointer<PostingPage> self(this);
    LocalLedger &ledger = _ledger;
    const std::optional<CompanyItem> company = _session.currentCompany();
    // Only the task's own company may lend its name: another company's task must never create a
    // company under the name of the one on screen.
    const bool ownCompany = company && !task.taxId.trimmed().isEmpty() && company->taxId.trimmed() == task.taxId.trimmed();
    const std::optional<QString> companyName = ownCompany ? std::optional(company->companyName) : std::nullopt;
    // Declared outside the braces so that it survives them; the write object ends with the block,
    // before the page is updated and the counts are awaited.
    std::optional<ImportPostingResult> result;
    {
        const AttachmentWrite writing = books.beginWrite();
        auto syncing = ledger.syncPostingTask(task, companyName, batchPeriod());
        result = co_await syncing;
    }
    if (!result || !screenStillShown(self))
        co_return std::nullopt;
    if (result->voucherId > 0) {
        _localVoucherIds.insert(result->postingId, result->voucherId);
        // The server may have added subjects of the task's company while posting. Without a
        // company on screen nothing is synchronised; the chart goes only into the books and the
        // company the refresh began with.
        const QString taskTaxId = task.taxId.trimmed();
        SubjectSyncService *sync = services().find<SubjectSyncService>();
        // The call is not awaited, so the refresh does not wait for the subjects after each
        // voucher and sees no error from it here. refreshTaskStatuses awaits a further call once
        // the loop is done.
        if (company && sync && !taskTaxId.isEmpty())
            sync->afterPostingSuccess(taskTaxId, books);
    }
    if (task.status == 2) {
        // Matching by either id also removes an entry that was listed under only one of them. The
        // voucher id inserted above goes too, so it stays only for tasks that are not finished.
        std::erase_if(_tasks, [&](const PostingTaskDetail &listed) { return samePostingTask(task, listed); });
        _localVoucherIds.remove(result->postingId);
    }
    auto counting = ledger.refreshWorkbenchTodos(_session.period());
    co_await counting;
    co_return result->voucherId > 0 ? std::optional(result->voucherId) : std::nullopt;
}

// The task is passed by value because the list it came from may be rebuilt while the server is
// being asked.
QCoro::Task<> PostingPage::retryHistoryTask(PostingTaskDetail task)
{
    // Both operations also change _tasks and record tasks in the ledger, so a retry waits until
    // neither is running.
    if (_uploading || _refreshing) {
        showTopToast(this, QStringLiteral("请稍候再试"));
        co_return;
    }
    const std::optional<CompanyItem> company = _session.currentCompany();
    if (!company) {
        showTopToast(this, QStringLiteral("请先选择企业"));
        co_return;
    }
    const QString postingId = task.postingId.trimmed();
    if (postingId.isEmpty())
        co_return;
    if (postingOffline()) {
        showTopToast(this, QStringLiteral("需要联网才能重试"));
        co_return;
    }
    QPointer<PostingPage> self(this);
    LocalLedger &ledger = _ledger;
    PostingApi &api = services().get<PostingApi>();
    const QString taxId = company->taxId;
    const BooksOfCall books(ledger, &_session);
    try {
        auto retrying = api.retry(postingId);
        const PostingTaskBrief brief = co_await retrying;
        if (!screenStillShown(self))
            co_return;
        // The task carries no file name here, so its summary stands in, or the posting id if that
        // is empty.
        const QString fileName = task.summary.isEmpty() ? brief.postingId : task.summary;
        const AttachmentWrite writing = books.beginWrite();
        // Neither file bytes nor a content hash is at hand for a listed task, so the record is
        // saved without them.
        auto saving = ledger.savePostingSourceFile(fileName, QString(), brief.postingId, taxId, QString(), brief.id, 1);
        co_await saving;
        if (!screenStillShown(self))
            co_return;
        // If the answer carries the same id, the failed row is replaced in place; if both ids are
        // new, a row is added at the front and the old one stays.
        upsertHistory(postingSubmittedTask(brief, taxId, 1, task.summary));
        redraw();
        showTopToast(this, QStringLiteral("已重新提交，请刷新任务状态"));
    } catch (...) {
        // The list changes only after the save, so an error before that leaves the row as it was,
        // ready for another retry.
        if (screenStillShown(self))
            showTopToast(self, friendlyNetworkRequired(std::current_exception(), QStringLiteral("智能分录")));
    }
}
