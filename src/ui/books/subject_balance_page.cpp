/*
 * Shows the subject balances of a company over a range of months, exports the filtered rows and
 * imports opening balances from another system's file. load() asks LocalLedger whether an import
 * is allowed, then reads the rows, and drops its results when a newer load has begun. The import
 * is one long coroutine: checks, file choice, upload, polling of the posting task, then writing to
 * the local books. _importing and the session's navigation lock are set just before the upload and
 * released at the end. redraw() derives the buttons, overlay and body from this state.
 */
#include "ui/books/subject_balance_page.h"

#include "api/posting_api.h"
#include "auth/auth_controller.h"
#include "local/local_ledger.h"
#include "session/app_session.h"
#include "session/books_of_call.h"
#include "session/subject_sync_service.h"
#include "ui/books/books_export.h"
#include "ui/books/books_filters.h"
#include "ui/books/books_table_view.h"
#include "ui/books/books_tables.h"
#include "ui/books/subject_level_chips.h"
#include "util/error_wording.h"
#include "util/period_util.h"
#include "documents/pick_local_file.h"
#include "documents/report_excel_export.h"
#include "util/service_registry.h"
#include "util/wait_clock.h"
#include "widgets/busy_overlay.h"
#include "widgets/confirm_dialog.h"
#include "widgets/mac_button.h"
#include "widgets/period_range_bar.h"
#include "widgets/record_search_bar.h"
#include "widgets/shown_read.h"
#include "widgets/top_toast.h"
#include "widgets/workbook_save.h"

#include <QCryptographicHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

// Sent along with the uploaded file. It asks for codes, names and balances to be read as the table
// has them, and for no vouchers.
const QString SubjectBalancePage::kOpeningImportInstruction = QStringLiteral(
    "初始化期初余额：这是其他财务软件导出的科目余额表（可能来自金蝶/用友/柠檬云等）。请按表格原文解析科目编码、名称与借贷余额，"
    "映射到本系统基础科目库，写入公司科目库；不要生成记账凭证。");

// A registered WaitClock takes the place of the system clock, so the import's polling and deadline
// follow it.
SubjectBalancePage::SubjectBalancePage(QWidget *parent)
    : QWidget(parent), _session(services().find<AppSession>()),
      _clock(services().find<WaitClock>() ? *services().find<WaitClock>() : WaitClock::system()),
      _frame(this, frameHooks())
{
    setObjectName(QStringLiteral("subjectBalancePage"));
    buildTools();
    _frame.start();
}

// The import's coroutine runs on after the page is gone and unlocks at its own end; unlocking here
// spares the user that wait.
SubjectBalancePage::~SubjectBalancePage()
{
    // A screen that goes away in the middle of an import must not leave the user locked in.
    if (_importing && _session)
        _session->setNavigationLocked(false);
}

BooksFrame::Hooks SubjectBalancePage::frameHooks()
{
    BooksFrame::Hooks hooks;
    hooks.load = [this] { ensureSubjectsThenLoad(); };
    // A new range only rereads the local books, without the subject check of the load hook. During
    // an import it starts no load; the reload after a successful import reads the range chosen by
    // then.
    hooks.rangeChanged = [this] {
        if (!_importing)
            load();
    };
    hooks.filter = [this](std::optional<int> level, const QString &text) {
        _filtered = filterSubjectBalanceRows(_rows, level, text);
    };
    hooks.redraw = [this] { redraw(); };
    return hooks;
}

void SubjectBalancePage::buildTools()
{
    QHBoxLayout *toolbar = _frame.tools();
    _refreshButton = new MacButton(QStringLiteral("刷新"), MacButtonStyle::surface);
    _exportButton = new MacButton(QStringLiteral("导出 Excel"), MacButtonStyle::primary);
    toolbar->addWidget(_frame.searchBar(), 1);
    _importButton = new MacButton(QStringLiteral("初始化期初余额"), MacButtonStyle::surface);
    toolbar->addWidget(_refreshButton);
    toolbar->addWidget(_importButton);
    toolbar->addWidget(_exportButton);
    _frame.notice()->setWordWrap(true);

    _importOverlay = new BusyOverlay(QStringLiteral("正在导入期初余额，请勿离开本页"), this);
}

