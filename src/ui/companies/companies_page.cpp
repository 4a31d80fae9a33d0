#include "ui/companies/companies_page.h"

#include "api/company_api.h"
#include "local/local_ledger.h"
#include "session/app_session.h"
#include "session/subject_sync_service.h"
#include "ui/companies/company_editor_dialog.h"
#include "ui/companies/company_list_tile.h"
#include "util/error_wording.h"
#include "util/period_util.h"
#include "util/service_registry.h"
#include "widgets/app_theme.h"
#include "widgets/circular_spinner.h"
#include "widgets/confirm_dialog.h"
#include "widgets/mac_button.h"
#include "widgets/mac_icons.h"
#include "widgets/mac_text_field.h"
#include "widgets/top_toast.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

CompanyUpsert upsertOf(const CompanyItem &values)
{
    CompanyUpsert upsert;
    upsert.companyName = values.companyName;
    upsert.taxId = values.taxId;
    upsert.taxType = values.taxType;
    upsert.companyPerson = values.companyPerson;
    upsert.companyIndustry = values.companyIndustry;
    upsert.accountingStandard = values.accountingStandard;
    upsert.enablePeriod = values.enablePeriod;
    upsert.taxLoginPassword = values.taxLoginPassword;
    upsert.personalTaxPassword = values.personalTaxPassword;
    upsert.businessLoginPassword = values.businessLoginPassword;
    upsert.isZero = values.isZero;
    upsert.legalIdNo = values.legalIdNo;
    upsert.legalMobile = values.legalMobile;
    upsert.legalHireDate = values.legalHireDate;
    return upsert;
}

bool isCurrentCompany(const AppSession &session, const QString &taxId)
{
    return session.currentCompany() && session.currentCompany()->taxId == taxId;
}

bool shown(const QPointer<CompaniesPage> &page)
{
    return page && page->isVisible();
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    return line;
}

} // namespace

