/*
 * Lists the current company's bank flows for the session's period, under a box of open items that
 * outgoing flows can be written off against. The load helper drives the page through three
 * callbacks: read fetches both lists and returns a closure that stores them and rebuilds the
 * widgets, clearRecords empties them, and redraw refreshes what surrounds the rows. Row buttons
 * start writeOff and remove, whose ledger calls go through the same helper. Write-off candidates
 * come from the open items already held by the page.
 */
#include "ui/bank_flow/bank_flow_page.h"

#include "local/local_ledger.h"
#include "session/app_session.h"
#include "ui/bank_flow/write_off_candidates_dialog.h"
#include "util/amount.h"
#include "util/error_wording.h"
#include "util/service_registry.h"
#include "widgets/mac_icon_button.h"
#include "widgets/plain_label.h"
#include "widgets/record_action.h"
#include "widgets/record_list.h"
#include "widgets/record_row.h"
#include "widgets/screen_column.h"
#include "widgets/screen_shown.h"
#include "widgets/status_chip.h"
#include "widgets/top_toast.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int kBankFlowChipsShown = 4;

// Blank means empty or only spaces; other text comes back untrimmed.
QString bankFlowOrDash(const QString &text)
{
    return text.trimmed().isEmpty() ? QStringLiteral("—") : text;
}

} // namespace

BankFlowPage::BankFlowPage(QWidget *parent)
    : QWidget(parent), _session(services().get<AppSession>()), _ledger(services().get<LocalLedger>()),
      _loads(this, RecordScreenLoads::Follows::companyAndPeriod, &BankFlowPage::read, &BankFlowPage::redraw,
             &BankFlowPage::clearRecords)
{
    setObjectName(QStringLiteral("bankFlowPage"));
    auto *column = screenColumn(this);

    _header = plainLabel(QString(), "recordsHeader", this);
    column->addWidget(_header);
    column->addWidget(_loads.notice());

    _openItemsBox = new QFrame(this);
    _openItemsBox->setProperty("macCard", true);
    auto *boxColumn = new QVBoxLayout(_openItemsBox);
    boxColumn->setContentsMargins(14, 10, 14, 10);
    boxColumn->setSpacing(8);
    boxColumn->addWidget(wrappedLabel(
        QStringLiteral("待核销开放项（缴税流水顺序：社保→个税→增值税→印花→城建→附加→企税→罚款→滞纳金）"), "recordsInfo",
        _openItemsBox));
    _openItemChips = new QHBoxLayout;
    _openItemChips->setSpacing(6);
    boxColumn->addLayout(_openItemChips);
    column->addWidget(_openItemsBox);

    _list = new RecordList(this);
    column->addWidget(_list, 1);

    // Comes last because the callbacks use the header, the box, the chip layout and the list,
    // which must all exist by then.
    _loads.start();
}

// Needs a company, whose tax id selects the records. Nothing is stored until both queries are
// done, so the flows and open items on the page change together when the closure runs.
QCoro::Task<RecordScreenLoads::Found> BankFlowPage::read(std::optional<CompanyItem> company)
{
    // With this local reference, the code after the first await touches no page member; only the
    // returned closure does.
    LocalLedger &ledger = _ledger;
    auto listingFlows = ledger.listBankFlows(company->taxId, _session.period());
    std::vector<BankFlowItem> flows = co_await listingFlows;
    auto listingItems = ledger.listOpenItems(company->taxId, true);
    std::vector<OpenItem> items = co_await listingItems;
    // The closure is mutable because it moves its captured lists out, so it is good for a single
    // run.
    co_return [this, flows = std::move(flows), items = std::move(items)]() mutable {
        _flows = std::move(flows);
        _openItems = std::move(items);
        rebuildRows();
        rebuildOpenItems();
    };
}

void BankFlowPage::clearRecords()
{
    _flows.clear();
    _openItems.clear();
    rebuildRows();
    rebuildOpenItems();
}

// Direction 2 is an outgoing flow and 1 an incoming one. A partly booked flow still qualifies as
// long as it is not linked.
bool BankFlowPage::canWriteOff(const BankFlowItem &flow)
{
    return flow.direction == 2 && !flow.isLinked();
}

