// The upload queue of the smart posting screen: picking, de-duplication, the batch and its retries.

#include "ui/posting/posting_page.h"

#include "api/posting_api.h"
#include "local/local_ledger.h"
#include "session/app_session.h"
#include "util/error_wording.h"
#include "documents/pick_local_file.h"
#include "util/service_registry.h"
#include "widgets/mac_text_field.h"
#include "widgets/top_toast.h"

#include <QPointer>
#include <QSet>

namespace {

// Turns picked files into upload jobs, sends them to the server one after another and records what
// it accepts. A pick runs through enqueueFiles, which drops content already queued or already in
// the ledger; startBatch then takes a snapshot of the queued jobs and hands them singly to
// uploadJob, which moves a job to uploading and on to submitted or failed. _uploading keeps a
// second batch, a new pick and a retry out while a batch runs, and _stopRequested is read between
// files. The page may vanish during a co_await, so its members are touched again only after self
// or screenStillShown has been checked.
QString postingSubmittedMessage(const QString &postingId, const QString &note = {})
{
    return QStringLiteral("预处理成功 · 任务 ") + postingId + note + QStringLiteral("\n可稍后刷新任务状态");
}

} // namespace

QCoro::Task<> PostingPage::pickFiles()
{
    if (_uploading)
        co_return;
    // The coroutine is suspended while the picker is open, and the page can be destroyed in that
    // time; the QPointer then reads null, where a plain this would dangle.
    QPointer<PostingPage> self(this);
    try {
        auto picking = pickLocalFiles(QStringLiteral("选择文件"));
        const QList<PickedLocalFile> files = co_await picking;
        if (!screenStillShown(self) || files.isEmpty())
            co_return;
        auto queueing = enqueueFiles(files, QStringLiteral("已选 ") + QString::number(files.size()) + QStringLiteral(" 个文件"));
        co_await queueing;
    } catch (...) {
        if (screenStillShown(self))
            showTopToast(self, QStringLiteral("选择文件失败：") + errorDisplayText(std::current_exception()));
    }
}

QCoro::Task<> PostingPage::pickFolder()
{
    if (_uploading)
        co_return;
    QPointer<PostingPage> self(this);
    try {
        auto picking = pickLocalDirectoryFiles();
        const PickedLocalDirectory folder = co_await picking;
        // A missing path ends the pick silently. A chosen folder without files goes on to
        // enqueueFiles, which tells the user that nothing was found.
        if (!screenStillShown(self) || !folder.directoryPath)
            co_return;
        const QString summary = QStringLiteral("文件夹：") + *folder.directoryPath + QStringLiteral("（")
                                + QString::number(folder.files.size()) + QStringLiteral(" 个文件）");
        auto queueing = enqueueFiles(folder.files, summary);
        co_await queueing;
    } catch (...) {
        if (screenStillShown(self))
            showTopToast(self, QStringLiteral("选择文件夹失败：") + errorDisplayText(std::current_exception()));
    }
}

