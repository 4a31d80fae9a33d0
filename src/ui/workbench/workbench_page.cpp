/*
 * Lists the companies of the local books with their open work and declaration states, and leads
 * from a row to another screen. A load runs read, which gathers everything into local values and
 * returns a function that puts them into the page and rebuilds the tiles. The server's answer is
 * optional: when it cannot be had, the rows appear with the local counts alone. A press on a tile
 * goes through choose, which selects the company before navigating.
 */
#include "ui/workbench/workbench_page.h"

#include "api/declare_api.h"
#include "auth/auth_controller.h"
#include "local/local_ledger.h"
#include "session/app_session.h"
#include "ui/workbench/workbench_row_tile.h"
#include "util/error_wording.h"
#include "util/service_registry.h"
#include "widgets/mac_button.h"
#include "widgets/record_action.h"
#include "widgets/record_list.h"
#include "widgets/screen_column.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

WorkbenchPage::WorkbenchPage(SelectNav selectNav, QWidget *parent)
    : QWidget(parent), _selectNav(std::move(selectNav)), _session(services().get<AppSession>()),
      _auth(services().get<AuthController>()), _ledger(services().get<LocalLedger>()),
      _declareApi(services().get<DeclareApi>()),
      _loads(this, RecordScreenLoads::Follows::period, &WorkbenchPage::read, &WorkbenchPage::redraw)
{
    setObjectName(QStringLiteral("workbenchPage"));
    auto *column = screenColumn(this, 14);
    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    auto *headline = new QLabel(QStringLiteral("跨客户企业总览（企业来自本地账套）"), this);
    headline->setObjectName(QStringLiteral("dialogSectionTitle"));
    _period = new QLabel(this);
    _period->setObjectName(QStringLiteral("macFieldLabel"));
    _refresh = new MacButton(QStringLiteral("刷新"), MacButtonStyle::secondary, this);
    _refresh->setOnPressed([this] { load(); });
    header->addWidget(headline);
    header->addWidget(_period);
    header->addStretch(1);
    header->addWidget(_refresh);
    column->addLayout(header);

    column->addWidget(_loads.notice());
    _list = new RecordList(this);
    _list->setEmptyText(QStringLiteral("暂无本地账套，请先在「企业」中新增"));
    column->addWidget(_list, 1);

    // Last, because redraw uses the period label and the list, which have to exist by then.
    _loads.start();
}

QCoro::Task<RecordScreenLoads::Found> WorkbenchPage::read(std::optional<CompanyItem>)
{
    QPointer<WorkbenchPage> self(this);
    // The services are bound to local references before the first wait, so the steps below can go
    // on without touching the page, which may be destroyed meanwhile.
    LocalLedger &ledger = _ledger;
    const AuthController &auth = _auth;
    // Read once, so the counts and the declaration states of one load belong to the same period
    // even if the session moves on.
    const QString period = _session.period();
    // The recount must finish before listTodos below, or the rows would show the counts of an
    // earlier load.
    auto refreshing = ledger.refreshWorkbenchTodos(period);
    co_await refreshing;
    const QString noKeyword;
    auto listing = ledger.listCompanies(noKeyword, LocalLedger::Passwords::leftEmpty);
    const std::vector<CompanyItem> companies = co_await listing;
    auto todoListing = ledger.listTodos();
    const std::vector<WorkbenchTodoRow> todos = co_await todoListing;
    std::vector<WorkbenchRow> rows = WorkbenchRow::build(companies, todos);

    // With no companies, signed out or offline, the server is not asked and the rows keep what the
    // books gave.
    if (self && !rows.empty() && auth.signedIn() && !auth.offline()) {
        QStringList taxIds;
        for (const WorkbenchRow &row : rows)
            taxIds.append(row.company.taxId);
        auto fetching = self->fetchStatuses(taxIds, period);
        const std::optional<QMap<QString, DeclarePeriodStatus>> answer = co_await fetching;
        if (answer)
            WorkbenchRow::applyStatuses(rows, *answer, period);
    }
    // The function captures the page itself, so it may be run only while the page exists. It
    // stores the rows before rebuilding the tiles from them, and picks the first company only when
    // the session has none.
    co_return [this, rows = std::move(rows)]() mutable {
        _rows = std::move(rows);
        rebuildTiles();
        if (!_session.currentCompany() && !_rows.empty())
            _session.selectCompany(_rows.front().company);
    };
}

