/*
 * Runs the vouchers screen: what the user picks in the tool row, range bar and tabs goes through
 * load(), which reads from the ledger and hands the result to takeOpenedList or takeLoadedList.
 * Those replace the vouchers, checks and selection together, and refreshList and refreshChrome
 * then write that state to the widgets. The reads are coroutines, so the screen may be gone or
 * showing another list when one resumes: a ticket outdates older loads, and _listGeneration
 * outdates pages and ids read for an earlier list. The list widget reads _vouchers and _checkedIds
 * through pointers, so it has to be told after they change.
 */
#include "ui/vouchers/vouchers_page.h"

#include "auth/auth_controller.h"
#include "local/local_ledger.h"
#include "session/app_session.h"
#include "ui/vouchers/choice_chip.h"
#include "ui/vouchers/voucher_detail_pane.h"
#include "ui/vouchers/voucher_editor_dialog.h"
#include "ui/vouchers/voucher_list.h"
#include "ui/vouchers/voucher_texts.h"
#include "util/error_wording.h"
#include "util/period_util.h"
#include "util/service_registry.h"
#include "widgets/circular_spinner.h"
#include "widgets/elided_label.h"
#include "widgets/mac_button.h"
#include "widgets/wrapping_tool_row.h"
#include "widgets/period_range_bar.h"
#include "widgets/search_field.h"
#include "widgets/top_toast.h"
#include "widgets/voucher_entries_table.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Enough rows to fill a tall screen several times over; the rest are read as the user scrolls.
constexpr int kVoucherPageSize = 200;

QFrame *card(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setProperty("macCard", true);
    return frame;
}

