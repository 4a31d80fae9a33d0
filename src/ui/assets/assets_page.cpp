/*
 * Lists a company's fixed assets for a period range and lets the user add, edit, dispose of and
 * delete them and run a month's depreciation. load() fetches rows and the depreciation preview
 * together and stores them in members; rebuildRows() and redraw() then derive the visible state
 * from those members. The actions are coroutines that ask the user, call the ledger, show a toast
 * and load again. After a suspension they check that the page still exists or is still shown
 * before touching it. Tickets keep an older load from overwriting a newer one.
 */
#include "ui/assets/assets_page.h"

#include "local/local_ledger.h"
#include "session/app_session.h"
#include "ui/assets/asset_editor_dialog.h"
#include "util/amount.h"
#include "util/error_wording.h"
#include "util/period_util.h"
#include "util/service_registry.h"
#include "widgets/app_theme.h"
#include "widgets/confirm_dialog.h"
#include "widgets/elided_label.h"
#include "widgets/mac_button.h"
#include "widgets/mac_icon_button.h"
#include "widgets/mac_icons.h"
#include "widgets/mac_text_field.h"
#include "widgets/period_range_bar.h"
#include "widgets/period_search_tool_row.h"
#include "widgets/plain_label.h"
#include "widgets/record_list.h"
#include "widgets/record_row.h"
#include "widgets/screen_shown.h"
#include "widgets/status_chip.h"
#include "widgets/top_toast.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const QString kAssetsNoCompany = QStringLiteral("请先选择企业");

QString assetSubtitle(const LocalFixedAsset &asset)
{
    // Rounded because subtracting doubles leaves noise: 0.3 - 0.1 comes out slightly below 0.2.
    const double net = roundedToCents(asset.originalValue - asset.accumulatedDepreciation);
    return asset.categoryLabel + QStringLiteral(" · ") + QString::number(asset.usefulYears) + QStringLiteral(" 年 · 原值 ")
        + twoDecimalText(asset.originalValue) + QStringLiteral(" · 月折旧 ") + twoDecimalText(asset.monthlyDepreciation())
        + QStringLiteral(" · 累计 ") + twoDecimalText(asset.accumulatedDepreciation) + QStringLiteral(" · 净值 ")
        + twoDecimalText(net) + QStringLiteral(" · 起提 ") + LocalFixedAsset::nextPeriodOf(asset.startPeriod());
}

} // namespace

