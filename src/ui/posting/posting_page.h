#pragma once

#include "models/posting_task.h"
#include "session/books_of_call.h"
#include "ui/posting/posting_batch_job.h"
#include "ui/shell/record_screen_loads.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class AppSession;
class LocalLedger;
class MacButton;
class MacTextField;
class PickedLocalFile;
class PostingHistoryTile;
class PostingJobTile;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// "智能分录": the bookkeeper queues the company's source documents, uploads them one at a time to
// the server, which reads each into a posting task, and later asks for the tasks' states; a
// finished task goes into the books. Every accepted upload is cached at once as a local task with
// its archived file, so a task survives the screen and can be queried and retried later.
class PostingPage : public QWidget {
    Q_OBJECT
public:
    using Job = std::shared_ptr<BatchJob>;

    explicit PostingPage(QWidget *parent = nullptr);
    ~PostingPage() override;

    // The upload queue.
    QCoro::Task<> pickFiles();
    QCoro::Task<> pickFolder();
    QCoro::Task<> startBatch();
    void stopBatch();
    void clearQueued();
    void clearFinished();
    QCoro::Task<> retryJob(Job job);

    // The task list.
    QCoro::Task<> loadLocalTasks() { return _loads.load(); }
    QCoro::Task<> refreshTaskStatuses();
    QCoro::Task<> retryHistoryTask(PostingTaskDetail task);

    bool isUploading() const { return _uploading; }
    bool isRefreshing() const { return _refreshing; }
    bool isLoadingTasks() const { return _loads.isLoading(); }
    const QList<Job> &jobs() const { return _jobs; }
    const std::vector<PostingTaskDetail> &tasks() const { return _tasks; }
    // The tasks of the list that are neither jobs of this batch nor finished.
    std::vector<PostingTaskDetail> pendingOnly() const;

    QList<PostingJobTile *> jobTiles() const;
    QList<PostingHistoryTile *> historyTiles() const;
    QStringList sectionHeadings() const;
    QString companyLineText() const;
    QString pickSummaryText() const;
    QString queuedText() const;
    QStringList counterLines() const;
    QString emptyListText() const;
    MacTextField *askField() const { return _ask; }
    MacButton *pickFilesButton() const { return _pickFilesButton; }
    MacButton *pickFolderButton() const { return _pickFolderButton; }
    MacButton *startButton() const { return _startButton; }
    MacButton *stopButton() const { return _stopButton; }
    MacButton *clearQueuedButton() const { return _clearQueuedButton; }
    MacButton *clearFinishedButton() const { return _clearFinishedButton; }
    MacButton *listRefreshButton() const { return _listRefreshButton; }
    MacButton *listStatusButton() const { return _listStatusButton; }

private:
    // What a batch fixes when it starts.
    struct BatchInputs {
        QString period;
        QString userAsk;
        QString taxId;
        int count = 0;
        BooksOfCall books; // as the batch began: its uploads are recorded only into them
    };
    enum class Outcome { accepted, processing, failed, screenGone, booksSwitched };

    void buildLayout();
    QWidget *buildLeftPanel();
    QWidget *buildRightPanel();
    QCoro::Task<RecordScreenLoads::Found> readTasks(std::optional<CompanyItem> company);
    QCoro::Task<> ensureSubjects(std::optional<CompanyItem> company);
    QCoro::Task<> enqueueFiles(QList<PickedLocalFile> files, QString pickSummary);
    QCoro::Task<Outcome> uploadJob(Job job, int position, BatchInputs inputs);
    // books: as the refresh began; a fetched task goes only into them.
    QCoro::Task<Outcome> refreshJob(Job job, BooksOfCall books);
    QCoro::Task<Outcome> refreshListedTask(QString postingId, BooksOfCall books);
    QCoro::Task<std::optional<qint64>> persist(PostingTaskDetail task, BooksOfCall books);
    void upsertHistory(const PostingTaskDetail &task);
    void cancelQueuedJobs();
    QString batchPeriod() const;

    void redraw();
    void rebuildList();
    void addListRow(QWidget *row);
    QWidget *sectionLabel(const QString &text);

    AppSession &_session;
    LocalLedger &_ledger;

    QList<Job> _jobs;
    std::vector<PostingTaskDetail> _tasks; // newest first
    QHash<QString, qint64> _localVoucherIds;
    bool _uploading = false;
    bool _stopRequested = false;
    bool _refreshing = false;
    bool _subjectsEnsured = false;
    std::optional<QString> _pickSummary;

    QLabel *_companyLine = nullptr;
    QLabel *_companyNote = nullptr;
    MacButton *_pickFilesButton = nullptr;
    MacButton *_pickFolderButton = nullptr;
    QLabel *_pickSummaryLabel = nullptr;
    QLabel *_queuedLabel = nullptr;
    MacTextField *_ask = nullptr;
    MacButton *_startButton = nullptr;
    MacButton *_stopButton = nullptr;
    MacButton *_refreshLeftButton = nullptr;
    MacButton *_clearQueuedButton = nullptr;
    MacButton *_clearFinishedButton = nullptr;
    QLabel *_batchLine = nullptr;
    QLabel *_resultLine = nullptr;
    MacButton *_listRefreshButton = nullptr;
    MacButton *_listStatusButton = nullptr;
    QStackedWidget *_listArea = nullptr;
    QLabel *_emptyList = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_rowsHost = nullptr;
    QVBoxLayout *_rowsColumn = nullptr;
    RecordScreenLoads _loads;
};