QString BankFlowPage::subtitleOf(const BankFlowItem &flow)
{
    QStringList parts;
    if (!flow.counterpart.isEmpty())
        parts << flow.counterpart;
    if (!flow.matchType.isEmpty())
        parts << QStringLiteral("类型:") + flow.matchType;
    if (flow.needAccrue)
        parts << QStringLiteral("需先计提");
    // A linked flow must have a voucherId, which is dereferenced here. Otherwise a partial booking
    // is shown: amount 1000.00 with 400.00 unbooked reads as 600.00 booked and 400.00 waiting. A
    // difference of one cent counts, smaller residue does not.
    if (flow.isLinked())
        parts << QStringLiteral("已核销→凭证 #") + QString::number(*flow.voucherId);
    else if (flow.unbooked && flow.amount - *flow.unbooked > 0.009)
        parts << QStringLiteral("已入账 ") + twoDecimalText(flow.amount - *flow.unbooked) + QStringLiteral("，待核销 ")
                     + twoDecimalText(*flow.unbooked);
    if (canWriteOff(flow))
        parts << QStringLiteral("点击可核销");
    return bankFlowOrDash(parts.join(QStringLiteral(" · ")));
}

QString BankFlowPage::chipLabelOf(const BankFlowItem &flow)
{
    // Tested before the direction, so an outgoing flow that is already written off does not read
    // as waiting.
    if (flow.isLinked())
        return QStringLiteral("已核销");
    if (flow.direction == 1)
        return QStringLiteral("收入");
    if (flow.direction == 2)
        return QStringLiteral("待核销");
    return QStringLiteral("支出");
}

// Takes the flow by value so the coroutine's copy outlives the wait for the dialog, during which
// the page's list may be replaced. The first two checks split up canWriteOff so that each refusal
// can give its own reason.
QCoro::Task<> BankFlowPage::writeOff(BankFlowItem flow)
{
    if (flow.direction != 2) {
        showTopToast(this, QStringLiteral("仅支出流水可核销"));
        co_return;
    }
    if (flow.isLinked()) {
        showTopToast(this, QStringLiteral("该流水已关联凭证 #") + QString::number(*flow.voucherId));
        co_return;
    }
    // What some of its vouchers left of it is what waits to be written off, and what the items are
    // matched against; the ledger books that much by default.
    BankFlowItem waiting = flow;
    // A flow of 1000.00 with 400.00 unbooked is matched as 400.00.
    if (flow.unbooked)
        waiting.amount = *flow.unbooked;
    // The items as loaded with the screen; the ledger checks the chosen one again when it books.
    std::vector<OpenItemMatchCandidate> candidates = LocalLedger::rankOpenItemMatches(waiting, _openItems);
    if (candidates.empty()) {
        showTopToast(this, QStringLiteral("未找到金额匹配的待核销项（请确认工资计提已入库）"));
        co_return;
    }
    // The page may be destroyed while the dialog is open. The pointer then turns null, and the
    // check after the await has to pass before any member is used.
    QPointer<BankFlowPage> self(this);
    auto choosing = showWriteOffCandidates(this, waiting, std::move(candidates));
    const std::optional<OpenItem> chosen = co_await choosing;
    if (!chosen || !screenStillShown(self))
        co_return;
    // The ledger gets the original flow, since the amount in the other copy was lowered only for
    // matching and display.
    auto writing = _loads.change(_ledger.writeOffBankFlow(flow, *chosen));
    co_await writing;
}

QCoro::Task<> BankFlowPage::remove(BankFlowItem flow)
{
    // Only a failure is told; the list shows the flow gone.
    auto deleting = _loads.change(_ledger.deleteBankFlow(flow.id), QString());
    co_await deleting;
}

QString BankFlowPage::headerText() const
{
    const std::optional<CompanyItem> &company = _session.currentCompany();
    if (!company)
        return QStringLiteral("银行流水");
    QString text = company->companyName + QStringLiteral(" · ") + _session.period() + QStringLiteral(" 银行流水（")
        + QString::number(_flows.size()) + QStringLiteral("）");
    // Counts every open item, including those beyond the few shown as chips.
    if (!_openItems.empty())
        text += QStringLiteral(" · 待核销 ") + QString::number(_openItems.size());
    return text;
}

