/*
 * Lists the companies kept in the local ledger and lets the user choose, add, edit and delete
 * them, keeping ledger, cloud and session in step. A load reads the rows without passwords, fills
 * the list, and then a background pass adds the credentials tile by tile. Edits go through the
 * editor dialog into `save`, deletions through a confirmation, and both end by loading the list
 * again. The actions are coroutines that can outlive the page, so they hold a QPointer to it and
 * check that the screen is still shown before touching widgets.
 */
#include "ui/companies/companies_page.h"

#include "api/company_api.h"
#include "local/local_ledger.h"
#include "session/app_session.h"
#include "session/books_of_call.h"
#include "session/subject_sync_service.h"
#include "ui/companies/company_editor_dialog.h"
#include "ui/companies/company_list_tile.h"
#include "util/error_wording.h"
#include "util/period_util.h"
#include "util/service_registry.h"
#include "widgets/confirm_dialog.h"
#include "widgets/mac_button.h"
#include "widgets/record_action.h"
#include "widgets/record_list.h"
#include "widgets/screen_column.h"
#include "widgets/screen_shown.h"
#include "widgets/top_toast.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Copies the passwords along with the other fields, so `values` must come from the editor. A row
// taken from the list has them left empty and would hand the ledger empty ones.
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

// Compares by tax number alone, so an edited copy of the company still matches. False when the
// session has no company.
bool isCurrentCompany(const AppSession &session, const QString &taxId)
{
    return session.currentCompany() && session.currentCompany()->taxId == taxId;
}

} // namespace

CompaniesPage::CompaniesPage(QWidget *parent)
    : QWidget(parent), _ledger(services().get<LocalLedger>()), _companyApi(services().get<CompanyApi>()),
      _subjectSync(services().get<SubjectSyncService>()), _session(services().get<AppSession>()),
      _loads(this, RecordScreenLoads::Follows::nothing, &CompaniesPage::read, &CompaniesPage::redraw)
{
    setObjectName(QStringLiteral("companiesPage"));
    auto *column = screenColumn(this, 14);

    _searchBar = new RecordSearchBar(
        {QStringLiteral("搜索企业名称 / 税号"), QStringLiteral("搜索"), MacButtonStyle::surface}, [this] { load(); }, this);
    _addButton = new MacButton(QStringLiteral("新增账套"), MacButtonStyle::primary);
    _addButton->setOnPressed([this] { editLocalCompany(); });
    _searchBar->addButton(_addButton);
    column->addWidget(_searchBar);

    column->addWidget(_loads.notice());
    _list = new RecordList(this);
    _list->setEmptyText(QStringLiteral("暂无企业"));
    column->addWidget(_list, 1);

    // Started last, because a load reads the keyword from the search bar and a redraw writes to
    // the list; both widgets must exist by then.
    _loads.start();
}

QList<CompanyListTile *> CompaniesPage::tiles() const
{
    return _list->rowsOf<CompanyListTile>();
}

QLabel *CompaniesPage::emptyLabel() const
{
    return _list->emptyLabel();
}

// Refreshes only the loading state and the current mark. The tiles themselves are rebuilt in
// `showRecords`, when a read delivers new rows.
void CompaniesPage::redraw()
{
    _list->setLoading(isLoading());
    markCurrent();
}

void CompaniesPage::showRecords(std::vector<CompanyItem> rows)
{
    _rows = std::move(rows);
    _list->setRowsFor(_rows, [this](const CompanyItem &company) {
        CompanyListTile::Actions actions{recordAction(this, &CompaniesPage::choose, company),
                                         recordAction(this, &CompaniesPage::editLocalCompany, std::optional(company)),
                                         recordAction(this, &CompaniesPage::deleteLocal, company)};
        return new CompanyListTile(company, isCurrentCompany(_session, company.taxId), std::move(actions));
    });
    // Not awaited: the rows show at once and the credentials follow. The new run number retires
    // the pass started for the previous rows. If pass 3 is waiting on a password when the list is
    // refilled, the counter becomes 4 and pass 3 stops when it resumes.
    showCredentials(++_credentialsRun);
}