QLabel *centredNote(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("vouchersEmpty"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// The list takes two fifths of the width unless the detail pane would then be too narrow for a
// voucher's amounts through 分: the list gives way first, down to a width its rows still read at
// in the fonts of the present text scale (a whole date and the start of the summary); short of that,
// the detail pane's subject column gives way, never its amounts.
class VoucherPanesWidthKeeper final : public QObject {
public:
    static constexpr int kListMinimumWidth = 200;

    // detailAround: what the detail pane needs beside its entries table.
    VoucherPanesWidthKeeper(QWidget *panes, QWidget *listCard, int spacing, int detailAround)
        : QObject(panes), _panes(panes), _listCard(listCard), _spacing(spacing), _detailAround(detailAround)
    {
        // The keeper is a child of the widget it watches and is deleted with it, which is why
        // buildBody creates it without holding a pointer.
        panes->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            fit();
        // False passes the event on, so the panes still get their own resize handling.
        return false;
    }

private:
    // Works out the list card's width from the width both cards share. The scroll bar is counted
    // on both sides, because either pane may need one beside its content.
    void fit()
    {
        const int total = _panes->width() - _spacing;
        const int scrollBar = _panes->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        const int need = VoucherEntriesTable::minimumTableWidth(false) + _detailAround + scrollBar;
        const int least = VoucherEntriesTable::leastTableWidth(false) + _detailAround + scrollBar;
        const QMargins frame = _listCard->contentsMargins();
        const QMargins layout = _listCard->layout() ? _listCard->layout()->contentsMargins() : QMargins();
        const int readable = VoucherList::leastReadableWidth() + scrollBar + frame.left() + frame.right()
                             + layout.left() + layout.right();
        int list = total * 2 / 5;
        // With total 1000, need 700, least 600 and readable 260, two fifths would be 400 and leave
        // 600 for the detail pane, which is too little; the list gets max(200, min(260, 400), 300)
        // = 300. With total 800 it gets max(200, min(260, 200), 100) = 200: the detail pane keeps
        // its least width, and the list does not go below kListMinimumWidth.
        if (total - list < need)
            list = std::max({kListMinimumWidth, std::min(readable, total - least), total - need});
        _listCard->setFixedWidth(list);
    }

    QWidget *_panes;
    QWidget *_listCard;
    int _spacing;
    int _detailAround;
};

} // namespace

VouchersPage::VouchersPage(QWidget *parent)
    : QWidget(parent),
      _ledger(services().get<LocalLedger>()),
      _session(services().get<AppSession>()),
      _auth(services().get<AuthController>())
{
    setObjectName(QStringLiteral("vouchersPage"));
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(12);
    buildToolRow(column);
    buildHeader(column);
    _notice = new QLabel(this);
    _notice->setObjectName(QStringLiteral("vouchersNotice"));
    _notice->setWordWrap(true);
    column->addWidget(_notice);
    column->addWidget(buildBody(), 1);

    connect(&_session, &AppSession::changed, this, &VouchersPage::onSessionChanged);
    // Has to come after all widgets are built, since it ends in refreshChrome, which writes to the
    // tool row, header, notice and body. This first call also fills the range bar, which load()
    // reads for its months.
    onSessionChanged();
    refreshChrome();
    // The first load runs after the first frame.
    scheduleLoad();
}

void VouchersPage::buildToolRow(QVBoxLayout *column)
{
    // At the smallest window the batch buttons take a row of their own below the search.
    auto *tools = new WrappingToolRow(WrappingToolRow::Grows::lead, 8, this);
    QHBoxLayout *row = tools->lead();
    _activeChip = new ChoiceChip(QStringLiteral("凭证"), this);
    _trashChip = new ChoiceChip(QStringLiteral("回收站"), this);
    connect(_activeChip, &QAbstractButton::clicked, this, [this] { switchTab(Tab::active); });
    connect(_trashChip, &QAbstractButton::clicked, this, [this] { switchTab(Tab::trash); });
    row->addWidget(_activeChip);
    row->addWidget(_trashChip);
    row->addSpacing(6);

    // The hint follows the tab.
    auto *searchField = new SearchField(QString(), this);
    searchField->setMinimumWidth(220);
    searchField->setMaximumWidth(340);
    _search = searchField->lineEdit();
    _search->setObjectName(QStringLiteral("voucherSearch"));
    // Typing alone reads nothing; load() takes the keyword from the field at the moment it runs.
    connect(_search, &QLineEdit::returnPressed, this, [this] { load(); });
    row->addWidget(searchField, 1);

    _searchButton = new MacButton(QStringLiteral("搜索"), MacButtonStyle::secondary, this);
    _searchButton->setOnPressed([this] { load(); });
    _refreshButton = new MacButton(QStringLiteral("刷新"), MacButtonStyle::secondary, this);
    _refreshButton->setOnPressed([this] { load(); });
    row->addWidget(_searchButton);
    row->addWidget(_refreshButton);
    row->addStretch();

    row = tools->tail();
    row->addStretch();
    _batchProgress = new QLabel(this);
    _batchProgress->setObjectName(QStringLiteral("vouchersBatchProgress"));
    _batchProgress->hide();
    row->addWidget(_batchProgress);
    _checkAll = new MacButton(QStringLiteral("全选"), MacButtonStyle::secondary, this);
    _batchPrint = new MacButton(QStringLiteral("批量打印"), MacButtonStyle::secondary, this);
    _batchExport = new MacButton(QStringLiteral("导出PDF"), MacButtonStyle::secondary, this);
    _manual = new MacButton(QStringLiteral("手工录入"), MacButtonStyle::primary, this);
    // Set once here, unlike the three batch buttons, whose actions refreshChrome sets and removes
    // as the list fills and empties.
    _manual->setOnPressed([this] { createManual(); });
    row->addWidget(_checkAll);
    row->addWidget(_batchPrint);
    row->addWidget(_batchExport);
    row->addWidget(_manual);
    for (MacButton *button : {_searchButton, _refreshButton, _checkAll, _batchPrint, _batchExport, _manual})
        button->setFixedButtonHeight(34);
    column->addWidget(tools);
}

void VouchersPage::buildHeader(QVBoxLayout *column)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    _range = new PeriodRangeBar(this);
    connect(_range, &PeriodRangeBar::changed, this, [this] { load(); });
    row->addWidget(_range);
    _header = new ElidedLabel(QString(), 13, QFont::Normal, this);
    _header->setObjectName(QStringLiteral("vouchersHeader"));
    _header->setTone(ElidedLabel::Tone::secondary);
    row->addWidget(_header, 1);
    column->addLayout(row);
}

