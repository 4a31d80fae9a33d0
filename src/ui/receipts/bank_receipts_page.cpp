/*
 * Lists the archived bank receipts of the current company for a range of months and lets the user
 * add, open, reveal, edit and delete them. _loads is given read(), redraw() and clearRecords(),
 * and read() hands back a function that puts the rows on screen. New files go to the month of the
 * session's period, which need not lie in the searched range, so importFiles() widens the range
 * before loading again.
 */
#include "ui/receipts/bank_receipts_page.h"

#include "local/attachment_store.h"
#include "local/local_ledger.h"
#include "local/receipts/bank_receipts.h"
#include "session/app_session.h"
#include "ui/receipts/receipt_meta_dialog.h"
#include "ui/receipts/receipt_tile.h"
#include "util/error_wording.h"
#include "util/period_util.h"
#include "documents/pick_local_file.h"
#include "util/service_registry.h"
#include "util/user_error.h"
#include "widgets/confirm_dialog.h"
#include "widgets/mac_button.h"
#include "widgets/mac_icons.h"
#include "widgets/period_range_bar.h"
#include "widgets/record_action.h"
#include "widgets/record_info_strip.h"
#include "widgets/record_list.h"
#include "widgets/screen_column.h"
#include "widgets/screen_shown.h"
#include "widgets/shown_read.h"
#include "widgets/top_toast.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

BankReceiptsPage::BankReceiptsPage(QWidget *parent)
    : QWidget(parent), _session(services().get<AppSession>()), _ledger(services().get<LocalLedger>()),
      _loads(this, RecordScreenLoads::Follows::company, &BankReceiptsPage::read, &BankReceiptsPage::redraw,
             &BankReceiptsPage::clearRecords)
{
    setObjectName(QStringLiteral("bankReceiptsPage"));
    auto *column = screenColumn(this);

    _searchBar = new RecordSearchBar(
        {QStringLiteral("搜索文件名 / 备注"), QStringLiteral("查询"), MacButtonStyle::secondary, _session.period()},
        [this] { load(); }, this);
    _archive = new MacButton(QStringLiteral("归档回单"), MacButtonStyle::primary);
    _searchBar->addButton(_archive);
    column->addWidget(_searchBar);

    _info = new RecordInfoStrip(MacIcon::richTextDocument, "macFieldLabel", this);
    column->addWidget(_info);

    column->addWidget(_loads.notice());
    _list = new RecordList(this);
    column->addWidget(_list, 1);

    // Comes last because read() needs the search bar, and redraw() the button, the strip and the
    // list.
    _loads.start();
}

// Falls back to the current month if the session's period doesn't normalize. infoText() and the
// empty text name this same month, so the screen announces what importFiles() will use.
QString BankReceiptsPage::archiveMonth() const
{
    const QString month = PeriodUtil::normalize(_session.period());
    return month.isEmpty() ? PeriodUtil::currentMonth() : month;
}

// Throws before querying if either end is not a usable month. It dereferences company without a
// test, so it must be called with one. The rows are not shown here but packed into the returned
// function, which leaves the moment of showing them to _loads.
QCoro::Task<RecordScreenLoads::Found> BankReceiptsPage::read(std::optional<CompanyItem> company)
{
    const QString from = PeriodUtil::normalize(rangeBar()->fromText());
    const QString to = PeriodUtil::normalize(rangeBar()->toText());
    if (from.isEmpty() || to.isEmpty())
        throw UserError(QStringLiteral("请填写正确的起止年月（YYYY-MM）"));
    LocalLedger &ledger = _ledger;
    BankReceiptQuery query;
    query.keyword = _searchBar->keyword();
    query.taxId = company->taxId;
    query.periodFrom = from;
    query.periodTo = to;
    auto listing = ledger.listBankReceipts(query);
    std::vector<LocalBankReceipt> rows = co_await listing;
    // Being mutable, the function can move its rows out; it therefore delivers them just once.
    co_return [this, rows = std::move(rows)]() mutable { showRecords(std::move(rows)); };
}