// Files are compared by content hash, not by name, first with the queue and then with the ledger.
// Both parameters are taken by value so that they outlive the suspensions in the loop. The page's
// own state changes only after the loop, once the screen is known to be there.
QCoro::Task<> PostingPage::enqueueFiles(QList<PickedLocalFile> files, QString pickSummary)
{
    if (files.isEmpty()) {
        showTopToast(this, QStringLiteral("未找到可分录文件"));
        co_return;
    }
    QPointer<PostingPage> self(this);
    // The ledger reference and the tax number are fetched before the first co_await, so the loop
    // needs neither the page nor the company that is current later.
    LocalLedger &ledger = _ledger;
    const std::optional<CompanyItem> &company = _session.currentCompany();
    const QString taxId = company ? company->taxId.trimmed() : QString();
    QSet<QString> known;
    // Jobs of every phase count here, so a failed or cancelled file still blocks a second copy
    // until it is cleared from the queue.
    for (const Job &job : _jobs) {
        if (!job->fileHash.isEmpty())
            known.insert(job->fileHash);
    }
    QList<Job> added;
    int localDuplicates = 0;
    int queueDuplicates = 0;
    for (const PickedLocalFile &file : files) {
        const QString hash = postingFileHash(file.bytes());
        if (known.contains(hash)) {
            ++queueDuplicates;
            continue;
        }
        // Without a company there is no tax number to look under, so only queue duplicates are
        // caught here; uploadJob asks the ledger again before it sends the file.
        if (!taxId.isEmpty()) {
            auto asking = ledger.existsPostingFileHash(hash, taxId);
            if (co_await asking) {
                ++localDuplicates;
                continue;
            }
        }
        // Adding the hash at once also catches twins within one pick: of two identical files the
        // first is queued and the second counts as a queue duplicate.
        known.insert(hash);
        added << std::make_shared<BatchJob>(BatchJob{file.name(), file.bytes(), hash});
    }
    if (!screenStillShown(self))
        co_return;
    // The pick was not empty, so if nothing was added at least one of the two counters is above
    // zero and the brackets in the message are never empty.
    if (added.isEmpty()) {
        QStringList parts;
        if (localDuplicates > 0)
            parts << QStringLiteral("本地已处理 ") + QString::number(localDuplicates);
        if (queueDuplicates > 0)
            parts << QStringLiteral("队列内重复 ") + QString::number(queueDuplicates);
        showTopToast(this, QStringLiteral("全部跳过（") + parts.join(QStringLiteral(" · ")) + QStringLiteral("）"));
        co_return;
    }
    _jobs += added;
    _pickSummary = pickSummary;
    _loads.clearError();
    redraw();
    if (localDuplicates == 0 && queueDuplicates == 0) {
        showTopToast(this, QStringLiteral("已加入队列 ") + QString::number(added.size()) + QStringLiteral(" 个文件"));
        co_return;
    }
    // With 5 files picked, 1 known to the ledger and 2 already queued, this reads "已加入 2 · 跳过 本地重复
    // 1 · 队列重复 2".
    QStringList parts{QStringLiteral("已加入 ") + QString::number(added.size())};
    QStringList skipped;
    if (localDuplicates > 0)
        skipped << QStringLiteral("本地重复 ") + QString::number(localDuplicates);
    if (queueDuplicates > 0)
        skipped << QStringLiteral("队列重复 ") + QString::number(queueDuplicates);
    showTopToast(this, parts.first() + QStringLiteral(" · 跳过 ") + skipped.join(QStringLiteral(" · ")));
}

QCoro::Task<> PostingPage::startBatch()
{
    const std::optional<CompanyItem> company = _session.currentCompany();
    if (!company) {
        showTopToast(this, QStringLiteral("请先到「企业管理」新增并选中企业，再开始分录"));
        co_return;
    }
    if (postingOffline()) {
        showTopToast(this, QStringLiteral("需要联网才能使用智能分录"));
        co_return;
    }
    if (_uploading)
        co_return;
    // The batch works on its own list of shared pointers, so clearFinished can shorten _jobs
    // during an upload without disturbing the loop, and the total shown in the progress text stays
    // fixed.
    QList<Job> taken;
    for (const Job &job : _jobs) {
        if (job->phase == JobPhase::queued)
            taken << job;
    }
    if (taken.isEmpty()) {
        showTopToast(this, _jobs.isEmpty() ? QStringLiteral("请先选择文件或文件夹加入队列")
                                           : QStringLiteral("队列中没有待上传文件（可重新选择文件）"));
        co_return;
    }
    // Set before the first co_await, with no suspension since the check above, so two quick starts
    // cannot both get through.
    _uploading = true;
    _stopRequested = false;
    _loads.clearError();
    redraw();

    // Period, request text, company and books are frozen here; edits on screen or a change of
    // company during the batch do not affect the files still to come.
    const BatchInputs inputs{batchPeriod(), _ask->text().trimmed(), company->taxId, int(taken.size()),
                             BooksOfCall(_ledger, &_session)};
    QPointer<PostingPage> self(this);
    int accepted = 0;
    int failed = 0;
    std::optional<QString> booksSwitched;
    for (int i = 0; i < taken.size(); ++i) {
        // A stop takes effect only here, between two files, because an upload under way is left to
        // finish.
        if (!screenStillShown(self) || _stopRequested) {
            if (self)
                cancelQueuedJobs();
            break;
        }
        auto uploading = uploadJob(taken[i], i + 1, inputs);
        const Outcome outcome = co_await uploading;
        if (outcome == Outcome::screenGone || !self)
            co_return;
        (outcome == Outcome::accepted ? accepted : failed) += 1;
        if (outcome == Outcome::booksSwitched) {
            // The rest would be recorded nowhere: they wait for a new start in the books now open.
            booksSwitched = taken[i]->message;
            cancelQueuedJobs();
            break;
        }
        redraw();
    }
    if (!screenStillShown(self))
        co_return;
    _uploading = false; // the stop request stays until the next start
    redraw();
    if (booksSwitched) {
        showTopToast(this, *booksSwitched);
        co_return;
    }
    // The failed count covers whatever was not accepted, including files that uploadJob skipped
    // because the ledger already had them.
    showTopToast(this, QStringLiteral("上传结束：预处理成功 ") + QString::number(accepted) + QStringLiteral(" · 失败 ")
                           + QString::number(failed) + QStringLiteral("（未等待识别）"));
}