QWidget *VouchersPage::buildBody()
{
    // The order in which the two pages are added matters: refreshChrome shows the spinner as index
    // 0 and the panes as index 1.
    _body = new QStackedWidget(this);
    auto *spinnerPage = new QWidget(_body);
    auto *spinnerColumn = new QVBoxLayout(spinnerPage);
    spinnerColumn->addWidget(new CircularSpinner(36, 2, spinnerPage), 0, Qt::AlignCenter);
    _body->addWidget(spinnerPage);

    auto *panes = new QWidget(_body);
    auto *row = new QHBoxLayout(panes);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);

    QFrame *listCard = card(panes);
    auto *listColumn = new QVBoxLayout(listCard);
    // Rows stay clear of the card's rounded corners.
    listColumn->setContentsMargins(1, 8, 1, 8);
    _listStack = new QStackedWidget(listCard);
    _emptyList = centredNote(QString(), _listStack);
    _list = new VoucherList(_listStack);
    _listStack->addWidget(_emptyList);
    _listStack->addWidget(_list);
    listColumn->addWidget(_listStack);
    connect(_list, &VoucherList::rowClicked, this, [this](int row) { selectVoucher(_list->voucherAt(row)); });
    connect(_list, &VoucherList::checkToggled, this,
            [this](int row, bool checked) { toggleCheck(_list->voucherAt(row).id, checked); });
    // The list may ask again on further scrolling while a page is still being read; the flag
    // answers no until that page has arrived, and an empty _nextPage means the list has been read
    // to its end.
    _list->setMoreRows([this] { return _nextPage.has_value() && !_fetchingPage; }, [this] { fetchNextPage(); });

    QFrame *detailCard = card(panes);
    auto *detailColumn = new QVBoxLayout(detailCard);
    detailColumn->setContentsMargins(1, 1, 1, 1);
    _detailHost = new QWidget(detailCard);
    auto *hostColumn = new QVBoxLayout(_detailHost);
    hostColumn->setContentsMargins(0, 0, 0, 0);
    _noSelection = centredNote(QStringLiteral("选择左侧凭证查看分录"), _detailHost);
    hostColumn->addWidget(_noSelection);
    detailColumn->addWidget(_detailHost);

    row->addWidget(listCard);
    row->addWidget(detailCard, 1);
    // The detail column has a margin of 1 on each side, so the pane needs kSideMargins + 2 beside
    // its table. Changing those margins carries over by itself, because they are read from the
    // layout.
    new VoucherPanesWidthKeeper(panes, listCard, row->spacing(),
                                VoucherDetailPane::kSideMargins + detailColumn->contentsMargins().left()
                                    + detailColumn->contentsMargins().right());
    _body->addWidget(panes);
    return _body;
}

void VouchersPage::onSessionChanged()
{
    QString period = PeriodUtil::normalize(_session.period());
    if (period.isEmpty())
        period = PeriodUtil::currentMonth();
    // The range is overwritten only when the session's period differs from the one last seen, so a
    // range the user entered survives session changes of another kind. The first pass only fills
    // the bar; the period asks for a load from the second pass on.
    if (!_periodReady || period != _lastPeriod) {
        const bool reload = _periodReady;
        _range->setRange(period, period);
        _lastPeriod = period;
        _periodReady = true;
        if (reload)
            scheduleLoad();
    }
    const std::optional<QString> taxId = _session.currentTaxId();
    // A signal that changes both period and company queues two loads. That is harmless, since the
    // second takes a newer ticket and the first then drops what it has read.
    if (taxId != _lastTaxId) {
        _lastTaxId = taxId;
        scheduleLoad();
    }
    refreshChrome();
}