// Goes through showRecords() so that _rows and the list empty together and infoText() counts 0.
void BankReceiptsPage::clearRecords()
{
    showRecords({});
}

// Month and tax id are copied up front, so switching period or company meanwhile cannot split a
// batch. The first failure ends it: if the second of three files fails, the first stays stored,
// the third isn't tried and the toast gives the error.
QCoro::Task<> BankReceiptsPage::importFiles()
{
    const std::optional<CompanyItem> company = _session.currentCompany();
    if (!company)
        co_return;
    const QString month = archiveMonth(); // fixed before the dialog opens
    const QString taxId = company->taxId;
    QPointer<BankReceiptsPage> self(this);
    LocalLedger &ledger = _ledger;

    // A refused pick is told, not dropped.
    auto picking = readWhileShown(self, pickLocalFiles(QStringLiteral("归档回单"), true));
    const std::optional<QList<PickedLocalFile>> picked = co_await picking;
    if (!picked || picked->isEmpty())
        co_return;
    const QList<PickedLocalFile> &files = *picked;

    _importing = true;
    redraw();
    std::optional<QString> failure;
    // The loop works on locals alone, not on members, so it can go on to the last file even if the
    // page goes away.
    for (const PickedLocalFile &file : files) {
        try {
            auto storing = ledger.storeBankReceipt(file.bytes(), file.name(), month, file.name(), taxId);
            co_await storing;
        } catch (...) {
            failure = errorDisplayText(std::current_exception());
            break;
        }
    }
    if (!screenStillShown(self))
        co_return;
    _importing = false;
    if (failure) {
        showTopToast(this, *failure);
        redraw();
        co_return;
    }
    showTopToast(this, QStringLiteral("已归档 ") + QString::number(files.size()) + QStringLiteral(" 个回单到 ")
                           + PeriodUtil::monthLabel(month));
    // Without this, files stored outside the searched range would be missing from the reloaded
    // list.
    widenRangeTo(month);
    load();
}

// Moves an end only if the month lies beyond it. With 2024-03 to 2024-05 shown, 2024-06 gives
// 2024-03 to 2024-06, and 2024-04 changes nothing. An unusable end becomes the month itself.
// Comparing text works because YYYY-MM sorts in calendar order.
void BankReceiptsPage::widenRangeTo(const QString &month)
{
    QString from = PeriodUtil::normalize(rangeBar()->fromText());
    QString to = PeriodUtil::normalize(rangeBar()->toText());
    if (from.isEmpty() || from > month)
        from = month;
    if (to.isEmpty() || to < month)
        to = month;
    rangeBar()->setRange(from, to);
}

QCoro::Task<> BankReceiptsPage::openFile(LocalBankReceipt receipt)
{
    return useStoredFile(std::move(receipt), &AttachmentStore::open);
}

QCoro::Task<> BankReceiptsPage::reveal(LocalBankReceipt receipt)
{
    return useStoredFile(std::move(receipt), &AttachmentStore::revealInFinder);
}

// Serves openFile() and reveal(), which differ just in the AttachmentStore member passed as use.
// The receipt comes by value, so the coroutine frame keeps its path alive during the await.
// Success shows nothing.
QCoro::Task<> BankReceiptsPage::useStoredFile(LocalBankReceipt receipt, StoredFileUse use)
{
    QPointer<BankReceiptsPage> self(this);
    if (receipt.filePath.trimmed().isEmpty()) {
        showTopToast(this, QStringLiteral("文件不存在"));
        co_return;
    }
    try {
        // Declared before the task, so the store outlives it within this block.
        const AttachmentStore store;
        auto running = (store.*use)(receipt.filePath);
        co_await running;
    } catch (...) {
        if (screenStillShown(self))
            showTopToast(self, errorDisplayText(std::current_exception()));
    }
}