void CompaniesPage::choose(const CompanyItem &company)
{
    _session.selectCompany(company);
}

void CompaniesPage::markCurrent()
{
    for (CompanyListTile *tile : tiles())
        tile->setCurrent(isCurrentCompany(_session, tile->company().taxId));
}

// Returns a function that shows the rows instead of showing them itself, which leaves the moment
// of applying them to the loader. The keyword is taken when the read begins, so typing during the
// read does not affect its result. The lambda is mutable because it moves the rows out.
QCoro::Task<RecordScreenLoads::Found> CompaniesPage::read(std::optional<CompanyItem>)
{
    LocalLedger &ledger = _ledger;
    auto listing = ledger.listCompanies(_searchBar->keyword(), LocalLedger::Passwords::leftEmpty);
    std::vector<CompanyItem> rows = co_await listing;
    co_return [this, rows = std::move(rows)]() mutable { showRecords(std::move(rows)); };
}

// Reads the passwords one company after another and fills each tile as its answer arrives. `run`
// is the number of the list filling this pass belongs to.
QCoro::Task<> CompaniesPage::showCredentials(quint64 run)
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
            // `self` is tested first, since `_credentialsRun` is a member and can be read only
            // while the page exists.
            if (!self || _credentialsRun != run)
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

// An empty answer accepts the values; any other text is the reason for refusing them. Only the
// local ledger is asked here; the server has its say later, in `save`.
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

// Without `existing` this creates a company, otherwise it edits that one. Only a new company gets
// the duplicate check, since an existing one would always find itself under its own tax number.
QCoro::Task<> CompaniesPage::editLocalCompany(std::optional<CompanyItem> existing)
{
    QPointer<CompaniesPage> self(this);
    const bool isNew = !existing;
    CompanyEditorCheck check;
    if (isNew) {
        check = [self](CompanyItem values) -> QCoro::Task<QString> {
            // This lambda is not a coroutine itself, so it has to return a task even when the page
            // is gone. The inner lambda makes one that yields an empty text, and it captures
            // nothing that could die before the task finishes.
            if (!self)
                return []() -> QCoro::Task<QString> { co_return QString(); }();
            return self->checkNewCompany(std::move(values));
        };
    }
    if (existing) {
        // The list leaves the passwords in the store; the editor shows them.
        std::optional<QString> failure;
        // Replaces the list's row with a copy that has its passwords. When they cannot be read the
        // editor does not open, because it would show empty fields and saving them would pass
        // those on.
        try {
            auto reading = _ledger.withPasswords(*existing);
            existing = co_await reading;
        } catch (...) {
            failure = errorDisplayText(std::current_exception());
        }
        if (!screenStillShown(self))
            co_return;
        if (failure) {
            showTopToast(self, *failure);
            co_return;
        }
    }
    auto editing = showCompanyEditor(this, existing, PeriodUtil::currentMonth(), check);
    const std::optional<CompanyItem> values = co_await editing;
    if (!values || !screenStillShown(self))
        co_return;
    auto saving = save(*values, isNew);
    co_await saving;
}

