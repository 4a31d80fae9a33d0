/*
 * Shows the current company's local invoices for a chosen period and starts their correction,
 * deletion and the issuing of new ones. Search, refresh, mode chips and arrows all end in load();
 * RecordScreenLoads is given read(), redraw() and clearRecords() to work with. read() builds a
 * query from the search text and the range, and the closure it returns puts the rows into `_rows`
 * and the list. redraw() derives the labels, chips and issue button from the state. Issuing goes
 * to the server through DeclareApi and does not touch the rows.
 */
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
#include "widgets/confirm_dialog.h"
#include "widgets/mac_button.h"
#include "widgets/mac_icon_button.h"
#include "widgets/mac_icons.h"
#include "widgets/record_action.h"
#include "widgets/record_list.h"
#include "widgets/screen_column.h"
#include "widgets/screen_shown.h"
#include "widgets/top_toast.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The order is shared with the chip labels in the constructor and with the enum's values, which
// modeChip() uses as an index; all three have to change together.
const InvoiceRangeMode kInvoiceRangeModes[] = {InvoiceRangeMode::month, InvoiceRangeMode::quarter,
                                               InvoiceRangeMode::year};

} // namespace

// `_loads` is declared last in the class, so the range and the services are initialized before it
// receives the page and its callbacks.
InvoicesPage::InvoicesPage(QWidget *parent)
    : QWidget(parent), _session(services().get<AppSession>()), _ledger(services().get<LocalLedger>()),
      _declareApi(services().get<DeclareApi>()), _range(InvoiceRange::startingAt(QDate::currentDate())),
      _loads(this, RecordScreenLoads::Follows::company, &InvoicesPage::read, &InvoicesPage::redraw,
             &InvoicesPage::clearRecords)
{
    setObjectName(QStringLiteral("invoicesPage"));
    auto *column = screenColumn(this);

    _searchBar = new RecordSearchBar(
        {QStringLiteral("搜索发票号 / 对方单位 / 备注"), QStringLiteral("搜索"), MacButtonStyle::surface}, [this] { load(); },
        this);
    auto *refreshButton = new MacButton(QStringLiteral("刷新"), MacButtonStyle::surface);
    refreshButton->setOnPressed([this] { load(); });
    _issue = new MacButton(QStringLiteral("开具发票"), MacButtonStyle::primary);
    _searchBar->addButton(refreshButton);
    _searchBar->addButton(_issue);
    column->addWidget(_searchBar);

    auto *rangeRow = new QHBoxLayout;
    rangeRow->setSpacing(8);
    const QStringList modeLabels = {QStringLiteral("月"), QStringLiteral("季"), QStringLiteral("年")};
    for (int i = 0; i < 3; ++i) {
        auto *chip = new StatementChip(modeLabels[i], StatementChip::Look::tinted, this);
        // Copied for each turn of the loop, so every chip's handler keeps its own mode.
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

    column->addWidget(_loads.notice());
    _list = new RecordList(this);
    column->addWidget(_list, 1);

    // Has to stay last: the callbacks given to `_loads` use the search bar, the labels and the
    // list, which exist only from here on.
    _loads.start();
}

// Expects a company, as it reads the tax id without a check. The result is a closure and not a
// direct change of the page, so the records on show stay untouched while the query runs.
QCoro::Task<RecordScreenLoads::Found> InvoicesPage::read(std::optional<CompanyItem> company)
{
    LocalLedger &ledger = _ledger;
    InvoiceQuery query;
    query.taxId = company->taxId;
    query.keyword = _searchBar->keyword();
    // Search text and range are taken before the wait; later changes to either do not affect the
    // query under way.
    _range.applyTo(query);
    auto listing = ledger.listInvoices(query);
    std::vector<LocalInvoice> rows = co_await listing;
    // Mutable because the closure moves its rows out, which makes it good for a single call.
    co_return [this, rows = std::move(rows)]() mutable { showRecords(std::move(rows)); };
}

void InvoicesPage::clearRecords()
{
    showRecords({});
}

void InvoicesPage::setMode(InvoiceRangeMode mode)
{
    // Pressing the chip already chosen does not trigger another read.
    if (mode == _range.mode)
        return;
    _range.mode = mode;
    load();
}

void InvoicesPage::shiftRange(int delta)
{
    // The step is a month, a quarter or a year, depending on the mode.
    _range.shift(delta);
    load();
}

// Opens the editor and saves its values under the same invoice id. The company is read before the
// dialog opens, so the change carries the tax id of the company current at that moment, even if
// the session moves on while the editor is open.
QCoro::Task<> InvoicesPage::edit(LocalInvoice invoice)
{
    const std::optional<CompanyItem> company = _session.currentCompany();
    if (!company)
        co_return;
    QPointer<InvoicesPage> self(this);
    // The fallback is the anchor month in every mode; in quarter or year mode it is still a single
    // "YYYY-MM".
    auto editing = showInvoiceEditor(this, invoice, _range.monthPeriod());
    const std::optional<InvoiceEditValues> values = co_await editing;
    // The page may have gone away while the dialog was open, so the guard is checked before any
    // member is used again.
    if (!values || !screenStillShown(self))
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
    // The save goes through `_loads` together with its success text instead of being awaited on
    // the ledger directly.
    auto saving = _loads.change(_ledger.upsertInvoice(change), QStringLiteral("发票已更新"));
    co_await saving;
}

QCoro::Task<> InvoicesPage::remove(LocalInvoice invoice)
{
    auto asking = _loads.confirmed({QStringLiteral("删除发票"),
                                    QStringLiteral("确认删除发票「") + invoice.invoiceNo + QStringLiteral("」？"),
                                    QStringLiteral("删除"), true});
    // Anything but a confirmation ends here, before the ledger is called.
    if (!co_await asking)
        co_return;
    auto deleting = _loads.change(_ledger.deleteInvoice(invoice.id), QStringLiteral("已删除"));
    co_await deleting;
}

// Chains the two dialogs: the buyer kind first, then issue() with the form and the request. The
// company found at the start is passed along as a copy, so the whole run stays with one company.
QCoro::Task<> InvoicesPage::startIssue()
{
    const std::optional<CompanyItem> company = _session.currentCompany();
    if (!company)
        co_return;
    QPointer<InvoicesPage> self(this);
    auto picking = pickInvoiceBuyerKind(this);
    const std::optional<InvoiceBuyerKind> kind = co_await picking;
    if (!kind || !screenStillShown(self))
        co_return;
    auto issuing = issue(*kind, *company);
    co_await issuing;
}

QCoro::Task<> InvoicesPage::issue(InvoiceBuyerKind kind, CompanyItem company)
{
    QPointer<InvoicesPage> self(this);
    DeclareApi &api = _declareApi;
    // Only a suggestion for the form: 1 percent when the tax type names a small-scale taxpayer, 13
    // otherwise. The user can overwrite it.
    const QString startRate = company.taxType.contains(QStringLiteral("小规模")) ? QStringLiteral("1")
                                                                                  : QStringLiteral("13");
    auto filling = showInvoiceIssueForm(this, kind, startRate);
    const std::optional<InvoiceIssueValues> values = co_await filling;
    if (!values || !screenStillShown(self))
        co_return;

    // Set only after the form is accepted. The redraw that follows takes the handler off the issue
    // button, so a second press cannot send another request while this one is running.
    _issuing = true;
    redraw();
    // The kind travels as its enum number, 0 for an enterprise and 1 for a person, so those values
    // are part of the request. The tax id is empty for a person.
    const BlueInvoiceRequest request{values->buyerName, values->buyerTaxId, int(kind), values->goodsName,
                                     company.taxId,     values->amount,     values->taxRate};
    QString message;
    // Every exception is turned into a message here, so a failed call reaches the same toast and
    // the same reset of the button as an answered one.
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
    // The request may outlast the page; neither the toast nor the members may be touched before
    // this check.
    if (!screenStillShown(self))
        co_return;
    showTopToast(this, message);
    // The flag is cleared before the redraw, which then gives the button its text and handler
    // back.
    _issuing = false;
    redraw();
}

QList<InvoiceTile *> InvoicesPage::tiles() const
{
    return _list->rowsOf<InvoiceTile>();
}

QLabel *InvoicesPage::emptyLabel() const
{
    return _list->emptyLabel();
}

// Returns the first match in list order if a number occurs twice, and null if no tile has it.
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
    // value() gives null for an index outside the list instead of failing.
    return _modeChips.value(int(mode));
}

