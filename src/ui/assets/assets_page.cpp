#include "ui/assets/assets_page.h"

#include "local/local_ledger.h"
#include "session/app_session.h"
#include "ui/assets/asset_editor_dialog.h"
#include "util/amount.h"
#include "util/error_wording.h"
#include "util/period_util.h"
#include "util/service_registry.h"
#include "widgets/confirm_dialog.h"
#include "widgets/elided_label.h"
#include "widgets/mac_button.h"
#include "widgets/mac_icon_button.h"
#include "widgets/mac_icons.h"
#include "widgets/period_range_bar.h"
#include "widgets/record_action.h"
#include "widgets/record_info_strip.h"
#include "widgets/record_list.h"
#include "widgets/record_row.h"
#include "widgets/screen_column.h"
#include "widgets/screen_shown.h"
#include "widgets/status_chip.h"
#include "widgets/top_toast.h"

#include <QMenu>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

QString assetSubtitle(const LocalFixedAsset &asset)
{
    const double net = roundedToCents(asset.originalValue - asset.accumulatedDepreciation);
    return asset.categoryLabel + QStringLiteral(" · ") + QString::number(asset.usefulYears) + QStringLiteral(" 年 · 原值 ")
        + twoDecimalText(asset.originalValue) + QStringLiteral(" · 月折旧 ") + twoDecimalText(asset.monthlyDepreciation())
        + QStringLiteral(" · 累计 ") + twoDecimalText(asset.accumulatedDepreciation) + QStringLiteral(" · 净值 ")
        + twoDecimalText(net) + QStringLiteral(" · 起提 ") + LocalFixedAsset::nextPeriodOf(asset.startPeriod());
}

} // namespace

AssetsPage::AssetsPage(QWidget *parent)
    : QWidget(parent), _session(services().get<AppSession>()), _ledger(services().get<LocalLedger>()),
      _loads(this, RecordScreenLoads::Follows::company, &AssetsPage::read, &AssetsPage::redraw,
             &AssetsPage::clearRecords)
{
    setObjectName(QStringLiteral("assetsPage"));
    auto *column = screenColumn(this);

    _searchBar = new RecordSearchBar(
        {QStringLiteral("搜索编号 / 名称 / 类目"), QStringLiteral("查询"), MacButtonStyle::secondary, _session.period()},
        [this] { load(); }, this);
    _add = new MacButton(QStringLiteral("新增资产"), MacButtonStyle::primary);
    _depreciate = new MacButton(QStringLiteral("计提本月折旧"), MacButtonStyle::secondary);
    _searchBar->addButton(_add);
    _searchBar->addButton(_depreciate);
    column->addWidget(_searchBar);

    _summary = new RecordInfoStrip(MacIcon::cube, "recordsInfo", this);
    _summaryChip = new StatusChip(QString(), StatusChipTone::neutral, false);
    _summary->addTrailing(_summaryChip);
    column->addWidget(_summary);

    column->addWidget(_loads.notice());
    _list = new RecordList(this);
    column->addWidget(_list, 1);

    _loads.start();
}

QString AssetsPage::depreciationPeriod() const
{
    const QString month = PeriodUtil::normalize(rangeBar()->toText());
    return month.isEmpty() ? _session.period() : month;
}

QCoro::Task<RecordScreenLoads::Found> AssetsPage::read(std::optional<CompanyItem> company)
{
    LocalLedger &ledger = _ledger;
    const QString month = depreciationPeriod();
    FixedAssetQuery query;
    query.taxId = company->taxId;
    query.keyword = _searchBar->keyword();
    query.periodFrom = PeriodUtil::normalize(rangeBar()->fromText());
    query.periodTo = PeriodUtil::normalize(rangeBar()->toText());
    auto listing = ledger.listFixedAssets(query);
    std::vector<LocalFixedAsset> rows = co_await listing;
    auto previewing = ledger.previewDepreciation(company->taxId, month);
    const DepreciationPreview preview = co_await previewing;
    co_return [this, rows = std::move(rows), preview]() mutable {
        _rows = std::move(rows);
        _preview = preview;
        rebuildRows();
    };
}

void AssetsPage::clearRecords()
{
    _rows.clear();
    _preview = {};
    rebuildRows();
}

QCoro::Task<> AssetsPage::edit(std::optional<LocalFixedAsset> existing)
{
    const std::optional<CompanyItem> company = _session.currentCompany();
    if (!company)
        co_return;
    const QString taxId = company->taxId;
    QPointer<AssetsPage> self(this);
    auto editing = showAssetEditor(this, existing, _session.period());
    const std::optional<AssetEditorTexts> texts = co_await editing;
    if (!texts || !screenStillShown(self))
        co_return;
    const std::variant<FixedAssetUpsert, QString> upsert = asset_editor::upsertFrom(*texts, existing, taxId);
    if (const QString *refusal = std::get_if<QString>(&upsert)) {
        showTopToast(this, *refusal);
        co_return;
    }
    auto saving = _loads.change(_ledger.upsertFixedAsset(std::get<FixedAssetUpsert>(upsert)),
                                existing ? QStringLiteral("资产已更新") : QStringLiteral("资产已添加并自动编号"));
    co_await saving;
}

QCoro::Task<> AssetsPage::dispose(LocalFixedAsset asset)
{
    auto asking = _loads.confirmed({QStringLiteral("处置资产"),
                                    QStringLiteral("将「") + asset.assetNo + QStringLiteral(" ") + asset.name
                                        + QStringLiteral("」标记为已处置，不再计提折旧？"),
                                    QStringLiteral("确认"), false});
    if (!co_await asking)
        co_return;
    auto marking = _loads.change(_ledger.setFixedAssetStatus(asset.id, FixedAssets::statusDisposed),
                                 QStringLiteral("已标记处置"));
    co_await marking;
}