// The order depends on the kind of save. A new company goes to the server first and reaches the
// ledger only if accepted; an edited one is stored locally first, so a cloud failure leaves the
// local change in place and is only reported.
QCoro::Task<> CompaniesPage::save(CompanyItem values, bool isNew)
{
    // The services are bound to local references because the code after a co_await may run when
    // the page has been destroyed, and reading them through its members would then be invalid.
    QPointer<CompaniesPage> self(this);
    LocalLedger &ledger = _ledger;
    CompanyApi &api = _companyApi;
    SubjectSyncService &subjectSync = _subjectSync;
    AppSession &session = _session;
    // A company is kept whichever one is chosen on screen: only the books count.
    const BooksOfCall books(ledger);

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
            if (screenStillShown(self))
                showTopToast(self, *refused);
            co_return;
        }
    }

    // Kept apart because they mean different things: `failure` stops the rest of the work, while
    // `cloudFailure` lets the session update and the reload go on. If both are set, the toast at
    // the end shows `failure`.
    std::optional<QString> failure;
    std::optional<QString> cloudFailure;
    try {
        {
            // The write object lives only in this block, so it is released as soon as the ledger
            // has stored the company and is not held during the cloud call.
            const AttachmentWrite writing = books.beginWrite();
            auto storing = ledger.upsertCompany(upsertOf(values));
            co_await storing;
        }
        if (screenStillShown(self)) {
            if (!isNew) {
                // A refused upload also skips the subject sync, which comes after it in the same
                // try. The inner catch keeps the error from reaching the outer one, which would
                // end the save early.
                try {
                    auto sending = api.upsert(values);
                    co_await sending;
                    subjectSync.syncCompany(values.taxId, true, books);
                } catch (...) {
                    cloudFailure = errorDisplayText(std::current_exception());
                }
            } else {
                subjectSync.syncCompany(values.taxId, true, books);
            }
        }

        // The session keeps its own copy of the current company: hand it the new values. It never
        // needs the passwords.
        auto listing = ledger.listCompanies({}, LocalLedger::Passwords::leftEmpty);
        const std::vector<CompanyItem> companies = co_await listing;
        // The listing above uses an empty keyword and not the search bar's, so the saved company
        // is found even when the current search hides it.
        const auto saved = std::find_if(companies.begin(), companies.end(),
                                        [&](const CompanyItem &company) { return company.taxId == values.taxId; });
        const bool reselected = saved != companies.end() && isCurrentCompany(session, values.taxId);
        if (reselected)
            session.selectCompany(*saved);
        if (!screenStillShown(self))
            co_return;
        // Warns only about the company in use. With the session in March and an enable month of
        // June, the toast asks the user to move the period forward; with the session in June or
        // later nothing is shown.
        if (reselected && PeriodUtil::isBeforeEnable(session.period(), values.enablePeriod))
            showTopToast(self, QStringLiteral("账套已启用于 ") + PeriodUtil::monthLabel(values.enablePeriod) +
                                   QStringLiteral("，当前会计期间更早，请到「设置」把会计期间调到启用月及以后"));

        auto refreshing = ledger.refreshWorkbenchTodos();
        co_await refreshing;
        if (!screenStillShown(self))
            co_return;
        auto reloading = load();
        co_await reloading;
    } catch (...) {
        failure = errorDisplayText(std::current_exception());
    }
    if (!screenStillShown(self))
        co_return;
    if (failure)
        showTopToast(self, *failure);
    else if (cloudFailure)
        showTopToast(self, QStringLiteral("本地已保存，云端同步失败：") + *cloudFailure);
}

// The cloud goes first: if it refuses, the function returns with the ledger and session untouched,
// so the company can be deleted again later. Once the cloud has let go, a local failure is
// reported but the list is still reloaded.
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
    if (!confirmed || !screenStillShown(self))
        co_return;

    std::optional<QString> cloudFailure;
    try {
        auto removing = api.remove(company.taxId);
        co_await removing;
    } catch (...) {
        cloudFailure = errorDisplayText(std::current_exception());
    }
    if (cloudFailure) {
        if (screenStillShown(self))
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
    // Done before the screen check, so the session drops the deleted company even if the user has
    // left the page. The comparison runs after the deletion, because another company may have been
    // chosen meanwhile, and that choice must stay.
    if (!localFailure && isCurrentCompany(session, company.taxId))
        session.selectCompany(std::nullopt);
    if (!screenStillShown(self))
        co_return;
    // The server has let the company go; a company the books could not drop stays listed and says so.
    if (localFailure)
        showTopToast(self, QStringLiteral("云端已删除，本地删除失败：") + *localFailure);
    auto reloading = load();
    co_await reloading;
}
