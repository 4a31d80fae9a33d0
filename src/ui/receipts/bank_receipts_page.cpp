#include "ui/receipts/bank_receipts_page.h"

#include "local/attachment_store.h"
#include "local/local_ledger.h"
#include "local/receipts/bank_receipts.h"
#include "session/app_session.h"
#include "ui/receipts/receipt_meta_dialog.h"
#include "ui/receipts/receipt_tile.h"
#include "util/error_wording.h"
#include "util/period_util.h"
#include "util/pick_local_file.h"
#include "util/service_registry.h"
#include "widgets/app_theme.h"
#include "widgets/circular_spinner.h"
#include "widgets/confirm_dialog.h"
#include "widgets/mac_button.h"
#include "widgets/mac_icons.h"
#include "widgets/mac_text_field.h"
#include "widgets/period_range_bar.h"
#include "widgets/period_search_tool_row.h"
#include "widgets/top_toast.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString kReceiptsNoCompany = QStringLiteral("请先选择企业");

bool receiptsPageShown(const QPointer<BankReceiptsPage> &page)
{
    return page && page->isVisible();
}

} // namespace

BankReceiptsPage::BankReceiptsPage(QWidget *parent)
    : QWidget(parent), _session(services().get<AppSession>()), _ledger(services().get<LocalLedger>())
{
    setObjectName(QStringLiteral("bankReceiptsPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(12);

    _query = new MacButton(QStringLiteral("查询"), MacButtonStyle::secondary, this);
    _query->setOnPressed([this] { load(); });
    _archive = new MacButton(QStringLiteral("归档回单"), MacButtonStyle::primary, this);
    auto *tools = new PeriodSearchToolRow(QStringLiteral("搜索文件名 / 备注"), {_query, _archive}, this);
    _rangeBar = tools->rangeBar();
    connect(_rangeBar, &PeriodRangeBar::changed, this, [this] { load(); });
    _search = tools->searchField();
    connect(_search->lineEdit(), &QLineEdit::returnPressed, this, [this] { load(); });
    column->addWidget(tools);

    auto *strip = new QFrame(this);
    strip->setProperty("macCard", true);
    auto *stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(14, 8, 14, 8);
    stripRow->setSpacing(8);
    auto *folder = new QLabel(strip);
    folder->setPixmap(
        mac_icons::pixmap(MacIcon::richTextDocument, 16, MacColors::of(this).textSecondary, devicePixelRatioF()));
    _info = new QLabel(strip);
    _info->setObjectName(QStringLiteral("macFieldLabel"));
    _info->setWordWrap(true);
    stripRow->addWidget(folder, 0, Qt::AlignVCenter);
    stripRow->addWidget(_info, 1);
    column->addWidget(strip);

    _errorLabel = new QLabel(this);
    _errorLabel->setObjectName(QStringLiteral("pageNotice"));
    _errorLabel->setTextFormat(Qt::PlainText);
    _errorLabel->setWordWrap(true);
    column->addWidget(_errorLabel);

    _listArea = new QStackedWidget(this);
    auto *spinnerPage = new QWidget(_listArea);
    auto *spinnerColumn = new QVBoxLayout(spinnerPage);
    spinnerColumn->addWidget(new CircularSpinner(32, 2.5, spinnerPage), 0, Qt::AlignCenter);
    _listArea->addWidget(spinnerPage);
    auto *card = new QFrame(_listArea);
    card->setProperty("macCard", true);
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(1, 6, 1, 6); // rows stay clear of the rounded corners
    _empty = new QLabel(card);
    _empty->setObjectName(QStringLiteral("emptyListText"));
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setWordWrap(true);
    cardColumn->addWidget(_empty, 1);
    _scroll = new QScrollArea(card);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->viewport()->setAutoFillBackground(false);
    _rowsHost = new QWidget(_scroll);
    _rowsColumn = new QVBoxLayout(_rowsHost);
    _rowsColumn->setContentsMargins(0, 0, 0, 0);
    _rowsColumn->setSpacing(0);
    _scroll->setWidget(_rowsHost);
    _rowsHost->setAutoFillBackground(false); // the card shows through
    cardColumn->addWidget(_scroll, 1);
    _listArea->addWidget(card);
    column->addWidget(_listArea, 1);

    _lastTaxId = _session.currentTaxId();
    connect(&_session, &AppSession::changed, this, &BankReceiptsPage::onSessionChanged);
    onSessionChanged();
    scheduleLoad();
}

QString BankReceiptsPage::archiveMonth() const
{
    const QString month = PeriodUtil::normalize(_session.period());
    return month.isEmpty() ? PeriodUtil::currentMonth() : month;
}

void BankReceiptsPage::onSessionChanged()
{
    if (!_rangeFilled) {
        _rangeBar->setRange(_session.period(), _session.period());
        _rangeFilled = true;
    }
    const std::optional<QString> taxId = _session.currentTaxId();
    if (taxId != _lastTaxId) {
        _lastTaxId = taxId;
        scheduleLoad();
    }
    redraw();
}

void BankReceiptsPage::scheduleLoad()
{
    _loads.schedule(this, [this] { load(); });
}

QCoro::Task<> BankReceiptsPage::load()
{
    const std::optional<CompanyItem> company = _session.currentCompany();
    const quint64 ticket = _loads.begin();
    if (!company) {
        _rows.clear();
        _error = kReceiptsNoCompany;
        rebuildTiles();
        redraw();
        co_return;
    }
    const QString from = PeriodUtil::normalize(_rangeBar->fromText());
    const QString to = PeriodUtil::normalize(_rangeBar->toText());
    if (from.isEmpty() || to.isEmpty()) {
        _error = QStringLiteral("请填写正确的起止年月（YYYY-MM）");
        redraw();
        co_return;
    }
    QPointer<BankReceiptsPage> self(this);
    LocalLedger &ledger = _ledger;
    _loads.waitStarted();
    _error.reset();
    redraw();

    BankReceiptQuery query;
    query.keyword = _search->text();
    query.taxId = company->taxId;
    query.periodFrom = from;
    query.periodTo = to;
    std::vector<LocalBankReceipt> rows;
    std::optional<QString> failure;
    try {
        auto listing = ledger.listBankReceipts(query);
        rows = co_await listing;
    } catch (...) {
        failure = errorDisplayText(std::current_exception());
    }
    if (!self)
        co_return;
    _loads.waitEnded();
    if (_loads.isLatest(ticket)) {
        if (failure) {
            _error = failure;
        } else {
            _rows = std::move(rows);
            rebuildTiles();
        }
    }
    redraw();
}

QCoro::Task<> BankReceiptsPage::importFiles()
{
    const std::optional<CompanyItem> company = _session.currentCompany();
    if (!company)
        co_return;
    const QString month = archiveMonth(); // fixed before the dialog opens
    const QString taxId = company->taxId;
    QPointer<BankReceiptsPage> self(this);
    LocalLedger &ledger = _ledger;

    QList<PickedLocalFile> files;
    try {
        auto picking = pickLocalFiles(QStringLiteral("归档回单"), true);
        files = co_await picking;
    } catch (...) {
        // A refused pick is told, not dropped.
        if (receiptsPageShown(self))
            showTopToast(self, errorDisplayText(std::current_exception()));
        co_return;
    }
    if (files.isEmpty() || !receiptsPageShown(self))
        co_return;

    _importing = true;
    redraw();
    std::optional<QString> failure;
    const AttachmentStore store;
    const QString folder = QStringLiteral("bank_receipts/") + month;
    for (const PickedLocalFile &file : files) {
        std::optional<ArchivedAttachment> stored;
        try {
            stored = store.archiveUnder(file.bytes(), folder, file.name(), taxId);
            auto recording = ledger.archiveBankReceipt(stored->fileName, stored->path, month, file.name(), taxId);
            co_await recording;
        } catch (...) {
            failure = errorDisplayText(std::current_exception());
            // A copy that the books do not record would never be listed or deleted.
            if (stored) {
                try {
                    store.deleteFileIfExists(stored->path);
                } catch (...) {
                }
            }
            break;
        }
    }
    if (!receiptsPageShown(self))
        co_return;
    _importing = false;
    if (failure) {
        showTopToast(this, *failure);
        redraw();
        co_return;
    }
    showTopToast(this, QStringLiteral("已归档 ") + QString::number(files.size()) + QStringLiteral(" 个回单到 ")
                           + PeriodUtil::monthLabel(month));
    widenRangeTo(month);
    load();
}

void BankReceiptsPage::widenRangeTo(const QString &month)
{
    QString from = PeriodUtil::normalize(_rangeBar->fromText());
    QString to = PeriodUtil::normalize(_rangeBar->toText());
    if (from.isEmpty() || from > month)
        from = month;
    if (to.isEmpty() || to < month)
        to = month;
    _rangeBar->setRange(from, to);
}

QCoro::Task<> BankReceiptsPage::openFile(LocalBankReceipt receipt)
{
    QPointer<BankReceiptsPage> self(this);
    if (receipt.filePath.trimmed().isEmpty()) {
        showTopToast(this, QStringLiteral("文件不存在"));
        co_return;
    }
    try {
        const AttachmentStore store;
        auto opening = store.open(receipt.filePath);
        co_await opening;
    } catch (...) {
        if (receiptsPageShown(self))
            showTopToast(self, errorDisplayText(std::current_exception()));
    }
}

QCoro::Task<> BankReceiptsPage::reveal(LocalBankReceipt receipt)
{
    QPointer<BankReceiptsPage> self(this);
    if (receipt.filePath.trimmed().isEmpty()) {
        showTopToast(this, QStringLiteral("文件不存在"));
        co_return;
    }
    try {
        const AttachmentStore store;
        auto revealing = store.revealInFinder(receipt.filePath);
        co_await revealing;
    } catch (...) {
        if (receiptsPageShown(self))
            showTopToast(self, errorDisplayText(std::current_exception()));
    }
}

QCoro::Task<> BankReceiptsPage::editMeta(LocalBankReceipt receipt)
{
    QPointer<BankReceiptsPage> self(this);
    LocalLedger &ledger = _ledger;
    auto editing = showReceiptMetaEditor(this, receipt);
    const std::optional<ReceiptMetaValues> values = co_await editing;
    if (!values || !receiptsPageShown(self))
        co_return;
    std::optional<QString> failure;
    try {
        auto updating = ledger.updateBankReceiptMeta(receipt.id, values->period, values->remark);
        co_await updating;
    } catch (...) {
        failure = errorDisplayText(std::current_exception());
    }
    if (!receiptsPageShown(self))
        co_return;
    showTopToast(this, failure.value_or(QStringLiteral("已更新")));
    if (!failure)
        load();
}

QCoro::Task<> BankReceiptsPage::remove(LocalBankReceipt receipt)
{
    QPointer<BankReceiptsPage> self(this);
    LocalLedger &ledger = _ledger;
    ConfirmRequest request{QStringLiteral("删除回单"),
                           QStringLiteral("确认删除归档「") + receipt.displayName()
                               + QStringLiteral("」？本地文件将一并删除。"),
                           QStringLiteral("删除"), true};
    auto asking = showConfirmDialog(this, request);
    const bool confirmed = co_await asking;
    if (!confirmed || !receiptsPageShown(self))
        co_return;
    // The row goes first: a file that stays behind is harmless, a row pointing at nothing is not.
    std::optional<QString> failure;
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
    if (!receiptsPageShown(self))
        co_return;
    showTopToast(this, failure.value_or(QStringLiteral("已删除")));
    if (rowDeleted)
        load();
}

QList<ReceiptTile *> BankReceiptsPage::tiles() const
{
    return _rowsHost->findChildren<ReceiptTile *>(QString(), Qt::FindDirectChildrenOnly);
}

QString BankReceiptsPage::infoText() const
{
    return QStringLiteral("查询区间 ") + PeriodUtil::rangeLabel(_rangeBar->fromText(), _rangeBar->toText())
        + QStringLiteral(" · 共 ") + QString::number(_rows.size()) + QStringLiteral(" 个文件 · 归档落入当前会计期间（")
        + PeriodUtil::monthLabel(archiveMonth()) + QStringLiteral("），查询可按起止年月筛选");
}

void BankReceiptsPage::rebuildTiles()
{
    while (QLayoutItem *item = _rowsColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QPointer<BankReceiptsPage> self(this);
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        const LocalBankReceipt receipt = _rows[i];
        if (i > 0) {
            auto *divider = new QFrame(_rowsHost);
            divider->setFrameShape(QFrame::HLine);
            divider->setFixedHeight(1);
            _rowsColumn->addWidget(divider);
        }
        auto act = [self, receipt](QCoro::Task<> (BankReceiptsPage::*action)(LocalBankReceipt)) {
            return [self, receipt, action] {
                if (self)
                    (self.data()->*action)(receipt);
            };
        };
        ReceiptTile::Actions actions{act(&BankReceiptsPage::openFile), act(&BankReceiptsPage::reveal),
                                     act(&BankReceiptsPage::editMeta), act(&BankReceiptsPage::remove)};
        _rowsColumn->addWidget(new ReceiptTile(receipt, std::move(actions), _rowsHost));
    }
    _rowsColumn->addStretch(1);
}

void BankReceiptsPage::redraw()
{
    const bool hasCompany = _session.currentCompany().has_value();
    if (hasCompany && !_importing)
        _archive->setOnPressed([this] { importFiles(); });
    else
        _archive->setOnPressed(nullptr);
    _archive->setLoading(_importing);
    _info->setText(infoText());
    _errorLabel->setText(_error.value_or(QString()));
    _errorLabel->setVisible(_error.has_value());
    _listArea->setCurrentIndex(isLoading() ? 0 : 1);
    if (!hasCompany)
        _empty->setText(kReceiptsNoCompany);
    else
        _empty->setText(QStringLiteral("该区间暂无回单。可调整起止年月后查询；「归档回单」落入当前会计期间（")
                        + PeriodUtil::monthLabel(archiveMonth()) + QStringLiteral("）。"));
    _empty->setVisible(_rows.empty() || !hasCompany);
    _scroll->setVisible(!_rows.empty() && hasCompany);
}