QStringList BankFlowPage::openItemChips() const
{
    QStringList labels;
    // Reads the live widgets, so no more than kBankFlowChipsShown labels come back, however many
    // items are loaded.
    for (StatusChip *chip : _openItemsBox->findChildren<StatusChip *>())
        labels << chip->label();
    return labels;
}

bool BankFlowPage::isOpenItemsBoxShown() const
{
    // Asks whether the box would show if the page did, so the answer holds even before the page is
    // on screen.
    return _openItemsBox->isVisibleTo(this);
}

RecordRow *BankFlowPage::rowOf(qint64 flowId) const
{
    // Relies on the flowId property that buildRow sets on each row.
    for (RecordRow *row : _list->rowsOf<RecordRow>()) {
        if (row->property("flowId").toLongLong() == flowId)
            return row;
    }
    return nullptr;
}

RecordRow *BankFlowPage::buildRow(const BankFlowItem &flow)
{
    auto *row = new RecordRow(flow.tradeDate + QStringLiteral("  ") + (flow.resume.isEmpty() ? QStringLiteral("-") : flow.resume),
                              subtitleOf(flow));
    row->setProperty("flowId", flow.id);
    row->addTrailingWidget(new StatusChip(chipLabelOf(flow), StatusChipTone::neutral, flow.isLinked() || flow.direction == 1));
    row->addTrailingWidget(plainLabel(twoDecimalText(flow.amount), "recordAmount"));
    if (canWriteOff(flow)) {
        auto *link = new MacIconButton(MacIcon::link, 16, QStringLiteral("核销"));
        link->setObjectName(QStringLiteral("bankFlowWriteOff"));
        // With the row as context, the connection ends when the row is destroyed.
        connect(link, &QAbstractButton::clicked, row, recordAction(this, &BankFlowPage::writeOff, flow));
        row->addTrailingWidget(link);
        // Pressing the row does the same as its link button; rows that cannot be written off get
        // neither.
        row->setOnPressed(recordAction(this, &BankFlowPage::writeOff, flow));
    }
    auto *remove = new MacIconButton(MacIcon::trash, 16, QStringLiteral("删除"));
    remove->setObjectName(QStringLiteral("bankFlowDelete"));
    connect(remove, &QAbstractButton::clicked, row, recordAction(this, &BankFlowPage::remove, flow));
    row->addTrailingWidget(remove);
    return row;
}

void BankFlowPage::rebuildRows()
{
    _list->setRowsFor(_flows, [this](const BankFlowItem &flow) { return buildRow(flow); });
}

void BankFlowPage::rebuildOpenItems()
{
    // takeAt only detaches an entry from the layout, so the chip and its item are both deleted by
    // hand. The closing stretch has no widget, and deleting null does nothing. Deleting at once
    // also keeps old chips out of openItemChips.
    while (QLayoutItem *item = _openItemChips->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // With six open items the first four get chips, in the order the ledger returned them.
    for (std::size_t i = 0; i < _openItems.size() && i < kBankFlowChipsShown; ++i) {
        const OpenItem &item = _openItems[i];
        _openItemChips->addWidget(new StatusChip(item.typeLabel() + QStringLiteral(" ") + twoDecimalText(item.remaining)
                                                     + QStringLiteral("（") + item.period + QStringLiteral("）"),
                                                 StatusChipTone::neutral, false, _openItemsBox));
    }
    _openItemChips->addStretch(1);
}

// Leaves rows and chips alone, as the closure from read and clearRecords rebuild those; the header
// and the box's visibility are derived here from the current lists.
void BankFlowPage::redraw()
{
    _header->setText(headerText());
    _openItemsBox->setVisible(!_openItems.empty());
    _list->setLoading(isLoading());
    _list->setEmptyText(QStringLiteral("暂无银行流水\n请先在智能分录入库银行流水（税费/发薪会进入待核销）"));
}