CompaniesPage::CompaniesPage(QWidget *parent)
    : QWidget(parent), _ledger(services().get<LocalLedger>()), _companyApi(services().get<CompanyApi>()),
      _subjectSync(services().get<SubjectSyncService>()), _session(services().get<AppSession>())
{
    setObjectName(QStringLiteral("companiesPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(14);

    auto *bar = new QHBoxLayout;
    bar->setSpacing(10);
    _search = new MacTextField(this);
    _search->setHint(QStringLiteral("搜索企业名称 / 税号"));
    _search->lineEdit()->addAction(QIcon(mac_icons::pixmap(MacIcon::magnifyingGlass, 16, MacColors::of(this).textTertiary,
                                                           devicePixelRatioF())),
                                   QLineEdit::LeadingPosition);
    connect(_search->lineEdit(), &QLineEdit::returnPressed, this, [this] { load(); });
    _searchButton = new MacButton(QStringLiteral("搜索"), MacButtonStyle::surface, this);
    _searchButton->setOnPressed([this] { load(); });
    _addButton = new MacButton(QStringLiteral("新增账套"), MacButtonStyle::primary, this);
    _addButton->setOnPressed([this] { editLocalCompany(); });
    bar->addWidget(_search, 1);
    bar->addWidget(_searchButton);
    bar->addWidget(_addButton);
    column->addLayout(bar);

    _error = new QLabel(this);
    _error->setObjectName(QStringLiteral("pageNotice"));
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    column->addWidget(_error);

    _listArea = new QStackedWidget(this);
    auto *spinnerPage = new QWidget(_listArea);
    auto *spinnerColumn = new QVBoxLayout(spinnerPage);
    _spinner = new CircularSpinner(32, 2.5, spinnerPage);
    spinnerColumn->addWidget(_spinner, 0, Qt::AlignCenter);
    _listArea->addWidget(spinnerPage);

    _card = new QFrame(_listArea);
    _card->setProperty("macCard", true);
    auto *cardColumn = new QVBoxLayout(_card);
    cardColumn->setContentsMargins(1, 6, 1, 6); // rows stay clear of the rounded corners
    cardColumn->setSpacing(0);
    _empty = new QLabel(QStringLiteral("暂无企业"), _card);
    _empty->setObjectName(QStringLiteral("emptyListText"));
    _empty->setAlignment(Qt::AlignCenter);
    cardColumn->addWidget(_empty, 1);
    auto *scroll = _scroll = new QScrollArea(_card);
    scroll->setObjectName(QStringLiteral("companiesScroll"));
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
    _listArea->addWidget(_card);
    column->addWidget(_listArea, 1);

    connect(&_session, &AppSession::changed, this, &CompaniesPage::markCurrent);
    redraw();
    QTimer::singleShot(0, this, [this] { load(); });
}

QList<CompanyListTile *> CompaniesPage::tiles() const
{
    return _rowsHost->findChildren<CompanyListTile *>(QString(), Qt::FindDirectChildrenOnly);
}

void CompaniesPage::redraw()
{
    _error->setText(_errorText.value_or(QString()));
    _error->setVisible(_errorText.has_value());
    _listArea->setCurrentIndex(_loading ? 0 : 1);
}

void CompaniesPage::rebuildTiles()
{
    while (QLayoutItem *item = _rowsColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QPointer<CompaniesPage> self(this);
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        const CompanyItem &company = _rows[i];
        if (i > 0)
            _rowsColumn->addWidget(divider(_rowsHost));
        CompanyListTile::Actions actions{
            [self, company] {
                if (self)
                    self->_session.selectCompany(company);
            },
            [self, company] {
                if (self)
                    self->editLocalCompany(company);
            },
            [self, company] {
                if (self)
                    self->deleteLocal(company);
            },
        };
        _rowsColumn->addWidget(
            new CompanyListTile(company, isCurrentCompany(_session, company.taxId), std::move(actions), _rowsHost));
    }
    _rowsColumn->addStretch(1);
    _empty->setVisible(_rows.empty());
    _scroll->setVisible(!_rows.empty());
}

void CompaniesPage::markCurrent()
{
    for (CompanyListTile *tile : tiles())
        tile->setCurrent(isCurrentCompany(_session, tile->company().taxId));
}

QCoro::Task<> CompaniesPage::load()
{
    QPointer<CompaniesPage> self(this);
    LocalLedger &ledger = _ledger;
    const quint64 thisLoad = ++_loadCount;
    _loading = true;
    _errorText.reset();
    redraw();
    std::optional<QString> failure;
    std::vector<CompanyItem> rows;
    try {
        auto listing = ledger.listCompanies(_search->text(), LocalLedger::Passwords::leftEmpty);
        rows = co_await listing;
    } catch (...) {
        failure = errorDisplayText(std::current_exception());
    }
    if (!shown(self))
        co_return;
    if (failure) {
        _errorText = failure;
    } else {
        _rows = std::move(rows);
        rebuildTiles();
    }
    _loading = false;
    redraw();
    if (!failure)
        showCredentials(thisLoad);
}

QCoro::Task<> CompaniesPage::showCredentials(quint64 load)
{
    QPointer<CompaniesPage> self(this);
    LocalLedger &ledger = _ledger;
    const QList<CompanyListTile *> rowTiles = tiles();
    for (QPointer<CompanyListTile> tile : rowTiles) {
        if (!tile)
            continue;
        try {
            auto reading = ledger.withPasswords(tile->company());
            const CompanyItem company = co_await reading;
            if (!self || _loadCount != load)
                co_return;
            if (tile)
                tile->showCredentials(company);
        } catch (...) {
            // A keyring that refuses refuses every row: the lines stay as they are, and the editor
            // tells the user when one is opened.
            co_return;
        }
    }
}

QCoro::Task<QString> CompaniesPage::checkNewCompany(CompanyItem values)
{
    if (values.taxId.isEmpty())
        co_return QStringLiteral("请填写税号");
    LocalLedger &ledger = _ledger;
    auto finding = ledger.getLocalCompany(values.taxId);
    const std::optional<QVariantMap> stored = co_await finding;
    if (stored)
        co_return QStringLiteral("税号 ") + values.taxId + QStringLiteral(" 的账套已存在，请在列表中编辑该企业");
    co_return QString();
}

QCoro::Task<> CompaniesPage::editLocalCompany(std::optional<CompanyItem> existing)
{
    QPointer<CompaniesPage> self(this);
    const bool isNew = !existing;
    CompanyEditorCheck check;
    if (isNew) {
        check = [self](CompanyItem values) -> QCoro::Task<QString> {
            if (!self)
                return []() -> QCoro::Task<QString> { co_return QString(); }();
            return self->checkNewCompany(std::move(values));
        };
    }
    if (existing) {
        // The list leaves the passwords in the store; the editor shows them.
        std::optional<QString> failure;
        try {
            auto reading = _ledger.withPasswords(*existing);
            existing = co_await reading;
        } catch (...) {
            failure = errorDisplayText(std::current_exception());
        }
        if (!shown(self))
            co_return;
        if (failure) {
            showTopToast(self, *failure);
            co_return;
        }
    }
    auto editing = showCompanyEditor(this, existing, PeriodUtil::currentMonth(), check);
    const std::optional<CompanyItem> values = co_await editing;
    if (!values || !shown(self))
        co_return;
    auto saving = save(*values, isNew);
    co_await saving;
}

QCoro::Task<> CompaniesPage::save(CompanyItem values, bool isNew)
{
    QPointer<CompaniesPage> self(this);
    LocalLedger &ledger = _ledger;
    CompanyApi &api = _companyApi;
    SubjectSyncService &subjectSync = _subjectSync;
    AppSession &session = _session;

    if (isNew) {
        // A company the server refused is stored nowhere.
        std::optional<QString> refused;
        try {
            auto sending = api.upsert(values);
            co_await sending;
        } catch (...) {
            refused = errorDisplayText(std::current_exception());
        }
        if (refused) {
            if (shown(self))
                showTopToast(self, *refused);
            co_return;
        }
    }

    std::optional<QString> failure;
    std::optional<QString> cloudFailure;
    try {
        auto storing = ledger.upsertCompany(upsertOf(values));
        co_await storing;
        if (shown(self)) {
            if (!isNew) {
                try {
                    auto sending = api.upsert(values);
                    co_await sending;
                    subjectSync.syncCompany(values.taxId, true);
                } catch (...) {
                    cloudFailure = errorDisplayText(std::current_exception());
                }
            } else {
                subjectSync.syncCompany(values.taxId, true);
            }
        }

        // The session keeps its own copy of the current company: hand it the new values. It never
        // needs the passwords.
        auto listing = ledger.listCompanies({}, LocalLedger::Passwords::leftEmpty);
        const std::vector<CompanyItem> companies = co_await listing;
        const auto saved = std::find_if(companies.begin(), companies.end(),
                                        [&](const CompanyItem &company) { return company.taxId == values.taxId; });
        const bool reselected = saved != companies.end() && isCurrentCompany(session, values.taxId);
        if (reselected)
            session.selectCompany(*saved);
        if (!shown(self))
            co_return;
        if (reselected && PeriodUtil::isBeforeEnable(session.period(), values.enablePeriod))
            showTopToast(self, QStringLiteral("账套已启用于 ") + PeriodUtil::monthLabel(values.enablePeriod) +
                                   QStringLiteral("，当前会计期间更早，请到「设置」把会计期间调到启用月及以后"));

        auto refreshing = ledger.refreshWorkbenchTodos();
        co_await refreshing;
        if (!shown(self))
            co_return;
        auto reloading = load();
        co_await reloading;
    } catch (...) {
        failure = errorDisplayText(std::current_exception());
    }
    if (!shown(self))
        co_return;
    if (failure)
        showTopToast(self, *failure);
    else if (cloudFailure)
        showTopToast(self, QStringLiteral("本地已保存，云端同步失败：") + *cloudFailure);
}

QCoro::Task<> CompaniesPage::deleteLocal(CompanyItem company)
{
    QPointer<CompaniesPage> self(this);
    LocalLedger &ledger = _ledger;
    CompanyApi &api = _companyApi;
    AppSession &session = _session;

    ConfirmRequest request;
    request.title = QStringLiteral("删除账套");
    request.text = QStringLiteral("确认删除「") + company.companyName +
                   QStringLiteral("」？\n将同时解除云端绑定（其他账号可再绑定该税号），并清除本机该企业待办。");
    request.confirmLabel = QStringLiteral("删除");
    request.destructive = true;
    auto asking = showConfirmDialog(this, request);
    const bool confirmed = co_await asking;
    if (!confirmed || !shown(self))
        co_return;

    std::optional<QString> cloudFailure;
    try {
        auto removing = api.remove(company.taxId);
        co_await removing;
    } catch (...) {
        cloudFailure = errorDisplayText(std::current_exception());
    }
    if (cloudFailure) {
        if (shown(self))
            showTopToast(self, QStringLiteral("云端删除失败：") + *cloudFailure);
        co_return;
    }

    std::optional<QString> localFailure;
    try {
        auto deleting = ledger.deleteCompany(company.taxId);
        co_await deleting;
    } catch (...) {
        localFailure = errorDisplayText(std::current_exception());
    }
    if (!localFailure && isCurrentCompany(session, company.taxId))
        session.selectCompany(std::nullopt);
    if (!shown(self))
        co_return;
    // The server has let the company go; a company the books could not drop stays listed and says so.
    if (localFailure)
        showTopToast(self, QStringLiteral("云端已删除，本地删除失败：") + *localFailure);
    auto reloading = load();
    co_await reloading;
}
