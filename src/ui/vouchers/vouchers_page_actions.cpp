// The actions of the vouchers screen behind the detail pane's buttons and the batch buttons:
// audit, the recycle bin, printing, PDF export and the voucher's source file.
#include "ui/vouchers/vouchers_page.h"

#include "auth/auth_controller.h"
#include "local/attachment_store.h"
#include "local/local_ledger.h"
#include "session/app_session.h"
#include "ui/vouchers/voucher_detail_pane.h"
#include "ui/vouchers/voucher_texts.h"
#include "util/error_wording.h"
#include "util/service_registry.h"
#include "documents/voucher_print.h"
#include "documents/voucher_print_settings.h"
#include "widgets/confirm_dialog.h"
#include "widgets/mac_button.h"
#include "widgets/top_toast.h"

#include <QLabel>
#include <QPointer>

namespace {

// Tells the failure of an action in flight in the toast, while the screen is still there.
void toastVoucherFailure(const QPointer<VouchersPage> &self, const QString &prefix = QString())
{
    // The guarded pointer turns null when the page is destroyed, so a failure that arrives later
    // is dropped. The text comes from std::current_exception(), so this must be called from inside
    // a catch block.
    if (self)
        showTopToast(self, prefix + errorDisplayText(std::current_exception()));
}

// Gives an empty name when the session has no current company, so printing or exporting one
// voucher goes ahead without one; the batch path refuses to start in that case.
QString voucherCompanyName(const AppSession &session)
{
    const std::optional<CompanyItem> company = session.currentCompany();
    return company ? company->companyName : QString();
}

} // namespace

void VouchersPage::connectDetail()
{
    // Queued: an action may redraw the pane, which must not happen inside its own button's press.
    const auto queued = Qt::QueuedConnection;
    // Each lambda starts a coroutine and drops its task, so nobody awaits the outcome and an
    // action has to report its own failures. With the page as context object, the connections end
    // when the page is destroyed.
    connect(_detail, &VoucherDetailPane::editRequested, this, [this] { editSelected(); }, queued);
    connect(_detail, &VoucherDetailPane::auditRequested, this, [this] { toggleAudit(); }, queued);
    connect(_detail, &VoucherDetailPane::trashRequested, this, [this] { moveToTrash(); }, queued);
    connect(_detail, &VoucherDetailPane::restoreRequested, this, [this] { restoreFromTrash(); }, queued);
    connect(_detail, &VoucherDetailPane::purgeRequested, this, [this] { purgeSelected(); }, queued);
    // Between the press and this queued call the selection may have been cleared, so it is tested
    // again here. The action gets the voucher by value and keeps working on it if the selection
    // then moves.
    connect(_detail, &VoucherDetailPane::printRequested, this, [this] {
        if (_selected)
            printVoucher(*_selected);
    }, queued);
    connect(_detail, &VoucherDetailPane::exportRequested, this, [this] {
        if (_selected)
            exportVoucherPdf(*_selected);
    }, queued);
    connect(_detail, &VoucherDetailPane::openAttachmentRequested, this, [this] {
        if (_selected)
            openAttachment(*_selected);
    }, queued);
}

QString VouchersPage::printPreparer() const
{
    return services().get<VoucherPrintSettings>().resolvePreparer(operatorName());
}

QCoro::Task<> VouchersPage::toggleAudit()
{
    if (!_selected)
        co_return;
    // A copy, because the selection can change or be emptied while the ledger is working.
    const LocalVoucher voucher = *_selected;
    // The empty text makes applyChange skip its success toast; the reloaded list is what shows the
    // new audit state.
    auto changing = applyChange([this, voucher] { return setAuditAndRecount(voucher); }, QString());
    co_await changing;
}