void VouchersPage::scheduleLoad()
{
    // Bound to this screen: a screen closed before the turn comes loads nothing.
    QTimer::singleShot(0, this, [this] { load(); });
}

// The end of the range wins over its start: 2025-01 to 2025-03 gives 2025-03. The start counts
// only when the end is no valid period, and the current month when neither is.
QString VouchersPage::defaultPeriod() const
{
    for (const QString &text : {_range->toText(), _range->fromText()}) {
        const QString period = PeriodUtil::normalize(text);
        if (!period.isEmpty())
            return period;
    }
    return PeriodUtil::currentMonth();
}

QString VouchersPage::operatorName() const
{
    return voucher_texts::operatorName(_auth.user());
}

QCoro::Task<> VouchersPage::load()
{
    QPointer<VouchersPage> self(this);
    // Taken before the checks below, so that even a load ending early, for want of a company or a
    // valid range, outdates one still being read; otherwise the older result would appear over the
    // message.
    const quint64 ticket = _loads.begin();
    // Asked after each wait. The test of self comes first, because the members behind the captured
    // this may be touched only while the screen exists.
    const auto superseded = [&self, this, ticket] { return !self || !_loads.isLatest(ticket); };
    const std::optional<CompanyItem> company = _session.currentCompany();
    if (!company) {
        // A page still being read for the former company must not be appended to the emptied list.
        ++_listGeneration;
        _loading = false;
        _vouchers.clear();
        _listedCount = 0;
        _nextPage.reset();
        _logs.clear();
        _selected.reset();
        _message = QStringLiteral("请先选择企业");
        refreshList();
        refreshChrome();
        co_return;
    }
    QStringList months;
    // The recycle bin is read without a period, so a bad range stops only the live tab. The
    // vouchers already listed stay below the message in that case.
    if (_tab == Tab::active) {
        months = PeriodUtil::expandRange(_range->fromText(), _range->toText());
        if (months.isEmpty()) {
            _loading = false;
            _message = QStringLiteral("请填写正确的起止年月（YYYY-MM）");
            refreshChrome();
            co_return;
        }
    }
    _loading = true;
    _message.reset();
    refreshChrome();

    // Copied before the first wait, so that all reads of this load use the same company and
    // keyword even if the user types on meanwhile.
    const QString taxId = company->taxId;
    const QString keyword = _search->text();
    try {
        auto closing = _ledger.listClosedPeriods(taxId);
        const std::vector<PeriodCloseInfo> closed = co_await closing;
        if (superseded())
            co_return;
        // Replaced only after the ticket was checked. The set has to be in place before
        // refreshList, which builds the detail pane with it.
        _closedPeriods.clear();
        for (const PeriodCloseInfo &info : closed)
            _closedPeriods.insert(info.period);
        if (_tab == Tab::trash) {
            auto task = _ledger.listTrashedVouchers(taxId, keyword);
            std::vector<LocalVoucher> loaded = co_await task;
            if (superseded())
                co_return;
            takeLoadedList(std::move(loaded));
        } else {
            const VoucherListFilter filter{taxId, keyword, months};
            // The selected voucher may lie beyond the first page, so its id goes along with the
            // request and the voucher comes back in opening.kept.
            const std::optional<qint64> keptId = _selected ? std::optional<qint64>(_selected->id) : std::nullopt;
            auto task = _ledger.openVoucherList(filter, kVoucherPageSize, keptId, _checkedIds);
            VoucherListOpening opening = co_await task;
            if (superseded())
                co_return;
            // Stored only together with the list it produced: fetchNextPage and checkAllListed
            // read with _filter, and have to match the rows on screen, not a search that is still
            // running or has failed.
            _filter = filter;
            takeOpenedList(std::move(opening));
        }
        std::vector<AuditLogItem> logs;
        // Comes after the list was taken, because that step may have chosen another voucher; with
        // none selected the log becomes empty.
        if (_selected) {
            auto task = fetchLogs(*_selected);
            logs = co_await task;
        }
        if (superseded())
            co_return;
        _logs = std::move(logs);
    } catch (...) {
        // An outdated load leaves the message and the spinner to the newer one, which sets both
        // itself.
        if (superseded())
            co_return;
        _message = errorDisplayText(std::current_exception());
    }
    _loading = false;
    refreshList();
    refreshChrome();
}

