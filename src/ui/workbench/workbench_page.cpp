#include "ui/workbench/workbench_page.h"

#include "api/declare_api.h"
#include "auth/auth_controller.h"
#include "local/local_ledger.h"
#include "session/app_session.h"
#include "ui/workbench/workbench_row_tile.h"
#include "util/error_wording.h"
#include "util/service_registry.h"
#include "widgets/circular_spinner.h"
#include "widgets/mac_button.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

WorkbenchPage::WorkbenchPage(SelectNav selectNav, QWidget *parent)
    : QWidget(parent), _selectNav(std::move(selectNav)), _session(services().get<AppSession>()),
      _auth(services().get<AuthController>()), _ledger(services().get<LocalLedger>()),
      _declareApi(services().get<DeclareApi>())
{
    setObjectName(QStringLiteral("workbenchPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _body = new QStackedWidget(this);
    outer->addWidget(_body);

    auto *spinnerPage = new QWidget(_body);
    auto *spinnerColumn = new QVBoxLayout(spinnerPage);
    spinnerColumn->addWidget(new CircularSpinner(32, 2.5, spinnerPage), 0, Qt::AlignCenter);
    _body->addWidget(spinnerPage);

    auto *content = new QWidget(_body);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(14);
    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    auto *headline = new QLabel(QStringLiteral("跨客户企业总览（企业来自本地账套）"), content);
    headline->setObjectName(QStringLiteral("dialogSectionTitle"));
    _period = new QLabel(content);
    _period->setObjectName(QStringLiteral("macFieldLabel"));
    _refresh = new MacButton(QStringLiteral("刷新"), MacButtonStyle::secondary, content);
    _refresh->setOnPressed([this] { load(); });
    header->addWidget(headline);
    header->addWidget(_period);
    header->addStretch(1);
    header->addWidget(_refresh);
    column->addLayout(header);

    _error = new QLabel(content);
    _error->setObjectName(QStringLiteral("pageNotice"));
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    column->addWidget(_error);

    _empty = new QLabel(QStringLiteral("暂无本地账套，请先在「企业」中新增"), content);
    _empty->setObjectName(QStringLiteral("emptyListText"));
    _empty->setAlignment(Qt::AlignCenter);
    column->addWidget(_empty, 1);

    auto *card = new QFrame(content);
    _card = card;
    card->setProperty("macCard", true);
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(1, 6, 1, 6); // rows stay clear of the rounded corners
    auto *scroll = new QScrollArea(card);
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
    cardColumn->addWidget(scroll);
    column->addWidget(card, 1);
    _body->addWidget(content);

    connect(&_session, &AppSession::changed, this, &WorkbenchPage::onSessionChanged);
    onSessionChanged();
}

void WorkbenchPage::onSessionChanged()
{
    const QString period = _session.period();
    if (period != _lastPeriod) {
        _lastPeriod = period;
        _loads.schedule(this, [this] { load(); });
    }
    redraw();
}

QCoro::Task<> WorkbenchPage::load()
{
    QPointer<WorkbenchPage> self(this);
    LocalLedger &ledger = _ledger;
    const AuthController &auth = _auth;
    const quint64 ticket = _loads.begin();
    _loads.waitStarted();
    _errorText.reset();
    redraw();

    const QString period = _session.period();
    std::vector<WorkbenchRow> rows;
    std::optional<QString> failure;
    try {
        auto refreshing = ledger.refreshWorkbenchTodos(period);
        co_await refreshing;
        const QString noKeyword;
        auto listing = ledger.listCompanies(noKeyword, LocalLedger::Passwords::leftEmpty);
        const std::vector<CompanyItem> companies = co_await listing;
        auto todoListing = ledger.listTodos();
        const std::vector<WorkbenchTodoRow> todos = co_await todoListing;
        rows = WorkbenchRow::build(companies, todos);
    } catch (...) {
        failure = errorDisplayText(std::current_exception());
    }
    if (!self)
        co_return;

    if (!failure && !rows.empty() && auth.signedIn() && !auth.offline()) {
        QStringList taxIds;
        for (const WorkbenchRow &row : rows)
            taxIds.append(row.company.taxId);
        auto fetching = fetchStatuses(taxIds, period);
        const std::optional<QMap<QString, DeclarePeriodStatus>> answer = co_await fetching;
        if (!self)
            co_return;
        if (answer)
            WorkbenchRow::applyStatuses(rows, *answer, period);
    }

    _loads.waitEnded();
    if (_loads.isLatest(ticket)) {
        if (failure) {
            _errorText = failure;
        } else {
            _rows = std::move(rows);
            rebuildTiles();
            if (!_session.currentCompany() && !_rows.empty())
                _session.selectCompany(_rows.front().company);
        }
    }
    redraw();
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
        answer = co_await firstBatch;
    } catch (...) {
        co_return std::nullopt;
    }
    try {
        if (taxIds.size() > kUpstreamBatchLimit) {
            const QString current = session.currentCompany() ? session.currentCompany()->taxId : QString();
            if (!current.isEmpty()) {
                auto resolving = api.resolveDeclareStatus(period, current);
                const ResolvedDeclareStatus resolved = co_await resolving;
                answer.insert(current, resolved.period);
            }
        } else {
            auto upstreamBatch = api.batchPeriodStatus(true, period, taxIds);
            answer = co_await upstreamBatch;
        }
    } catch (...) {
        // The first answer stands.
    }
    co_return answer;
}

QList<WorkbenchRowTile *> WorkbenchPage::tiles() const
{
    return _rowsHost->findChildren<WorkbenchRowTile *>(QString(), Qt::FindDirectChildrenOnly);
}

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
    while (QLayoutItem *item = _rowsColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QString period = _session.period();
    QPointer<WorkbenchPage> self(this);
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        const CompanyItem company = _rows[i].company;
        if (i > 0) {
            auto *divider = new QFrame(_rowsHost);
            divider->setFrameShape(QFrame::HLine);
            divider->setFixedHeight(1);
            _rowsColumn->addWidget(divider);
        }
        auto to = [self, company](const QString &navKey) {
            return [self, company, navKey] {
                if (self)
                    self->choose(company, navKey);
            };
        };
        WorkbenchRowTile::Actions actions{to(QString()), to(QStringLiteral("posting")), to(QStringLiteral("vouchers")),
                                          to(QStringLiteral("declare"))};
        _rowsColumn->addWidget(new WorkbenchRowTile(_rows[i], company.canDeclareEnterpriseTaxInPeriod(period),
                                                    std::move(actions), _rowsHost));
    }
    _rowsColumn->addStretch(1);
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
    _body->setCurrentIndex(isLoading() ? 0 : 1);
    _period->setText(QStringLiteral("会计期间 ") + _session.period());
    _error->setText(_errorText.value_or(QString()));
    _error->setVisible(_errorText.has_value());
    _empty->setVisible(_rows.empty());
    _card->setVisible(!_rows.empty());
}