// load() is awaited whether or not a company is selected, because it also tells the user what is
// missing. It reads the session's company anew, so a change made during the sync is respected.
QCoro::Task<> SubjectBalancePage::ensureSubjectsThenLoad()
{
    const std::optional<CompanyItem> company = _session ? _session->currentCompany() : std::nullopt;
    QPointer<SubjectBalancePage> self(this);
    if (company) {
        if (auto *sync = services().find<SubjectSyncService>()) {
            try {
                co_await sync->ensureForCompany(*company);
            } catch (...) {
                // The balances come from the local books; a chart that could not be fetched
                // does not keep them from showing.
            }
        }
    }
    // The page may have been closed while the subjects were fetched.
    if (self)
        co_await load();
}

QCoro::Task<> SubjectBalancePage::load()
{
    const quint64 ticket = _frame.startLoad();
    const std::optional<CompanyItem> company = _session ? _session->currentCompany() : std::nullopt;
    const QStringList periods = selectedPeriods();
    if (!company || periods.isEmpty()) {
        // Without a company or a valid range the import is not offered, whatever an earlier load
        // found out.
        _canImportOpening = false;
        _rows.clear();
        _filtered.clear();
        _frame.endLoad(company ? QStringLiteral("请输入有效的起止年月，如 2024-01")
                               : QStringLiteral("请先到「企业管理」新增并选中企业，再返回本页初始化期初余额"));
        redraw();
        co_return;
    }
    redraw();

    QPointer<SubjectBalancePage> self(this);
    LocalLedger &ledger = services().get<LocalLedger>();
    // The answer stays in a local until the ticket has been tested, so an outdated load cannot
    // switch the import button.
    bool canImport = false;
    // This test has its own try, so that its failure does not keep the balances from being read.
    try {
        auto asking = ledger.canImportOpeningBalance(company->taxId);
        canImport = co_await asking;
    } catch (...) {
        canImport = false; // a failed test never offers the import
    }
    if (!self || !_frame.isLatestLoad(ticket))
        co_return;
    _canImportOpening = canImport;
    std::optional<QString> failure;
    try {
        auto task = ledger.subjectBalanceSheet(periods, company->taxId);
        std::vector<SubjectBalanceRow> rows = co_await task;
        if (!self || !_frame.isLatestLoad(ticket))
            co_return;
        // The rows must be in place before refiltering, since the filter hook makes _filtered from
        // _rows.
        _rows = std::move(rows);
        _frame.refilter();
    } catch (...) {
        if (!self || !_frame.isLatestLoad(ticket))
            co_return;
        // Emptied on failure, because the caption already names the new range and the old balances
        // would stand under it.
        _rows.clear();
        _filtered.clear();
        _frame.rowsChanged();
        failure = errorDisplayText(std::current_exception());
    }
    _frame.endLoad(failure);
    redraw();
}

QString SubjectBalancePage::captionText() const
{
    const std::optional<CompanyItem> company = _session ? _session->currentCompany() : std::nullopt;
    if (!company)
        return QStringLiteral("科目余额");
    QString caption = company->companyName + QStringLiteral(" · ") + rangeLabel();
    const QString span = _frame.monthSpan();
    if (!span.isEmpty())
        caption += QStringLiteral("（覆盖 ") + span + QStringLiteral("）");
    if (const std::optional<int> level = _frame.level())
        caption += QStringLiteral(" · %1级").arg(*level);
    // The counts are shown rows over loaded rows: 12 of 85 left gives " · 筛选 12/85 项".
    if (_frame.isFiltered())
        caption += QStringLiteral(" · 筛选 %1/%2 项").arg(_filtered.size()).arg(_rows.size());
    return caption;
}