// Pages and ids still being read belong to the list taken before: each take starts a new generation.
void VouchersPage::takeOpenedList(VoucherListOpening opening)
{
    ++_listGeneration;
    _vouchers = std::move(opening.first.vouchers);
    _nextPage = std::move(opening.first.next);
    _listedCount = opening.count;
    // Checks made while the list was read stay when their voucher is listed.
    QSet<qint64> listed = std::move(opening.checkedListed);
    // The request carried only the checks present when it started. When the list fits in one page,
    // all its ids are at hand, so a check added during the read can be kept too: with 7 checked
    // before, 9 during and both listed, the intersection keeps 7 and 9.
    if (!_nextPage) {
        for (const LocalVoucher &voucher : _vouchers)
            listed.insert(voucher.id);
    }
    _checkedIds.intersect(listed);
    // When the selected voucher is no longer listed, or none was selected, the first row takes its
    // place; an empty list leaves nothing selected.
    if (!opening.kept && !_vouchers.empty())
        opening.kept = _vouchers.front();
    _selected = std::move(opening.kept);
}

QCoro::Task<> VouchersPage::fetchNextPage()
{
    QPointer<VouchersPage> self(this);
    if (!_nextPage || _fetchingPage)
        co_return;
    _fetchingPage = true;
    // Remembered to tell after the wait whether the list that asked for this page is still the one
    // shown.
    const int generation = _listGeneration;
    try {
        auto task = _ledger.readVoucherListPage(_filter, *_nextPage, kVoucherPageSize);
        VoucherListPage page = co_await task;
        if (!self)
            co_return;
        // Cleared before the generation is compared, since a page for a replaced list has to free
        // the way for the new list's pages as well.
        _fetchingPage = false;
        // A page for an earlier list is dropped without touching the new list's _nextPage. An
        // empty page for the present list ends it, or the list would go on asking for the same
        // page.
        if (generation != _listGeneration || page.vouchers.empty()) {
            if (generation == _listGeneration)
                _nextPage.reset();
            co_return;
        }
        // The announced count has to equal the number of vouchers appended before endAppend.
        // Appending may move the vector's storage, so a reference from voucherAt must not be held
        // across it.
        _list->beginAppend(int(page.vouchers.size()));
        std::move(page.vouchers.begin(), page.vouchers.end(), std::back_inserter(_vouchers));
        _list->endAppend();
        _nextPage = std::move(page.next);
    } catch (...) {
        if (!self)
            co_return;
        // _nextPage still names the page that failed, so later scrolling can ask for it again.
        _fetchingPage = false;
        _message = errorDisplayText(std::current_exception());
        refreshChrome();
    }
}

// The recycle bin arrives whole, so there is no next page and the count is simply the number of
// vouchers.
void VouchersPage::takeLoadedList(std::vector<LocalVoucher> vouchers)
{
    ++_listGeneration;
    _nextPage.reset();
    _listedCount = qint64(vouchers.size());
    _vouchers = std::move(vouchers);
    QSet<qint64> listed;
    for (const LocalVoucher &voucher : _vouchers)
        listed.insert(voucher.id);
    // Checks whose voucher is not in the loaded list are dropped, so a count of checked vouchers
    // never includes some the list does not hold.
    _checkedIds.intersect(listed);
    // The selection is taken anew from the loaded vouchers by id, so the detail pane shows the
    // stored state and not the copy made at the click.
    std::optional<LocalVoucher> fresh;
    if (_selected) {
        for (const LocalVoucher &voucher : _vouchers) {
            if (voucher.id == _selected->id) {
                fresh = voucher;
                break;
            }
        }
    }
    if (!fresh && !_vouchers.empty())
        fresh = _vouchers.front();
    _selected = std::move(fresh);
}