// No values means nothing to save. The page is checked before _loads and _ledger, as both are
// reached through it after the await.
QCoro::Task<> BankReceiptsPage::editMeta(LocalBankReceipt receipt)
{
    QPointer<BankReceiptsPage> self(this);
    auto editing = showReceiptMetaEditor(this, receipt);
    const std::optional<ReceiptMetaValues> values = co_await editing;
    if (!values || !screenStillShown(self))
        co_return;
    auto updating =
        _loads.change(_ledger.updateBankReceiptMeta(receipt.id, values->period, values->remark), QStringLiteral("已更新"));
    co_await updating;
}

QCoro::Task<> BankReceiptsPage::remove(LocalBankReceipt receipt)
{
    auto asking = _loads.confirmed({QStringLiteral("删除回单"),
                                    QStringLiteral("确认删除归档「") + receipt.displayName()
                                        + QStringLiteral("」？本地文件将一并删除。"),
                                    QStringLiteral("删除"), true});
    if (!co_await asking)
        co_return;
    QPointer<BankReceiptsPage> self(this);
    LocalLedger &ledger = _ledger;
    // The row goes first: a file that stays behind is harmless, a row pointing at nothing is not.
    std::optional<QString> failure;
    // Tells the two failures apart. If the ledger call throws, this stays false, the file isn't
    // touched and the list isn't reloaded. If only the file deletion throws, it is already true:
    // the error is shown and the list still loads again.
    bool rowDeleted = false;
    try {
        auto deleting = ledger.deleteBankReceipt(receipt.id);
        co_await deleting;
        rowDeleted = true;
        const AttachmentStore store;
        store.deleteFileIfExists(receipt.filePath); // only a file inside the attachments folder
    } catch (...) {
        failure = errorDisplayText(std::current_exception());
    }
    if (!screenStillShown(self))
        co_return;
    showTopToast(this, failure.value_or(QStringLiteral("已删除")));
    if (rowDeleted)
        load();
}

QList<ReceiptTile *> BankReceiptsPage::tiles() const
{
    return _list->rowsOf<ReceiptTile>();
}

// Takes the range from the bar's text and the count from the rows last shown; it queries nothing.
QString BankReceiptsPage::infoText() const
{
    return QStringLiteral("查询区间 ") + PeriodUtil::rangeLabel(rangeBar()->fromText(), rangeBar()->toText())
        + QStringLiteral(" · 共 ") + QString::number(_rows.size()) + QStringLiteral(" 个文件 · 归档落入当前会计期间（")
        + PeriodUtil::monthLabel(archiveMonth()) + QStringLiteral("），查询可按起止年月筛选");
}

// _rows is replaced before the tiles are built from it, so the list and the count in infoText()
// rest on the same rows. The four actions are positional: open, reveal, edit, remove.
void BankReceiptsPage::showRecords(std::vector<LocalBankReceipt> rows)
{
    _rows = std::move(rows);
    _list->setRowsFor(_rows, [this](const LocalBankReceipt &receipt) {
        return new ReceiptTile(receipt, {recordAction(this, &BankReceiptsPage::openFile, receipt),
                                         recordAction(this, &BankReceiptsPage::reveal, receipt),
                                         recordAction(this, &BankReceiptsPage::editMeta, receipt),
                                         recordAction(this, &BankReceiptsPage::remove, receipt)});
    });
}

void BankReceiptsPage::redraw()
{
    const bool hasCompany = _session.currentCompany().has_value();
    // The handler exists only with a company chosen and no import running. importFiles() doesn't
    // test _importing itself, so this is what keeps the button from starting a second import.
    if (hasCompany && !_importing)
        _archive->setOnPressed([this] { importFiles(); });
    else
        _archive->setOnPressed(nullptr);
    _archive->setLoading(_importing);
    _info->setText(infoText());
    _list->setLoading(isLoading());
    // An empty list has two causes that need different advice: no company chosen, or no receipts
    // in the range.
    if (!hasCompany)
        _list->setEmptyText(RecordScreenLoads::noCompanyText, true);
    else
        _list->setEmptyText(QStringLiteral("该区间暂无回单。可调整起止年月后查询；「归档回单」落入当前会计期间（")
                            + PeriodUtil::monthLabel(archiveMonth()) + QStringLiteral("）。"));
}