QCoro::Task<> VouchersPage::setAuditAndRecount(LocalVoucher voucher)
{
    QPointer<VouchersPage> self(this);
    // Flips the state: a voucher with auditStatus 1 is set to 0, and one with any other value is
    // set to 1.
    auto setting = _ledger.setVoucherAudit(voucher.auditStatus == 1 ? 0 : 1, operatorName(), voucher.id);
    co_await setting;
    // The ledger is reached through the page, so the page must be known to exist before the second
    // call. If it has gone, the audit change stands and only the recount is left out.
    if (!self)
        co_return;
    // The workbench counts the unaudited vouchers of the month.
    auto todos = _ledger.refreshWorkbenchTodos(voucher.period);
    co_await todos;
}

QCoro::Task<> VouchersPage::moveToTrash()
{
    if (!_selected)
        co_return;
    // Audited vouchers are turned away before any question is asked; the audit has to be undone
    // first through toggleAudit.
    if (_selected->auditStatus == 1) {
        showTopToast(this, QStringLiteral("已审核凭证请先反审核，再删除"));
        co_return;
    }
    const QString name = voucher_texts::voucherName(*_selected);
    const ConfirmRequest request{QStringLiteral("删除凭证"),
                                 QStringLiteral("确认将「") + name
                                     + QStringLiteral("」移入回收站？可在本页「回收站」中恢复或彻底删除。"),
                                 QStringLiteral("移入回收站")};
    auto changing = changeSelected(request, &LocalLedger::moveVoucherToTrash, QStringLiteral("已移入回收站"));
    co_await changing;
}

QCoro::Task<> VouchersPage::restoreFromTrash()
{
    if (!_selected)
        co_return;
    // The name is built before the dialog opens, so the question and the toast speak of the same
    // voucher even if the selection changes in between.
    const QString name = voucher_texts::voucherName(*_selected);
    const ConfirmRequest request{QStringLiteral("恢复凭证"), QStringLiteral("确认将「") + name + QStringLiteral("」恢复到凭证列表？"),
                                 QStringLiteral("恢复")};
    auto changing = changeSelected(request, &LocalLedger::restoreVoucherFromTrash, QStringLiteral("已恢复 ") + name);
    co_await changing;
}

QCoro::Task<> VouchersPage::purgeSelected()
{
    if (!_selected)
        co_return;
    const QString name = voucher_texts::voucherName(*_selected);
    const ConfirmRequest request{QStringLiteral("彻底删除"),
                                 QStringLiteral("确认彻底删除「") + name
                                     + QStringLiteral("」？此操作不可恢复，分录与关联原始文件将一并删除。"),
                                 QStringLiteral("彻底删除"), true};
    auto changing = changeSelected(request, &LocalLedger::permanentlyDeleteVoucher, QStringLiteral("已彻底删除 ") + name);
    co_await changing;
}

// Shared path of the trash, restore and purge actions: ask, then hand the chosen ledger method to
// applyChange. The selection is read without a test, so callers must have checked that it is not
// empty.
QCoro::Task<> VouchersPage::changeSelected(ConfirmRequest request, VoucherChange change, QString done)
{
    QPointer<VouchersPage> self(this);
    const LocalVoucher voucher = *_selected;
    auto asking = showConfirmDialog(this, std::move(request));
    const bool confirmed = co_await asking;
    if (!confirmed || !self)
        co_return;
    // Only the id is captured, taken from the copy made before the dialog, so the voucher the user
    // confirmed is the one changed. The ledger method arrives as a member pointer and is called on
    // the page's ledger.
    auto changing = applyChange([this, change, id = voucher.id] { return (_ledger.*change)(operatorName(), id); }, done);
    co_await changing;
}

// Runs a change of the books, then shows the done text and reloads the list, in that order. If the
// change throws, neither happens and the error goes to the toast. The function is taken by value
// so that it and its captures live in this coroutine's frame until the change has finished.
QCoro::Task<> VouchersPage::applyChange(std::function<QCoro::Task<>()> change, QString done)
{
    QPointer<VouchersPage> self(this);
    try {
        auto changing = change();
        co_await changing;
        if (!self)
            co_return;
        if (!done.isEmpty())
            showTopToast(this, done);
        // The reload runs inside the same try block, so an exception leaving it is also shown,
        // even though the change itself has already been made.
        auto reload = load();
        co_await reload;
    } catch (...) {
        toastVoucherFailure(self);
    }
}