// The voucher is passed by value: the coroutine then owns its copy and does not depend on
// _selected staying the same while it waits.
QCoro::Task<std::vector<AuditLogItem>> VouchersPage::fetchLogs(LocalVoucher voucher)
{
    const QString target = QStringLiteral("voucher");
    auto task = _ledger.listAuditLogs(30, target, voucher.taxId, QString::number(voucher.id));
    co_return co_await task;
}

QCoro::Task<> VouchersPage::loadLogsAfterSelection()
{
    QPointer<VouchersPage> self(this);
    if (!_selected) {
        _logs.clear();
        refreshDetail();
        co_return;
    }
    try {
        auto task = fetchLogs(*_selected);
        std::vector<AuditLogItem> logs = co_await task;
        if (!self)
            co_return;
        _logs = std::move(logs);
        refreshDetail();
    } catch (...) {
        // The previous log stays; a failed read after a tap is not worth a message.
    }
}

void VouchersPage::switchTab(Tab tab)
{
    if (tab == _tab)
        return;
    _tab = tab;
    // Dropped before load() runs, so that it asks for no voucher of the other tab and the new list
    // starts with its first row selected.
    _selected.reset();
    _logs.clear();
    refreshList();
    refreshChrome();
    load();
}

void VouchersPage::selectVoucher(const LocalVoucher &voucher)
{
    // Copied first, as the argument may refer to an element of _vouchers, which a later load
    // replaces.
    _selected = voucher;
    _list->setSelectedId(voucher.id);
    // The pane appears at once from the voucher itself and is built again when its log has been
    // read.
    refreshDetail();
    loadLogsAfterSelection();
}

void VouchersPage::toggleCheck(qint64 id, bool checked)
{
    if (checked)
        _checkedIds.insert(id);
    else
        _checkedIds.remove(id);
    _list->refreshChecks();
    refreshChrome();
}

void VouchersPage::toggleCheckAll(bool checked)
{
    // The list not read to its end checks what it has not read yet once the ids arrive.
    if (checked && _nextPage) {
        checkAllListed();
        return;
    }
    // Unchecking needs no reading even when pages are outstanding, because clearing the set covers
    // vouchers not yet loaded.
    _checkedIds.clear();
    if (checked) {
        for (const LocalVoucher &voucher : _vouchers)
            _checkedIds.insert(voucher.id);
    }
    _list->refreshChecks();
    refreshChrome();
}

QCoro::Task<> VouchersPage::checkAllListed()
{
    QPointer<VouchersPage> self(this);
    const int generation = _listGeneration;
    try {
        auto task = _ledger.listVoucherIds(_filter);
        const std::vector<qint64> ids = co_await task;
        // The ids were read for the list of that generation; after a new take they could check
        // vouchers that are no longer listed.
        if (!self || generation != _listGeneration)
            co_return;
        _checkedIds = QSet<qint64>(ids.begin(), ids.end());
        _list->refreshChecks();
        refreshChrome();
    } catch (...) {
        if (self)
            showTopToast(self, errorDisplayText(std::current_exception()));
    }
}

// Compares numbers, not ids, which works because each take cuts the checks down to listed
// vouchers. With 450 listed and 200 read, checking those 200 is not yet all; the 450 ids from
// checkAllListed are. An empty list never counts as all checked.
bool VouchersPage::allChecked() const
{
    return _listedCount > 0 && qsizetype(_checkedIds.size()) >= _listedCount;
}