// The first case that applies wins. A possible import is suggested even when the load left a
// message, and a message of blanks alone counts as none.
QString SubjectBalancePage::emptyHint() const
{
    if (!_session || !_session->currentCompany())
        return QStringLiteral("请先到「企业管理」新增并选中企业，再返回本页导入期初余额。");
    if (_canImportOpening)
        return QStringLiteral("新账套暂无科目余额。请点击上方「初始化期初余额」导入余额表。");
    if (const std::optional<QString> &message = _frame.message(); message && !message->trimmed().isEmpty())
        return *message;
    return QStringLiteral("暂无数据");
}

void SubjectBalancePage::redraw()
{
    _frame.setHeadline(captionText());
    _frame.showMessage();
    // While an import runs the buttons get an empty function as their action, so neither a refresh
    // nor a new filter can start from them.
    const auto actionUnlessImporting = [this](std::function<void()> action) {
        return _importing ? std::function<void()>() : std::move(action);
    };
    searchButton()->setOnPressed(actionUnlessImporting([this] { _frame.refilter(); }));
    _refreshButton->setOnPressed(actionUnlessImporting([this] { ensureSubjectsThenLoad(); }));
    if (isLoading() || _importing || _filtered.empty())
        _exportButton->setOnPressed(nullptr);
    else
        _exportButton->setOnPressed([this] { exportExcel(); });
    // Visible only when the ledger allowed an import at the last test, so books that already hold
    // data do not show it.
    _importButton->setVisible(_canImportOpening);
    _importButton->setText(_importing ? QStringLiteral("导入中") : QStringLiteral("初始化期初余额"));
    if (isLoading() || _importing)
        _importButton->setOnPressed(nullptr);
    else
        _importButton->setOnPressed([this] { importOpeningBalance(); });
    _importOverlay->setVisible(_importing);

    if (isLoading())
        _frame.showSpinner();
    else if (_filtered.empty())
        _frame.showNotice(emptyHint());
    else
        _frame.showRows([this] { return layoutSubjectBalance(_filtered); });
}

QCoro::Task<> SubjectBalancePage::exportExcel()
{
    const std::optional<CompanyItem> company = booksExportCompany(this, _session, !_filtered.empty());
    if (!company)
        co_return;
    const QString companyName = company->companyName;
    const QString range = rangeLabel();
    // A copy, since the filter or a load can change _filtered while the user chooses the file. The
    // lambda below refers to it, and the coroutine keeps it alive until the saving ends.
    const std::vector<SubjectBalanceRow> rows = _filtered;
    auto saving = saveWorkbook(
        this, [&] { return buildSubjectBalanceExcel(companyName, range, rows); },
        suggestedExcelFileName(companyName, range, QStringLiteral("科目余额")));
    co_await saving;
}