// Only waiting jobs are touched; the file in flight and those already dealt with keep their phase.
// startBatch takes queued jobs alone, so a cancelled one is left out until retryJob queues it
// again.
void PostingPage::cancelQueuedJobs()
{
    for (const Job &job : _jobs) {
        if (job->phase == JobPhase::queued) {
            job->phase = JobPhase::cancelled;
            job->message = QStringLiteral("已停止");
        }
    }
}

// Takes one job through the duplicate check, the upload, the local record and the list entry. The
// shared pointer is held by value, which keeps the job alive even if it leaves the queue
// meanwhile. The outcome tells startBatch whether to count the file, end the batch or return
// without touching the page.
QCoro::Task<PostingPage::Outcome> PostingPage::uploadJob(Job job, int position, BatchInputs inputs)
{
    QPointer<PostingPage> self(this);
    LocalLedger &ledger = _ledger;
    PostingApi &api = services().get<PostingApi>();
    try {
        if (!job->fileHash.isEmpty()) {
            // Asked again although enqueueFiles did so: the file may have been queued without a
            // company, or the same content recorded since then.
            auto asking = ledger.existsPostingFileHash(job->fileHash, inputs.taxId);
            const bool waiting = co_await asking;
            if (!screenStillShown(self))
                co_return Outcome::screenGone;
            if (waiting) {
                job->phase = JobPhase::failed;
                job->message = QStringLiteral("本地已有相同文件，跳过上传");
                co_return Outcome::failed;
            }
        }
        job->phase = JobPhase::uploading;
        job->message = QStringLiteral("正在上传 (") + QString::number(position) + u'/' + QString::number(inputs.count)
                       + QStringLiteral(")…");
        redraw();

        auto generating = api.generate(job->bytes, job->fileName, inputs.period, inputs.taxId, inputs.userAsk);
        const PostingTaskBrief brief = co_await generating;
        postingMarkOnline();
        // From here on retryJob asks the server to retry this task instead of uploading the file
        // again.
        job->postingId = brief.postingId;
        // An answer with status 0 is recorded as 1; other values pass unchanged, so 3 stays 3.
        const qint64 status = brief.status == 0 ? 1 : brief.status;

        // The server holds the task now: it is recorded even when the screen went away meanwhile,
        // or it could never be queried or imported from this desktop; but only into the books the
        // batch began with (the server lists it again for a refresh in them).
        QString archiveNote;
        try {
            // This must stay outside the inner try, whose catch-all would swallow
            // BooksSwitchedError and turn a change of books into a mere archive note. The object
            // lives on over both attempts to write.
            const AttachmentWrite writing = inputs.books.beginWrite();
            try {
                auto storing = ledger.storePostingSourceFile(job->bytes, job->fileName, brief.postingId, inputs.taxId,
                                                             job->fileHash, brief.id, status, inputs.userAsk);
                co_await storing;
            } catch (...) {
                archiveNote =
                    QStringLiteral("（附件归档失败：") + errorDisplayText(std::current_exception()) + QStringLiteral("）");
            }
            // The second attempt sends no file bytes: if archiving failed, the task can still be
            // recorded and queried later, just without its document.
            if (!archiveNote.isEmpty()) {
                try {
                    auto saving = ledger.savePostingSourceFile(job->fileName, QString(), brief.postingId, inputs.taxId,
                                                               job->fileHash, brief.id, status, inputs.userAsk);
                    co_await saving;
                } catch (...) {
                    // The task stays uncached; the message still tells that its file was not kept.
                }
            }
        } catch (const BooksSwitchedError &switched) {
            if (!screenStillShown(self))
                co_return Outcome::screenGone;
            job->phase = JobPhase::failed;
            job->message = switched.message();
            co_return Outcome::booksSwitched;
        }
        if (!screenStillShown(self))
            co_return Outcome::screenGone;

        // The server's own tax number wins for the list entry; the batch's is used only when the
        // answer has none.
        const QString taskTaxId = brief.taxId.isEmpty() ? inputs.taxId : brief.taxId;
        upsertHistory(postingSubmittedTask(brief, taskTaxId, status, job->fileName));
        auto counting = ledger.refreshWorkbenchTodos(inputs.period);
        co_await counting;
        if (!screenStillShown(self))
            co_return Outcome::screenGone;
        job->phase = JobPhase::submitted;
        job->message = postingSubmittedMessage(brief.postingId, archiveNote);
        co_return Outcome::accepted;
    } catch (...) {
        if (!screenStillShown(self))
            co_return Outcome::screenGone;
        job->phase = JobPhase::failed;
        job->message = friendlyNetworkRequired(std::current_exception(), QStringLiteral("智能分录"));
        co_return Outcome::failed;
    }
}