ChoiceChip *VouchersPage::tabChip(Tab tab) const
{
    return tab == Tab::active ? _activeChip : _trashChip;
}

// Derives the state of everything around the list from the members, so it can be called after any
// change and in any number. It does not touch the rows or the detail pane; refreshList does that.
void VouchersPage::refreshChrome()
{
    const std::optional<CompanyItem> &company = _session.currentCompany();
    const bool active = _tab == Tab::active;
    _activeChip->setChosen(active);
    _trashChip->setChosen(!active);
    _search->setPlaceholderText(active ? QStringLiteral("搜索凭证号 / 摘要 / 日期")
                                       : QStringLiteral("搜索回收站凭证号 / 摘要 / 期间"));

    const bool entryTools = company && active;
    for (MacButton *button : {_checkAll, _batchPrint, _batchExport, _manual})
        button->setVisible(entryTools);
    _checkAll->setText(allChecked() ? QStringLiteral("取消全选") : QStringLiteral("全选"));
    QString printLabel = QStringLiteral("批量打印");
    QString exportLabel = QStringLiteral("导出PDF");
    if (!_checkedIds.isEmpty()) {
        const QString checked = QString::number(_checkedIds.size());
        printLabel = QStringLiteral("打印已选(") + checked + u')';
        exportLabel = QStringLiteral("导出已选(") + checked + u')';
    }
    _batchPrint->setText(printLabel);
    _batchExport->setText(exportLabel);
    // Replaced only when the list turns empty or not, never from inside their own press; a batch
    // starts after the press, so that nothing it redraws is the button being pressed.
    if (_vouchers.empty() && _checkAll->hasAction()) {
        for (MacButton *button : {_checkAll, _batchPrint, _batchExport})
            button->setOnPressed(nullptr);
    } else if (!_vouchers.empty() && !_checkAll->hasAction()) {
        // allChecked is asked at the press, so the action stays right while the label changes
        // between the two wordings.
        _checkAll->setOnPressed([this] { toggleCheckAll(!allChecked()); });
        _batchPrint->setOnPressed([this] { QTimer::singleShot(0, this, [this] { printBatch(); }); });
        _batchExport->setOnPressed([this] { QTimer::singleShot(0, this, [this] { exportBatchPdf(); }); });
    }
    _batchPrint->setLoading(_batch == Batch::print);
    _batchExport->setLoading(_batch == Batch::exportPdf);
    if (_batch == Batch::none)
        _batchProgress->hide();

    _range->setVisible(active);
    // What follows the company's name shows whole: on a narrow window the name gives way first.
    QString counts;
    if (active) {
        if (company) {
            counts = QStringLiteral(" · ") + PeriodUtil::rangeLabel(_range->fromText(), _range->toText())
                     + QStringLiteral(" · 共 ") + QString::number(_listedCount) + QStringLiteral(" 张");
            if (!_checkedIds.isEmpty())
                counts += QStringLiteral(" · 已选 ") + QString::number(_checkedIds.size());
        }
    } else if (company) {
        counts = QStringLiteral(" · 回收站 ") + QString::number(_listedCount) + QStringLiteral(" 张（彻底删除不可恢复）");
    }
    // Without a company the name is a hint or the recycle bin's title, and counts is empty, so no
    // tail is held back from shortening.
    const QString name = company ? company->companyName
                         : active ? QStringLiteral("本地凭证（请先选择企业）")
                                  : QStringLiteral("凭证回收站");
    _header->setText(name + counts, counts.size());
    _notice->setText(_message.value_or(QString()));
    _notice->setVisible(_message.has_value());
    _body->setCurrentIndex(_loading ? 0 : 1);
}