QString InvoicesPage::rangeText() const
{
    return _rangeLabel->text();
}

// Adds up the rows held, tax included: -1 counts as input and 1 as output. A row with another
// direction enters neither sum but is still counted in the number of invoices.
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

void InvoicesPage::showRecords(std::vector<LocalInvoice> rows)
{
    // `_rows` is replaced first, as the tiles are built from it. The totals are not refreshed
    // here; redraw() works them out from `_rows`.
    _rows = std::move(rows);
    _list->setRowsFor(_rows, [this](const LocalInvoice &invoice) {
        // Each tile gets its own edit and remove actions, bound to the invoice it shows.
        return new InvoiceTile(invoice, recordAction(this, &InvoicesPage::edit, invoice),
                               recordAction(this, &InvoicesPage::remove, invoice));
    });
}

// Brings the widgets in line with the session, the range, the rows and the issuing flag. It reads
// state and changes none of it, so it can be called again after any change.
void InvoicesPage::redraw()
{
    const bool hasCompany = _session.currentCompany().has_value();
    _issue->setVisible(hasCompany);
    _issue->setText(_issuing ? QStringLiteral("开具中…") : QStringLiteral("开具发票"));
    // The handler is removed while a request runs and set anew afterwards; the button stays
    // visible with its progress text.
    if (_issuing)
        _issue->setOnPressed(nullptr);
    else
        _issue->setOnPressed([this] { startIssue(); });
    for (int i = 0; i < _modeChips.size(); ++i)
        _modeChips[i]->setChosen(kInvoiceRangeModes[i] == _range.mode);
    _rangeLabel->setText(_range.label());
    _summary->setText(summaryText());
    _list->setLoading(isLoading());
    // An empty list has two meanings, no invoices in the period or no company chosen, and the text
    // tells them apart.
    _list->setEmptyText(hasCompany ? QStringLiteral("该期间暂无发票") : RecordScreenLoads::noCompanyText);
}