AssetsPage::AssetsPage(QWidget *parent)
    : QWidget(parent), _session(services().get<AppSession>()), _ledger(services().get<LocalLedger>())
{
    setObjectName(QStringLiteral("assetsPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(12);

    _query = new MacButton(QStringLiteral("查询"), MacButtonStyle::secondary, this);
    _query->setOnPressed([this] { load(); });
    _add = new MacButton(QStringLiteral("新增资产"), MacButtonStyle::primary, this);
    _depreciate = new MacButton(QStringLiteral("计提本月折旧"), MacButtonStyle::secondary, this);
    auto *tools = new PeriodSearchToolRow(QStringLiteral("搜索编号 / 名称 / 类目"), {_query, _add, _depreciate}, this);
    _rangeBar = tools->rangeBar();
    // The query button, a changed range and Return in the search field each start a load without
    // waiting for a running one; load() sorts out the overlap by ticket.
    connect(_rangeBar, &PeriodRangeBar::changed, this, [this] { load(); });
    _search = tools->searchField();
    connect(_search->lineEdit(), &QLineEdit::returnPressed, this, [this] { load(); });
    column->addWidget(tools);

    auto *strip = new QFrame(this);
    strip->setProperty("macCard", true);
    auto *stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(14, 8, 14, 8);
    stripRow->setSpacing(8);
    auto *box = new QLabel(strip);
    box->setPixmap(mac_icons::pixmap(MacIcon::cube, 16, MacColors::of(this).textSecondary, devicePixelRatioF()));
    _summary = wrappedLabel(QString(), "recordsInfo", strip);
    _summaryChip = new StatusChip(QString(), StatusChipTone::neutral, false, strip);
    stripRow->addWidget(box, 0, Qt::AlignVCenter);
    stripRow->addWidget(_summary, 1);
    stripRow->addWidget(_summaryChip, 0, Qt::AlignVCenter);
    column->addWidget(strip);

    _errorLabel = wrappedLabel(QString(), "pageNotice", this);
    column->addWidget(_errorLabel);
    _list = new RecordList(this);
    column->addWidget(_list, 1);

    // Recorded before the first onSessionChanged(), so that call sees no change of company and
    // schedules nothing. The first load is the explicit one at the end.
    _lastTaxId = _session.currentTaxId();
    connect(&_session, &AppSession::changed, this, &AssetsPage::onSessionChanged);
    onSessionChanged();
    scheduleLoad();
}

// The session's period fills the range only the first time, so later session changes do not
// overwrite a range the user picked. The list is loaded again only when the company differs, but
// the page is redrawn on each change.
void AssetsPage::onSessionChanged()
{
    if (!_fieldsFilled) {
        _rangeBar->setRange(_session.period(), _session.period());
        _fieldsFilled = true;
    }
    const std::optional<QString> taxId = _session.currentTaxId();
    // Comparing the optionals also catches a change from a company to none and back.
    if (taxId != _lastTaxId) {
        _lastTaxId = taxId;
        scheduleLoad();
    }
    redraw();
}

void AssetsPage::scheduleLoad()
{
    _loads.schedule(this, [this] { load(); });
}

// Depreciation concerns a single month, the end of the chosen range, or the session's period when
// that end does not normalize. The preview, the run and the summary all ask here, so they speak of
// the same month.
QString AssetsPage::depreciationPeriod() const
{
    const QString month = PeriodUtil::normalize(_rangeBar->toText());
    return month.isEmpty() ? _session.period() : month;
}

// Fetches the rows and the preview into locals first and moves them to the members only once both
// have succeeded, so a failure in either leaves the previous list and figures in place.
QCoro::Task<> AssetsPage::load()
{
    const std::optional<CompanyItem> company = _session.currentCompany();
    // Taken before the company check, so that losing the company also outdates a load still
    // waiting for the ledger. Its rows would otherwise reappear in the emptied list.
    const quint64 ticket = _loads.begin();
    if (!company) {
        _rows.clear();
        _error = kAssetsNoCompany;
        // The summary and the depreciate button are drawn from these figures, so they have to be
        // cleared along with the rows.
        _dueCount = 0;
        _dueAmount = 0;
        _alreadyRun = false;
        rebuildRows();
        redraw();
        co_return;
    }
    QPointer<AssetsPage> self(this);
    // The second ledger call comes after a suspension and before self is checked, when the page
    // may already be gone. It therefore goes through this local reference and not through the
    // member; company and month are locals for the same reason.
    LocalLedger &ledger = _ledger;
    const QString month = depreciationPeriod();
    // Paired with waitEnded() below, which is reached after success and failure alike and skipped
    // only when the page is gone.
    _loads.waitStarted();
    _error.reset();
    redraw();

    FixedAssetQuery query;
    query.taxId = company->taxId;
    query.keyword = _search->text();
    query.periodFrom = PeriodUtil::normalize(_rangeBar->fromText());
    query.periodTo = PeriodUtil::normalize(_rangeBar->toText());
    std::vector<LocalFixedAsset> rows;
    DepreciationPreview preview;
    std::optional<QString> failure;
    try {
        auto listing = ledger.listFixedAssets(query);
        rows = co_await listing;
        auto previewing = ledger.previewDepreciation(company->taxId, month);
        preview = co_await previewing;
    } catch (...) {
        // Kept in a local because the page must not be touched until self has been checked.
        failure = errorDisplayText(std::current_exception());
    }
    if (!self)
        co_return;
    _loads.waitEnded();
    // An outdated load still ends its wait above, but its rows, figures and error are dropped.
    if (_loads.isLatest(ticket)) {
        if (failure) {
            _error = failure;
        } else {
            _rows = std::move(rows);
            _dueCount = preview.dueCount;
            _dueAmount = preview.dueAmount;
            _alreadyRun = preview.alreadyRun;
            rebuildRows();
        }
    }
    redraw();
}

// No asset means a new one. The asset is taken by value, since a load during the editing can
// replace the rows it came from.
QCoro::Task<> AssetsPage::edit(std::optional<LocalFixedAsset> existing)
{
    const std::optional<CompanyItem> company = _session.currentCompany();
    if (!company)
        co_return;
    // Fixed before the editor opens, so switching companies in the meantime cannot file the asset
    // under another one.
    const QString taxId = company->taxId;
    QPointer<AssetsPage> self(this);
    LocalLedger &ledger = _ledger;
    auto editing = showAssetEditor(this, existing, _session.period());
    const std::optional<AssetEditorTexts> texts = co_await editing;
    if (!texts || !screenStillShown(self))
        co_return;
    // The editor has already applied the same refusalOf() before closing; here the texts become
    // the record to save, and a refusal that still occurs is shown instead of saved.
    const std::variant<FixedAssetUpsert, QString> upsert = asset_editor::upsertFrom(*texts, existing, taxId);
    if (const QString *refusal = std::get_if<QString>(&upsert)) {
        showTopToast(this, *refusal);
        co_return;
    }
    try {
        auto saving = ledger.upsertFixedAsset(std::get<FixedAssetUpsert>(upsert));
        co_await saving;
        // The save has gone through by now; leaving the screen skips only the toast and the
        // reload.
        if (!screenStillShown(self))
            co_return;
        showTopToast(this, existing ? QStringLiteral("资产已更新") : QStringLiteral("资产已添加并自动编号"));
        // load() catches ledger failures itself and shows them in the page's error label, so they
        // do not end up in the toast below.
        auto reloading = load();
        co_await reloading;
    } catch (...) {
        if (screenStillShown(self))
            showTopToast(self, errorDisplayText(std::current_exception()));
    }
}

// Writes only the new status, after a confirmation. The asset is a copy, so its id and name stay
// valid while the question is open, even if the rows are replaced.
QCoro::Task<> AssetsPage::dispose(LocalFixedAsset asset)
{
    QPointer<AssetsPage> self(this);
    LocalLedger &ledger = _ledger;
    ConfirmRequest request{QStringLiteral("处置资产"),
                           QStringLiteral("将「") + asset.assetNo + QStringLiteral(" ") + asset.name
                               + QStringLiteral("」标记为已处置，不再计提折旧？"),
                           QStringLiteral("确认"), false};
    auto asking = showConfirmDialog(this, request);
    const bool confirmed = co_await asking;
    if (!confirmed || !screenStillShown(self))
        co_return;
    try {
        auto marking = ledger.setFixedAssetStatus(asset.id, FixedAssets::statusDisposed);
        co_await marking;
        if (!screenStillShown(self))
            co_return;
        showTopToast(this, QStringLiteral("已标记处置"));
        auto reloading = load();
        co_await reloading;
    } catch (...) {
        // Told, not dropped; the list stays as it is.
        if (screenStillShown(self))
            showTopToast(self, errorDisplayText(std::current_exception()));
    }
}

// The condition named in the question is not tested here. If the ledger throws, its message is
// shown as a toast and the list is not reloaded.
QCoro::Task<> AssetsPage::remove(LocalFixedAsset asset)
{
    QPointer<AssetsPage> self(this);
    LocalLedger &ledger = _ledger;
    ConfirmRequest request{QStringLiteral("删除资产"),
                           QStringLiteral("确认删除「") + asset.assetNo + QStringLiteral(" ") + asset.name
                               + QStringLiteral("」？仅未计提折旧的资产可删。"),
                           QStringLiteral("删除"), true};
    auto asking = showConfirmDialog(this, request);
    const bool confirmed = co_await asking;
    if (!confirmed || !screenStillShown(self))
        co_return;
    try {
        auto deleting = ledger.deleteFixedAsset(asset.id);
        co_await deleting;
        if (!screenStillShown(self))
            co_return;
        showTopToast(this, QStringLiteral("已删除"));
        auto reloading = load();
        co_await reloading;
    } catch (...) {
        if (screenStillShown(self))
            showTopToast(self, errorDisplayText(std::current_exception()));
    }
}

// The running flag turns away a second start while one run is under way, and the redraw right
// after setting it also takes the handler off the button.
QCoro::Task<> AssetsPage::runDepreciation()
{
    const std::optional<CompanyItem> company = _session.currentCompany();
    if (!company || _running)
        co_return;
    QPointer<AssetsPage> self(this);
    LocalLedger &ledger = _ledger;
    // Read once before the run, so changing the range meanwhile does not alter which month is
    // booked.
    const QString month = depreciationPeriod();
    _running = true;
    redraw();
    try {
        auto running = ledger.runMonthlyDepreciation(month, company->taxId);
        const DepreciationRunResult result = co_await running;
        if (screenStillShown(self)) {
            showTopToast(this, result.message);
            // Awaited while the running flag is still set. The button thus stays busy until the
            // fresh preview has arrived, instead of offering the same month again for a moment.
            auto reloading = load();
            co_await reloading;
        }
    } catch (...) {
        if (screenStillShown(self))
            showTopToast(self, errorDisplayText(std::current_exception()));
    }
    if (!screenStillShown(self))
        co_return;
    _running = false;
    redraw();
}

// The cost and accumulated totals are summed from the listed rows, so they follow the search and
// range, while the depreciation part comes from the month's preview. With 190 due on one asset it
// reads "1 项 / 190.00" before the run and just the amount after it.
QString AssetsPage::summaryText() const
{
    double cost = 0;
    double accumulated = 0;
    for (const LocalFixedAsset &asset : _rows) {
        cost += asset.originalValue;
        accumulated += asset.accumulatedDepreciation;
    }
    const QString month = depreciationPeriod();
    const QString preview = _alreadyRun
        ? QString(QStringLiteral("折旧已计提（") + month + QStringLiteral("） ") + twoDecimalText(_dueAmount))
        : QString(QStringLiteral("应提折旧（") + month + QStringLiteral("） ") + QString::number(_dueCount)
                  + QStringLiteral(" 项 / ") + twoDecimalText(_dueAmount));
    return QStringLiteral("查询区间 ") + PeriodUtil::rangeLabel(_rangeBar->fromText(), _rangeBar->toText())
        + QStringLiteral(" · 资产 ") + QString::number(_rows.size()) + QStringLiteral(" 项 · 原值合计 ") + twoDecimalText(cost)
        + QStringLiteral(" · 累计折旧 ") + twoDecimalText(accumulated) + QStringLiteral(" · ") + preview
        + QStringLiteral("（直线法，次月起提）");
}

// Finds a row by its title, which buildRow() sets to the asset number. Widgets of another type are
// passed over, and null means that the number is not listed.
RecordRow *AssetsPage::rowOf(const QString &assetNo) const
{
    for (QWidget *row : _list->rows()) {
        auto *record = qobject_cast<RecordRow *>(row);
        if (record && record->titleText() == assetNo)
            return record;
    }
    return nullptr;
}

// Each menu entry keeps its own copy of the asset, because a load may replace _rows while a menu
// or dialog is still open.
RecordRow *AssetsPage::buildRow(const LocalFixedAsset &asset)
{
    auto *row = new RecordRow(asset.assetNo, assetSubtitle(asset));
    auto *name = new ElidedLabel(asset.name, 14, QFont::Normal);
    row->addTitleWidget(name);
    row->addTitleWidget(new StatusChip(FixedAssets::statusLabel(asset.status), StatusChipTone::neutral,
                                       asset.status == FixedAssets::statusActive));

    // A child of the row, so the menu and its actions go away when the list drops the row.
    auto *menu = new QMenu(row);
    QPointer<AssetsPage> self(this);
    // Captures by reference only for the calls within this function. The connected lambda outlives
    // it and so copies the page guard and the action.
    auto addEntry = [&](const QString &label, std::function<void(AssetsPage &)> action) {
        connect(menu->addAction(label), &QAction::triggered, row, [self, action] {
            if (self)
                action(*self);
        });
    };
    addEntry(QStringLiteral("编辑"), [asset](AssetsPage &page) { page.edit(asset); });
    // An asset that is no longer active gets no disposal entry, while editing and deleting stay on
    // offer.
    if (asset.status == FixedAssets::statusActive)
        addEntry(QStringLiteral("标记处置"), [asset](AssetsPage &page) { page.dispose(asset); });
    addEntry(QStringLiteral("删除"), [asset](AssetsPage &page) { page.remove(asset); });
    auto *more = new MacIconButton(MacIcon::chevronDown, 16, QStringLiteral("更多操作"));
    more->setObjectName(QStringLiteral("assetMenuButton"));
    // popup() returns at once and runs no nested event loop. The point is the button's lower left
    // corner, so the menu opens beneath it.
    connect(more, &QAbstractButton::clicked, row, [more, menu] { menu->popup(more->mapToGlobal(QPoint(0, more->height()))); });
    row->addTrailingWidget(more);
    return row;
}

// Builds the whole set anew from _rows, so it has to be called after each change to them; redraw()
// does not touch the rows.
void AssetsPage::rebuildRows()
{
    std::vector<QWidget *> rows;
    rows.reserve(_rows.size());
    for (const LocalFixedAsset &asset : _rows)
        rows.push_back(buildRow(asset));
    _list->setRows(rows);
}

// Derives buttons, summary, chip and messages from the current members, so it can be called at any
// time and as often as needed. Code that changes one of those members has to call it afterwards
// for the change to show.
void AssetsPage::redraw()
{
    const bool hasCompany = _session.currentCompany().has_value();
    // Without a company the handler is removed, so the button cannot open an editor whose result
    // edit() would have no company to save under.
    if (hasCompany)
        _add->setOnPressed([this] { edit(std::nullopt); });
    else
        _add->setOnPressed(nullptr);
    _depreciate->setText(_alreadyRun ? QStringLiteral("本期已计提") : QStringLiteral("计提本月折旧"));
    _depreciate->setLoading(_running);
    // A run is offered only with a company, when the month is not yet booked and no run is under
    // way. Clearing the handler otherwise matters, since one set by an earlier redraw would stay.
    if (hasCompany && !_alreadyRun && !_running)
        _depreciate->setOnPressed([this] { runDepreciation(); });
    else
        _depreciate->setOnPressed(nullptr);
    _summary->setText(summaryText());
    // Hidden when nothing is due and nothing has been run, as neither label would then apply.
    _summaryChip->setVisible(_alreadyRun || _dueCount > 0);
    _summaryChip->setLabel(_alreadyRun ? QStringLiteral("已计提") : QStringLiteral("待计提"));
    _summaryChip->setHighlighted(_alreadyRun);
    _errorLabel->setText(_error.value_or(QString()));
    // Hiding the label, not just emptying it, also frees its place in the layout.
    _errorLabel->setVisible(_error.has_value());
    _list->setLoading(isLoading());
    if (!hasCompany)
        _list->setEmptyText(kAssetsNoCompany, true);
    else
        _list->setEmptyText(QStringLiteral("暂无固定资产。添加后自动编号，次月起可计提折旧。"));
}