// Only raises a flag, which startBatch reads before the next file; nothing in flight is
// interrupted.
void PostingPage::stopBatch()
{
    if (!_uploading)
        return;
    _stopRequested = true;
    redraw();
    showTopToast(this, QStringLiteral("将在当前文件上传完成后停止"));
}

void PostingPage::clearQueued()
{
    // A running batch holds its own pointers to these jobs and would upload them even after they
    // had left the visible queue.
    if (_uploading)
        return;
    _jobs.removeIf([](const Job &job) { return job->phase == JobPhase::queued; });
    redraw();
}

// Submitted jobs stay because their state can still be asked for. This is allowed during a batch,
// as the file being sent is in the uploading phase and is not removed.
void PostingPage::clearFinished()
{
    _jobs.removeIf([](const Job &job) {
        return job->phase == JobPhase::success || job->phase == JobPhase::failed || job->phase == JobPhase::cancelled;
    });
    redraw();
}

// Takes one of two paths: a job without a task id is queued again and a whole batch is started,
// while a job with one is resubmitted on the server by id, without sending the file.
QCoro::Task<> PostingPage::retryJob(Job job)
{
    if (_uploading) {
        showTopToast(this, QStringLiteral("批量上传进行中，请稍候"));
        co_return;
    }
    const std::optional<CompanyItem> company = _session.currentCompany();
    if (!company) {
        showTopToast(this, QStringLiteral("请先选择企业"));
        co_return;
    }
    if (job->postingId.isEmpty()) {
        // Never reached the server: it goes back into the queue with every other waiting file.
        job->phase = JobPhase::queued;
        job->message.clear();
        job->detail.reset();
        redraw();
        auto starting = startBatch();
        co_await starting;
        co_return;
    }
    QPointer<PostingPage> self(this);
    LocalLedger &ledger = _ledger;
    PostingApi &api = services().get<PostingApi>();
    const QString taxId = company->taxId;
    // Captured before the request, so that beginWrite further down measures the record against the
    // books that were open when the retry was asked for.
    const BooksOfCall books(ledger, &_session);
    job->phase = JobPhase::uploading;
    job->message = QStringLiteral("提交重试…");
    redraw();
    try {
        auto retrying = api.retry(job->postingId);
        const PostingTaskBrief brief = co_await retrying;
        if (!screenStillShown(self))
            co_return;
        // Later status queries use the id from this answer, so it replaces the old one before
        // anything is saved.
        job->postingId = brief.postingId;
        const AttachmentWrite writing = books.beginWrite();
        auto saving = ledger.savePostingSourceFile(job->fileName, QString(), brief.postingId, taxId, job->fileHash,
                                                   brief.id, 1);
        co_await saving;
        if (!screenStillShown(self))
            co_return;
        upsertHistory(postingSubmittedTask(brief, taxId, 1, job->fileName));
        job->phase = JobPhase::submitted;
        job->message = postingSubmittedMessage(brief.postingId);
        redraw();
        showTopToast(this, QStringLiteral("已重新提交，请刷新任务状态"));
    } catch (...) {
        if (!screenStillShown(self))
            co_return;
        // The task id is kept, so another retry goes to the server again rather than back through
        // the upload queue.
        job->phase = JobPhase::failed;
        job->message = errorDisplayText(std::current_exception());
        redraw();
        showTopToast(this, job->message);
    }
}