void VouchersPage::refreshList()
{
    const bool active = _tab == Tab::active;
    // The pointers stay the same from call to call; handing them over again tells the list that
    // the contents behind them were replaced.
    _list->setRows(&_vouchers, &_checkedIds, !active);
    _list->setSelectedId(_selected ? std::optional<qint64>(_selected->id) : std::nullopt);
    _emptyList->setText(active ? QStringLiteral("暂无凭证\n可调整期间或搜索条件，或在「智能分录」入库")
                               : QStringLiteral("回收站为空"));
    _listStack->setCurrentWidget(_vouchers.empty() ? static_cast<QWidget *>(_emptyList) : _list);
    refreshDetail();
}

// The pane receives its voucher, log and flags when it is constructed, so a change to any of them
// is shown by building a new one.
void VouchersPage::refreshDetail()
{
    // Deleting a widget also takes it out of its layout, and the pointer is cleared because the
    // function may return without a new pane.
    delete _detail;
    _detail = nullptr;
    _noSelection->setVisible(!_selected);
    if (!_selected)
        return;
    // Whether the period is closed is looked up by the voucher's own period, as the range may span
    // several months.
    _detail = new VoucherDetailPane(*_selected, _logs, _tab == Tab::trash, _detailHost,
                                    _closedPeriods.contains(_selected->period));
    connectDetail();
    _detailHost->layout()->addWidget(_detail);
}

QCoro::Task<> VouchersPage::createManual()
{
    QPointer<VouchersPage> self(this);
    const std::optional<CompanyItem> company = _session.currentCompany();
    if (!company)
        co_return;
    auto dialog = openVoucherEditor(this, std::nullopt, defaultPeriod());
    const std::optional<VoucherDraft> draft = co_await dialog;
    if (!draft || !self)
        co_return;
    // Asked again after the dialog, so that the voucher is written to the period the range bar
    // shows now.
    const QString period = defaultPeriod();
    try {
        // The tax number comes from the company copied before the dialog opened, so switching
        // companies while typing does not move the voucher to another one.
        auto create = _ledger.createManualVoucher(draft->date, draft->toEntries(company->taxId), operatorName(), period,
                                                  draft->resume, company->taxId);
        co_await create;
        if (!self)
            co_return;
        auto todos = _ledger.refreshWorkbenchTodos(period);
        co_await todos;
        if (!self)
            co_return;
        // Narrowed to the voucher's period so that the reload covers it: a range of 2025-01 to
        // 2025-03 becomes 2025-03 alone.
        _range->setRange(period, period);
        auto reload = load();
        // load() shows its own errors in the notice and does not throw them on, so a failed reload
        // does not pass for a failed save.
        co_await reload;
        if (!self)
            co_return;
        showTopToast(this, QStringLiteral("凭证已保存"));
    } catch (...) {
        if (self)
            showTopToast(self, errorDisplayText(std::current_exception()));
    }
}

QCoro::Task<> VouchersPage::editSelected()
{
    QPointer<VouchersPage> self(this);
    if (!_selected)
        co_return;
    // Status 1 is refused before the editor opens, so no input is lost to a voucher that may not
    // be changed.
    if (_selected->auditStatus == 1) {
        showTopToast(this, QStringLiteral("已审核凭证请先反审核再修改"));
        co_return;
    }
    // A copy, because a reload or another click can change _selected while the dialog is open; the
    // update has to go to the voucher that was opened.
    const LocalVoucher voucher = *_selected;
    auto dialog = openVoucherEditor(this, voucher, defaultPeriod());
    const std::optional<VoucherDraft> draft = co_await dialog;
    if (!draft || !self)
        co_return;
    try {
        auto update = _ledger.updateVoucher(draft->date, draft->toEntries(voucher.taxId, voucher.id), operatorName(),
                                            draft->resume, voucher.id);
        co_await update;
        if (!self)
            co_return;
        // The range stays as it is here. The load sends the selected id along, so a voucher still
        // listed after the change stays selected and shows its new content.
        auto reload = load();
        co_await reload;
        if (!self)
            co_return;
        showTopToast(this, QStringLiteral("凭证已修改"));
    } catch (...) {
        if (self)
            showTopToast(self, errorDisplayText(std::current_exception()));
    }
}