// Up to the choice of a valid file every exit leaves the page unlocked. Once _importing is set, no
// path returns early: each one runs down to the unlocking at the end.
QCoro::Task<> SubjectBalancePage::importOpeningBalance()
{
    const std::optional<CompanyItem> company = _session ? _session->currentCompany() : std::nullopt;
    if (!company) {
        showTopToast(this, QStringLiteral("请先选择企业"));
        co_return;
    }
    // Refused up front when known to be offline; without an AuthController the import simply goes
    // on and a network error is told later.
    AuthController *auth = services().find<AuthController>();
    if (auth && auth->offline()) {
        showTopToast(this, QStringLiteral("需要联网才能初始化期初余额"));
        co_return;
    }
    if (_importing)
        co_return;

    QPointer<SubjectBalancePage> self(this);
    const QString taxId = company->taxId;
    LocalLedger &ledger = services().get<LocalLedger>();
    // Asked anew, because the books may have changed since the load that showed the button. An
    // empty answer ends the import silently, while false hides the button and tells the user why.
    auto asking = readWhileShown(self, ledger.canImportOpeningBalance(taxId));
    const std::optional<bool> allowed = co_await asking;
    if (!allowed)
        co_return;
    if (!*allowed) {
        _canImportOpening = false;
        redraw();
        showTopToast(this, QStringLiteral("该账套已有数据，不能再次初始化期初余额"));
        co_return;
    }

    // The balances take effect in the first month of the range, or in the current month if that
    // field gives no valid month.
    const QString from = PeriodUtil::normalize(rangeBar()->fromText());
    const QString asOf = from.isEmpty() ? PeriodUtil::currentMonth() : from;
    const QString question = QStringLiteral("请选择金蝶/用友/柠檬云等系统导出的科目余额表 Excel（支持 .xlsx / .xls / .csv）。\n\n"
                                            "期初余额生效期间：")
                             + asOf + QStringLiteral("（当前查询起始月）\n导入过程中请勿离开本页。不会生成期初凭证。");
    auto confirming = showConfirmDialog(this, {QStringLiteral("初始化期初余额"), question, QStringLiteral("选择文件")});
    const bool chosen = co_await confirming;
    if (!chosen || !screenStillShown(self))
        co_return;

    auto picking = readWhileShown(self, pickLocalFile(QStringLiteral("导入")));
    const std::optional<std::optional<PickedLocalFile>> picked = co_await picking;
    // The outer optional is empty when the read gave nothing to go on with, the inner one when no
    // file was picked. _importing is tested again because it was not yet set during the dialogs,
    // so a second call could have passed the first test.
    if (!picked || !*picked || _importing)
        co_return;
    // Refers into picked, which lives in the coroutine to its end, so the bytes stay valid across
    // the waits.
    const PickedLocalFile &file = **picked;
    // Lower case lets "BALANCE.XLSX" pass. Only the name is tested here, not the content.
    const QString lowerName = file.name().toLower();
    if (!lowerName.endsWith(QLatin1String(".xlsx")) && !lowerName.endsWith(QLatin1String(".xls"))
        && !lowerName.endsWith(QLatin1String(".csv"))) {
        showTopToast(this, QStringLiteral("请选择 Excel / CSV 余额表文件"));
        co_return;
    }
    const QString fileHash = QString::fromLatin1(QCryptographicHash::hash(file.bytes(), QCryptographicHash::Sha256).toHex());

    // There is no wait between the last test of _importing and this line, so two imports cannot
    // both get here.
    _importing = true;
    redraw();
    // Held in a local because the unlocking at the end must work even if the page is gone by then.
    AppSession *session = _session;
    session->setNavigationLocked(true, QStringLiteral("正在初始化期初余额，请勿切换页面"));

    // From here on `this` is used only while the screen is still shown; every path ends below.
    PostingApi &api = services().get<PostingApi>();
    SubjectSyncService *subjectSync = services().find<SubjectSyncService>();
    WaitClock &clock = _clock;
    // Stays empty until the service has answered with a task; the failure handling uses it to know
    // whether there is a task to mark.
    QString taskId;
    std::exception_ptr failure;
    std::optional<QString> switched;
    // Made before the upload, so it stands for the books the import began in. Direct ledger writes
    // inside the try come after a beginWrite() of it.
    const BooksOfCall books(ledger, session);
    try {
        showTopToast(this, QStringLiteral("导入中…"));
        auto uploading = api.generate(file.bytes(), file.name(), asOf, taxId, kOpeningImportInstruction);
        const PostingTaskBrief brief = co_await uploading;
        // If the user left during the upload, the answer is dropped and no task is recorded
        // locally.
        if (screenStillShown(self)) {
            taskId = brief.postingId;
            if (auth)
                auth->markOnline();

            {
                // The enclosing braces end this write before the polling, which can take long.
                const AttachmentWrite recording = books.beginWrite();
                std::optional<ArchivedAttachment> stored;
                try {
                    auto storing = ledger.storePostingSourceFile(file.bytes(), file.name(), taskId, taxId, fileHash);
                    stored = co_await storing;
                } catch (...) {
                    stored.reset(); // the task row is kept without the copy
                }
                // Reached when storing the copy failed or gave nothing: the task is then recorded
                // with name and hash only. An error here is not swallowed but ends the import
                // through the outer handler.
                if (!stored) {
                    auto saving = ledger.savePostingSourceFile(file.name(), QString(), taskId, taxId, fileHash);
                    co_await saving;
                }
            }

            auto fetching = api.get(taskId);
            PostingTaskDetail task = co_await fetching;
            // Counted from the first answer about the task, so the upload does not use up any of
            // the time.
            const WaitClock::TimePoint deadline = clock.now() + kOpeningImportDeadline;
            while (screenStillShown(self)) {
                // Status 2 leads to the import and 3 to the failure message; any other value keeps
                // polling. The deadline only ends the loop: a last fetch that returns 2 after it
                // still counts as success.
                if (task.status == 2 || task.status == 3 || clock.now() >= deadline)
                    break;
                auto pausing = clock.sleep(kOpeningImportPoll);
                co_await pausing;
                // Tested again after the pause, which saves a request when the page has gone
                // meanwhile.
                if (!screenStillShown(self))
                    break;
                auto refetching = api.get(taskId);
                task = co_await refetching;
            }

            if (!screenStillShown(self)) {
                // Left unfinished: the task stays cached and the posting screen picks it up.
            } else if (task.status != 2) {
                const AttachmentWrite writing = books.beginWrite();
                // Status 3 shows the service's own error, or "导入失败" if that is empty. Any other
                // status means the deadline passed, and the message names the task so the user can
                // find it.
                const QString message = task.status == 3
                                            ? (task.errorMsg.isEmpty() ? QStringLiteral("导入失败") : task.errorMsg)
                                            : QStringLiteral("导入超时，请稍后到「智能分录」查看任务 ") + taskId;
                auto marking = ledger.markPostingTaskFailedLocally(message, taskId);
                co_await marking;
                if (screenStillShown(self))
                    showTopToast(self, message);
            } else {
                // From here the writes go on even if the user leaves the page; only the reload and
                // the toast need it.
                if (subjectSync) {
                    auto afterSuccess = subjectSync->afterPostingSuccess(taxId, books);
                    co_await afterSuccess;
                    auto syncing = subjectSync->syncCompany(taxId, true, books);
                    co_await syncing;
                }
                // Begun only after the sync, whose waits leave time for the books to be switched.
                const AttachmentWrite writing = books.beginWrite();
                auto replacing = ledger.replaceOpeningBalancesFromPosting(asOf, task, taxId);
                const int written = co_await replacing;
                // Discarded only after the balances are written. If writing throws, the task is
                // still there for the failure handling to mark.
                auto discarding = ledger.discardLocalPostingTask(taskId);
                co_await discarding;
                if (screenStillShown(self)) {
                    auto reloading = load();
                    co_await reloading;
                }
                if (screenStillShown(self)) {
                    // Set after the reload, because load() assigns this flag itself. With 42
                    // balances and a blank summary the toast reads "导入完成：公司科目已同步；本地期初余额 42 条".
                    _canImportOpening = false;
                    const QString summary = task.summary.trimmed();
                    showTopToast(this, QStringLiteral("导入完成：") + (summary.isEmpty() ? QStringLiteral("公司科目已同步") : summary)
                                           + QStringLiteral("；本地期初余额 ") + QString::number(written) + QStringLiteral(" 条"));
                }
            }
        }
    } catch (const BooksSwitchedError &error) {
        // Nothing more is written: not even the task's failure, which belongs to the books it began in.
        switched = error.message();
    } catch (...) {
        // A handler may not contain co_await, so the exception is kept and dealt with after the
        // try block.
        failure = std::current_exception();
    }

    if (switched && screenStillShown(self))
        showTopToast(self, *switched);
    if (failure) {
        if (!taskId.isEmpty()) {
            try {
                auto marking = ledger.markPostingTaskFailedLocally(errorDisplayText(failure), taskId);
                co_await marking;
            } catch (...) {
                // The task stays as it was cached; the toast still tells what went wrong.
            }
        }
        if (screenStillShown(self))
            showTopToast(self, isNetworkException(failure) ? QStringLiteral("需要联网才能初始化期初余额")
                                                          : friendlyNetworkRequired(failure, QStringLiteral("初始化期初余额")));
    }
    // Both handlers above lead here, so the lock is released after success, failure and a switch
    // of books alike.
    session->setNavigationLocked(false);
    // Tests only that the page exists, not that it is shown: a page that is merely hidden must get
    // its flag back, or it would refuse later imports.
    if (self) {
        self->_importing = false;
        self->redraw();
    }
}
