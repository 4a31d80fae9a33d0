#include "ui/invoices/invoices_page.h"

#include "api/declare_api.h"
#include "local/invoices/invoice_register.h"
#include "local/local_ledger.h"
#include "session/app_session.h"
#include "ui/invoices/invoice_edit_dialog.h"
#include "ui/invoices/invoice_tile.h"
#include "ui/statements/statement_chip.h"
#include "util/amount.h"
#include "util/error_wording.h"
#include "util/service_registry.h"
#include "widgets/app_theme.h"
#include "widgets/circular_spinner.h"
#include "widgets/confirm_dialog.h"
#include "widgets/mac_button.h"
#include "widgets/mac_icon_button.h"
#include "widgets/mac_icons.h"
#include "widgets/mac_text_field.h"
#include "widgets/top_toast.h"

#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString kInvoicesNoCompany = QStringLiteral("请先选择企业");
const InvoiceRangeMode kInvoiceRangeModes[] = {InvoiceRangeMode::month, InvoiceRangeMode::quarter,
                                               InvoiceRangeMode::year};

bool invoicesPageShown(const QPointer<InvoicesPage> &page)
{
    return page && page->isVisible();
}

} // namespace

InvoicesPage::InvoicesPage(QWidget *parent)
    : QWidget(parent), _session(services().get<AppSession>()), _ledger(services().get<LocalLedger>()),
      _declareApi(services().get<DeclareApi>()), _range(InvoiceRange::startingAt(QDate::currentDate()))
{
    setObjectName(QStringLiteral("invoicesPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(12);

    auto *tools = new QHBoxLayout;
    tools->setSpacing(10);
    _search = new MacTextField(this);
    _search->setHint(QStringLiteral("搜索发票号 / 对方单位 / 备注"));
    _search->lineEdit()->addAction(QIcon(mac_icons::pixmap(MacIcon::magnifyingGlass, 16,
                                                           MacColors::of(this).textTertiary, devicePixelRatioF())),
                                   QLineEdit::LeadingPosition);
    connect(_search->lineEdit(), &QLineEdit::returnPressed, this, [this] { load(); });
    auto *searchButton = new MacButton(QStringLiteral("搜索"), MacButtonStyle::surface, this);
    searchButton->setOnPressed([this] { load(); });
    auto *refreshButton = new MacButton(QStringLiteral("刷新"), MacButtonStyle::surface, this);
    refreshButton->setOnPressed([this] { load(); });
    _issue = new MacButton(QStringLiteral("开具发票"), MacButtonStyle::primary, this);
    tools->addWidget(_search, 1);
    tools->addWidget(searchButton);
    tools->addWidget(refreshButton);
    tools->addWidget(_issue);
    column->addLayout(tools);

    auto *rangeRow = new QHBoxLayout;
    rangeRow->setSpacing(8);
    const QStringList modeLabels = {QStringLiteral("月"), QStringLiteral("季"), QStringLiteral("年")};
    for (int i = 0; i < 3; ++i) {
        auto *chip = new StatementChip(modeLabels[i], StatementChip::Look::tinted, this);
        const InvoiceRangeMode mode = kInvoiceRangeModes[i];
        connect(chip, &QAbstractButton::clicked, this, [this, mode] { setMode(mode); });
        _modeChips.append(chip);
        rangeRow->addWidget(chip);
    }
    rangeRow->addSpacing(8);
    _previous = new MacIconButton(MacIcon::chevronLeft, 16, QStringLiteral("上一期"), this);
    connect(_previous, &QAbstractButton::clicked, this, [this] { shiftRange(-1); });
    _rangeLabel = new QLabel(this);
    _rangeLabel->setObjectName(QStringLiteral("dialogSectionTitle"));
    _next = new MacIconButton(MacIcon::chevronRight, 16, QStringLiteral("下一期"), this);
    connect(_next, &QAbstractButton::clicked, this, [this] { shiftRange(1); });
    rangeRow->addWidget(_previous);
    rangeRow->addWidget(_rangeLabel);
    rangeRow->addWidget(_next);
    rangeRow->addStretch(1);
    _summary = new QLabel(this);
    _summary->setObjectName(QStringLiteral("macFieldLabel"));
    rangeRow->addWidget(_summary);
    column->addLayout(rangeRow);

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
    cardColumn->addWidget(_empty, 1);
    auto *scroll = _scroll = new QScrollArea(card);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    _rowsHost = new QWidget(scroll);
    _rowsColumn = new QVBoxLayout(_rowsHost);
    _rowsColumn->setContentsMargins(0, 0, 0, 0);
    _rowsColumn->setSpacing(0);
    scroll->setWidget(_rowsHost);
    _rowsHost->setAutoFillBackground(false); // the card shows through
    cardColumn->addWidget(scroll, 1);
    _listArea->addWidget(card);
    column->addWidget(_listArea, 1);

    _lastTaxId = _session.currentTaxId();
    connect(&_session, &AppSession::changed, this, &InvoicesPage::onSessionChanged);
    scheduleLoad();
    redraw();
}

void InvoicesPage::onSessionChanged()
{
    const std::optional<QString> taxId = _session.currentTaxId();
    if (taxId != _lastTaxId) {
        _lastTaxId = taxId;
        scheduleLoad();
    }
    redraw();
}

void InvoicesPage::scheduleLoad()
{
    _loads.schedule(this, [this] { load(); });
}

QCoro::Task<> InvoicesPage::load()
{
    const std::optional<CompanyItem> company = _session.currentCompany();
    const quint64 ticket = _loads.begin();
    if (!company) {
        _rows.clear();
        _error = kInvoicesNoCompany;
        rebuildTiles();
        redraw();
        co_return;
    }
    QPointer<InvoicesPage> self(this);
    LocalLedger &ledger = _ledger;
    _loads.waitStarted();
    _error.reset();
    redraw();

    InvoiceQuery query;
    query.taxId = company->taxId;
    query.keyword = _search->text();
    _range.applyTo(query);
    std::vector<LocalInvoice> rows;
    std::optional<QString> failure;
    try {
        auto listing = ledger.listInvoices(query);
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

void InvoicesPage::setMode(InvoiceRangeMode mode)
{
    if (mode == _range.mode)
        return;
    _range.mode = mode;
    load();
}

void InvoicesPage::shiftRange(int delta)
{
    _range.shift(delta);
    load();
}

QCoro::Task<> InvoicesPage::edit(LocalInvoice invoice)
{
    const std::optional<CompanyItem> company = _session.currentCompany();
    if (!company)
        co_return;
    QPointer<InvoicesPage> self(this);
    LocalLedger &ledger = _ledger;
    auto editing = showInvoiceEditor(this, invoice, _range.monthPeriod());
    const std::optional<InvoiceEditValues> values = co_await editing;
    if (!values || !invoicesPageShown(self))
        co_return;
    InvoiceEdit change;
    change.invoiceId = invoice.id;
    change.taxId = company->taxId;
    change.direction = values->direction;
    change.invoiceNo = values->invoiceNo;
    change.invoiceCode = values->invoiceCode;
    change.invoiceDate = values->invoiceDate;
    change.period = values->period;
    change.counterpart = values->counterpart;
    change.amount = values->amount;
    change.taxAmount = values->taxAmount;
    change.remark = values->remark;
    std::optional<QString> failure;
    try {
        auto saving = ledger.upsertInvoice(change);
        co_await saving;
    } catch (...) {
        failure = errorDisplayText(std::current_exception());
    }
    if (!invoicesPageShown(self))
        co_return;
    showTopToast(this, failure.value_or(QStringLiteral("发票已更新")));
    if (!failure)
        load();
}

QCoro::Task<> InvoicesPage::remove(LocalInvoice invoice)
{
    QPointer<InvoicesPage> self(this);
    LocalLedger &ledger = _ledger;
    ConfirmRequest request{QStringLiteral("删除发票"),
                           QStringLiteral("确认删除发票「") + invoice.invoiceNo + QStringLiteral("」？"),
                           QStringLiteral("删除"), true};
    auto asking = showConfirmDialog(this, request);
    const bool confirmed = co_await asking;
    if (!confirmed || !invoicesPageShown(self))
        co_return;
    std::optional<QString> failure;
    try {
        auto deleting = ledger.deleteInvoice(invoice.id);
        co_await deleting;
    } catch (...) {
        failure = errorDisplayText(std::current_exception());
    }
    if (!invoicesPageShown(self))
        co_return;
    // A failed deletion is told, not dropped.
    showTopToast(this, failure.value_or(QStringLiteral("已删除")));
    if (!failure)
        load();
}

QCoro::Task<> InvoicesPage::startIssue()
{
    const std::optional<CompanyItem> company = _session.currentCompany();
    if (!company)
        co_return;
    QPointer<InvoicesPage> self(this);
    auto picking = pickInvoiceBuyerKind(this);
    const std::optional<InvoiceBuyerKind> kind = co_await picking;
    if (!kind || !invoicesPageShown(self))
        co_return;
    auto issuing = issue(*kind, *company);
    co_await issuing;
}

QCoro::Task<> InvoicesPage::issue(InvoiceBuyerKind kind, CompanyItem company)
{
    QPointer<InvoicesPage> self(this);
    DeclareApi &api = _declareApi;
    const QString startRate = company.taxType.contains(QStringLiteral("小规模")) ? QStringLiteral("1")
                                                                                  : QStringLiteral("13");
    auto filling = showInvoiceIssueForm(this, kind, startRate);
    const std::optional<InvoiceIssueValues> values = co_await filling;
    if (!values || !invoicesPageShown(self))
        co_return;

    _issuing = true;
    redraw();
    const BlueInvoiceRequest request{values->buyerName, values->buyerTaxId, int(kind), values->goodsName,
                                     company.taxId,     values->amount,     values->taxRate};
    QString message;
    try {
        auto issuing = api.issueBlueInvoice(request);
        const DeclareTaskView task = co_await issuing;
        const QString told = task.message.trimmed();
        if (task.ok())
            message = task.message.isEmpty() ? QStringLiteral("开票成功") : task.message;
        else
            message = told.isEmpty() ? QStringLiteral("开票失败") : told;
    } catch (...) {
        message = friendlyNetworkRequired(std::current_exception(), QStringLiteral("开票"));
    }
    if (!invoicesPageShown(self))
        co_return;
    showTopToast(this, message);
    _issuing = false;
    redraw();
}

QList<InvoiceTile *> InvoicesPage::tiles() const
{
    return _rowsHost->findChildren<InvoiceTile *>(QString(), Qt::FindDirectChildrenOnly);
}

InvoiceTile *InvoicesPage::tileOf(const QString &invoiceNo) const
{
    for (InvoiceTile *tile : tiles()) {
        if (tile->invoice().invoiceNo == invoiceNo)
            return tile;
    }
    return nullptr;
}

StatementChip *InvoicesPage::modeChip(InvoiceRangeMode mode) const
{
    return _modeChips.value(int(mode));
}

QString InvoicesPage::rangeText() const
{
    return _rangeLabel->text();
}

QString InvoicesPage::summaryText() const
{
    double input = 0;
    double output = 0;
    for (const LocalInvoice &invoice : _rows) {
        if (invoice.direction == -1)
            input += invoice.amountWithTax();
        else if (invoice.direction == 1)
            output += invoice.amountWithTax();
    }
    return QStringLiteral("进项合计 ") + twoDecimalText(input) + QStringLiteral(" · 销项合计 ") + twoDecimalText(output)
        + QStringLiteral(" · 共 ") + QString::number(_rows.size()) + QStringLiteral(" 张");
}

void InvoicesPage::rebuildTiles()
{
    while (QLayoutItem *item = _rowsColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QPointer<InvoicesPage> self(this);
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        const LocalInvoice invoice = _rows[i];
        if (i > 0) {
            auto *divider = new QFrame(_rowsHost);
            divider->setFrameShape(QFrame::HLine);
            divider->setFixedHeight(1);
            _rowsColumn->addWidget(divider);
        }
        _rowsColumn->addWidget(new InvoiceTile(
            invoice,
            [self, invoice] {
                if (self)
                    self->edit(invoice);
            },
            [self, invoice] {
                if (self)
                    self->remove(invoice);
            },
            _rowsHost));
    }
    _rowsColumn->addStretch(1);
}

void InvoicesPage::redraw()
{
    const bool hasCompany = _session.currentCompany().has_value();
    _issue->setVisible(hasCompany);
    _issue->setText(_issuing ? QStringLiteral("开具中…") : QStringLiteral("开具发票"));
    if (_issuing)
        _issue->setOnPressed(nullptr);
    else
        _issue->setOnPressed([this] { startIssue(); });
    for (int i = 0; i < _modeChips.size(); ++i)
        _modeChips[i]->setChosen(kInvoiceRangeModes[i] == _range.mode);
    _rangeLabel->setText(_range.label());
    _summary->setText(summaryText());
    _errorLabel->setText(_error.value_or(QString()));
    _errorLabel->setVisible(_error.has_value());
    _listArea->setCurrentIndex(isLoading() ? 0 : 1);
    _empty->setText(hasCompany ? QStringLiteral("该期间暂无发票") : kInvoicesNoCompany);
    _empty->setVisible(_rows.empty());
    _scroll->setVisible(!_rows.empty());
}