QCoro::Task<> AssetsPage::remove(LocalFixedAsset asset)
{
    auto asking = _loads.confirmed({QStringLiteral("删除资产"),
                                    QStringLiteral("确认删除「") + asset.assetNo + QStringLiteral(" ") + asset.name
                                        + QStringLiteral("」？仅未计提折旧的资产可删。"),
                                    QStringLiteral("删除"), true});
    if (!co_await asking)
        co_return;
    auto deleting = _loads.change(_ledger.deleteFixedAsset(asset.id), QStringLiteral("已删除"));
    co_await deleting;
}

QCoro::Task<> AssetsPage::runDepreciation()
{
    const std::optional<CompanyItem> company = _session.currentCompany();
    if (!company || _running)
        co_return;
    QPointer<AssetsPage> self(this);
    _running = true;
    redraw();
    auto running = _loads.change(_ledger.runMonthlyDepreciation(depreciationPeriod(), company->taxId));
    co_await running;
    if (!screenStillShown(self))
        co_return;
    _running = false;
    redraw();
}

QString AssetsPage::summaryText() const
{
    double cost = 0;
    double accumulated = 0;
    for (const LocalFixedAsset &asset : _rows) {
        cost += asset.originalValue;
        accumulated += asset.accumulatedDepreciation;
    }
    const QString month = depreciationPeriod();
    const QString preview = _preview.alreadyRun
        ? QString(QStringLiteral("折旧已计提（") + month + QStringLiteral("） ") + twoDecimalText(_preview.dueAmount))
        : QString(QStringLiteral("应提折旧（") + month + QStringLiteral("） ") + QString::number(_preview.dueCount)
                  + QStringLiteral(" 项 / ") + twoDecimalText(_preview.dueAmount));
    return QStringLiteral("查询区间 ") + PeriodUtil::rangeLabel(rangeBar()->fromText(), rangeBar()->toText())
        + QStringLiteral(" · 资产 ") + QString::number(_rows.size()) + QStringLiteral(" 项 · 原值合计 ") + twoDecimalText(cost)
        + QStringLiteral(" · 累计折旧 ") + twoDecimalText(accumulated) + QStringLiteral(" · ") + preview
        + QStringLiteral("（直线法，次月起提）");
}

RecordRow *AssetsPage::rowOf(const QString &assetNo) const
{
    for (RecordRow *row : _list->rowsOf<RecordRow>()) {
        if (row->titleText() == assetNo)
            return row;
    }
    return nullptr;
}

RecordRow *AssetsPage::buildRow(const LocalFixedAsset &asset)
{
    auto *row = new RecordRow(asset.assetNo, assetSubtitle(asset));
    auto *name = new ElidedLabel(asset.name, 14, QFont::Normal);
    row->addTitleWidget(name);
    row->addTitleWidget(new StatusChip(FixedAssets::statusLabel(asset.status), StatusChipTone::neutral,
                                       asset.status == FixedAssets::statusActive));

    auto *menu = new QMenu(row);
    auto addEntry = [&](const QString &label, std::function<void()> action) {
        connect(menu->addAction(label), &QAction::triggered, row, std::move(action));
    };
    addEntry(QStringLiteral("编辑"), recordAction(this, &AssetsPage::edit, std::optional(asset)));
    if (asset.status == FixedAssets::statusActive)
        addEntry(QStringLiteral("标记处置"), recordAction(this, &AssetsPage::dispose, asset));
    addEntry(QStringLiteral("删除"), recordAction(this, &AssetsPage::remove, asset));
    auto *more = new MacIconButton(MacIcon::chevronDown, 16, QStringLiteral("更多操作"));
    more->setObjectName(QStringLiteral("assetMenuButton"));
    connect(more, &QAbstractButton::clicked, row, [more, menu] { menu->popup(more->mapToGlobal(QPoint(0, more->height()))); });
    row->addTrailingWidget(more);
    return row;
}

void AssetsPage::rebuildRows()
{
    _list->setRowsFor(_rows, [this](const LocalFixedAsset &asset) { return buildRow(asset); });
}

void AssetsPage::redraw()
{
    const bool hasCompany = _session.currentCompany().has_value();
    if (hasCompany)
        _add->setOnPressed([this] { edit(std::nullopt); });
    else
        _add->setOnPressed(nullptr);
    _depreciate->setText(_preview.alreadyRun ? QStringLiteral("本期已计提") : QStringLiteral("计提本月折旧"));
    _depreciate->setLoading(_running);
    if (hasCompany && !_preview.alreadyRun && !_running)
        _depreciate->setOnPressed([this] { runDepreciation(); });
    else
        _depreciate->setOnPressed(nullptr);
    _summary->setText(summaryText());
    _summaryChip->setVisible(_preview.alreadyRun || _preview.dueCount > 0);
    _summaryChip->setLabel(_preview.alreadyRun ? QStringLiteral("已计提") : QStringLiteral("待计提"));
    _summaryChip->setHighlighted(_preview.alreadyRun);
    _list->setLoading(isLoading());
    if (!hasCompany)
        _list->setEmptyText(RecordScreenLoads::noCompanyText, true);
    else
        _list->setEmptyText(QStringLiteral("暂无固定资产。添加后自动编号，次月起可计提折旧。"));
}