QCoro::Task<> VouchersPage::printVoucher(LocalVoucher voucher)
{
    QPointer<VouchersPage> self(this);
    try {
        // The leading :: picks the free function; without it the name would resolve to this
        // method. Company name and preparer are read before the first wait, so a later switch of
        // company does not alter this printout.
        auto printing = ::printVoucher(std::move(voucher), voucherCompanyName(_session), printPreparer());
        co_await printing;
    } catch (...) {
        toastVoucherFailure(self, QStringLiteral("打印失败："));
    }
}

QCoro::Task<> VouchersPage::exportVoucherPdf(LocalVoucher voucher)
{
    QPointer<VouchersPage> self(this);
    try {
        auto exporting = ::exportVoucherPdf(std::move(voucher), voucherCompanyName(_session), printPreparer());
        const std::optional<QString> path = co_await exporting;
        // Without a returned path there is no file to name, so nothing is shown.
        if (path && self)
            showTopToast(self, QStringLiteral("已导出到 ") + *path);
    } catch (...) {
        toastVoucherFailure(self, QStringLiteral("导出失败："));
    }
}

QCoro::Task<> VouchersPage::openAttachment(LocalVoucher voucher)
{
    QPointer<VouchersPage> self(this);
    // A path of blanks alone counts as no attachment.
    if (voucher.attachmentPath.trimmed().isEmpty()) {
        showTopToast(this, QStringLiteral("该凭证暂无原始附件"));
        co_return;
    }
    try {
        // Only a file inside the owner's attachments folder is opened.
        const AttachmentStore store;
        auto opening = store.open(voucher.attachmentPath);
        co_await opening;
    } catch (...) {
        toastVoucherFailure(self);
    }
}

// Decides which vouchers a batch works on and returns them in the list's order, or nullopt when
// the batch must not run. The recycle bin gives nullopt silently, while a missing company, an
// empty list and a failed read are told in a toast. The page is checked after each wait, so
// nullopt also covers a page that has gone.
QCoro::Task<std::optional<std::vector<LocalVoucher>>> VouchersPage::resolveBatchTargets(QString confirmLabel,
                                                                                        QString title)
{
    QPointer<VouchersPage> self(this);
    if (_tab == Tab::trash)
        co_return std::nullopt;
    if (!_session.currentCompany()) {
        showTopToast(this, QStringLiteral("请先选择企业"));
        co_return std::nullopt;
    }
    const bool noneChecked = _checkedIds.isEmpty();
    // With 3 checked out of 40 listed the count is 3; with none checked it is 40, the whole list
    // including pages not read yet.
    const qint64 count = noneChecked ? _listedCount : qint64(_checkedIds.size());
    if (count == 0) {
        showTopToast(this, QStringLiteral("当前没有可操作的凭证"));
        co_return std::nullopt;
    }
    if (noneChecked) {
        const ConfirmRequest request{title,
                                     QStringLiteral("未勾选凭证，是否对当前列表全部 ") + QString::number(count)
                                         + QStringLiteral(" 张执行？"),
                                     confirmLabel};
        auto asking = showConfirmDialog(this, request);
        const bool confirmed = co_await asking;
        if (!confirmed || !self)
            co_return std::nullopt;
    }
    try {
        auto reading = readListed();
        std::vector<LocalVoucher> listed = co_await reading;
        if (!self)
            co_return std::nullopt;
        if (noneChecked)
            co_return listed;
        // Filtering the full list keeps its order and brings in complete vouchers for the checked
        // ids. An id that is checked but no longer listed drops out, so the result can be smaller
        // than the count above.
        std::erase_if(listed, [this](const LocalVoucher &voucher) { return !_checkedIds.contains(voucher.id); });
        co_return listed;
    } catch (...) {
        toastVoucherFailure(self);
        co_return std::nullopt;
    }
}