QCoro::Task<std::optional<QMap<QString, DeclarePeriodStatus>>> WorkbenchPage::fetchStatuses(QStringList taxIds,
                                                                                             QString period)
{
    // Only services are used past the first wait: the screen may be gone by then.
    DeclareApi &api = _declareApi;
    const AppSession &session = _session;
    QMap<QString, DeclarePeriodStatus> answer;
    try {
        auto firstBatch = api.batchPeriodStatus(false, period, taxIds);
        // This first answer is the one that is required: if it fails, the caller gets nullopt and
        // applies no states.
        answer = co_await firstBatch;
    } catch (...) {
        co_return std::nullopt;
    }
    try {
        // With 8 companies all are looked up upstream in one batch; with 9 only the current
        // company is, and its entry replaces the one from the first answer. Without a current
        // company the first answer is returned unchanged.
        if (taxIds.size() > kUpstreamBatchLimit) {
            const QString current = session.currentCompany() ? session.currentCompany()->taxId : QString();
            if (!current.isEmpty()) {
                auto resolving = api.resolveDeclareStatus(period, current);
                const ResolvedDeclareStatus resolved = co_await resolving;
                answer.insert(current, resolved.period);
            }
        } else {
            auto upstreamBatch = api.batchPeriodStatus(true, period, taxIds);
            // The assignment happens only after the wait succeeds, so a failure leaves the earlier
            // answer whole.
            answer = co_await upstreamBatch;
        }
    } catch (...) {
        // The first answer stands.
    }
    co_return answer;
}

QList<WorkbenchRowTile *> WorkbenchPage::tiles() const
{
    return _list->rowsOf<WorkbenchRowTile>();
}

QLabel *WorkbenchPage::emptyLabel() const
{
    return _list->emptyLabel();
}

// Returns nullptr when no tile carries the tax id.
WorkbenchRowTile *WorkbenchPage::tileOf(const QString &taxId) const
{
    for (WorkbenchRowTile *tile : tiles()) {
        if (tile->row().company.taxId == taxId)
            return tile;
    }
    return nullptr;
}

void WorkbenchPage::rebuildTiles()
{
    const QString period = _session.period();
    _list->setRowsFor(_rows, [this, &period](const WorkbenchRow &row) {
        const CompanyItem &company = row.company;
        // The empty key of the first action selects the company and stays on this screen; the
        // other three also navigate.
        WorkbenchRowTile::Actions actions{
            recordAction(this, &WorkbenchPage::choose, company, QString()),
            recordAction(this, &WorkbenchPage::choose, company, QStringLiteral("posting")),
            recordAction(this, &WorkbenchPage::choose, company, QStringLiteral("vouchers")),
            recordAction(this, &WorkbenchPage::choose, company, QStringLiteral("declare"))};
        return new WorkbenchRowTile(row, company.canDeclareEnterpriseTaxInPeriod(period), std::move(actions));
    });
}

void WorkbenchPage::choose(const CompanyItem &company, const QString &navKey)
{
    const SelectNav selectNav = _selectNav; // choosing may lead away from this screen
    _session.selectCompany(company);
    if (!navKey.isEmpty() && selectNav)
        selectNav(navKey);
}

void WorkbenchPage::redraw()
{
    _period->setText(QStringLiteral("会计期间 ") + _session.period());
    _list->setLoading(isLoading());
}