// Every listed voucher with its lines, in the list's order: those already read, or the whole list
// read again when the user has not scrolled to its end.
QCoro::Task<std::vector<LocalVoucher>> VouchersPage::readListed()
{
    if (!_nextPage) {
        // A copy: the task's promise moves what it is given.
        std::vector<LocalVoucher> listed = _vouchers;
        co_return listed;
    }
    // The filter of the list on show is used rather than the present text of the search field, so
    // text typed but not yet searched for does not change what is printed.
    auto task = _ledger.listVouchers(_filter.taxId, _filter.keyword, std::nullopt, _filter.periods);
    co_return co_await task;
}

void VouchersPage::setBatch(Batch batch)
{
    // The state is set before refreshChrome so that the redraw sees it. Starting a batch also puts
    // up a waiting text, which stays until the first progress report replaces it.
    _batch = batch;
    if (batch != Batch::none) {
        _batchProgress->setText(QStringLiteral("正在准备…"));
        _batchProgress->show();
    }
    refreshChrome();
}

std::function<void(int, int)> VouchersPage::batchProgress()
{
    // The callback holds a guarded pointer because the painting job may call it after the page has
    // gone. Reports arriving once the batch is back to none are ignored. With done 3 and total 12
    // the label ends in 3/12.
    QPointer<VouchersPage> self(this);
    return [self](int done, int total) {
        if (self && self->_batch != Batch::none)
            self->_batchProgress->setText(QStringLiteral("正在生成凭证联 %1/%2").arg(done).arg(total));
    };
}

QCoro::Task<> VouchersPage::printBatch()
{
    return runBatch(Batch::print);
}

QCoro::Task<> VouchersPage::exportBatchPdf()
{
    return runBatch(Batch::exportPdf);
}

QCoro::Task<> VouchersPage::runBatch(Batch batch)
{
    QPointer<VouchersPage> self(this);
    // While a batch is marked as running, a second request is dropped without a message.
    if (_batch != Batch::none)
        co_return;
    const bool print = batch == Batch::print;
    auto resolving = print ? resolveBatchTargets(QStringLiteral("打印全部"), QStringLiteral("批量打印"))
                           : resolveBatchTargets(QStringLiteral("导出全部"), QStringLiteral("导出 PDF"));
    std::optional<std::vector<LocalVoucher>> targets = co_await resolving;
    // The company is read again after the question, since it may have changed or been cleared by
    // then. A destroyed page gives nullopt here, so the return below also keeps setBatch from
    // touching it.
    const std::optional<CompanyItem> company = self ? _session.currentCompany() : std::nullopt;
    if (!targets || !company)
        co_return;
    // Taken now because the vector is moved into the job below and its size cannot be relied on
    // afterwards.
    const QString count = QString::number(targets->size());
    setBatch(batch);
    try {
        QString done;
        if (print) {
            auto printing = printVouchers(std::move(*targets), company->companyName, printPreparer(), batchProgress());
            // A false result leaves the done text empty, and no toast follows.
            if (co_await printing)
                done = QStringLiteral("已提交打印 ") + count + QStringLiteral(" 张");
        } else {
            auto exporting = exportVouchersPdf(std::move(*targets), company->companyName, printPreparer(), batchProgress());
            const std::optional<QString> path = co_await exporting;
            if (path)
                done = QStringLiteral("已导出 ") + count + QStringLiteral(" 张到 ") + *path;
        }
        if (self && !done.isEmpty())
            showTopToast(self, done);
    } catch (...) {
        toastVoucherFailure(self, print ? QStringLiteral("批量打印失败：") : QStringLiteral("导出失败："));
    }
    // Reached after success and failure alike, because the catch block swallows the exception.
    // Without this reset the check at the top would refuse every later batch.
    if (self)
        setBatch(Batch::none);
}
